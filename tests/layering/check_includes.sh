#!/usr/bin/env bash
# Checks that each layer of src/ includes only its own headers and those of
# the layers below it, and that each library's headers appear only in the
# folder that uses the library:
#   pc/                       nothing of ours
#   the program's folders     the program and pc/
#   pc_emulated/              pc/ and itself
#   pc_dos/                   pc/, itself and the program's demo/demo.h (its
#                             main routine): KALVORIN.EXE's side of pc/
#   what the front ends share, one folder a subject, lowest first; each
#   includes pc/, pc_emulated/, itself and the folders before it:
#     front_ends/picture/       the DAC's colours as pixels, the font, the 4:3 place
#     front_ends/outputs/       output files, the frames, the PNGs, the GIF, the
#                               recording's contract
#     front_ends/video/         the MP4's encoder, file, queue and pictures: the
#                               recording that fulfils the contract as an MP4
#     front_ends/command_line/  the options, the key script, key names
#     front_ends/run/           the pacer, the screen's tracking, the key delivery,
#                               the statistics, the run's outputs
#   front_ends/study/         the program (it draws frames again with the
#                             program's own procedures), pc/, pc_emulated/,
#                             the shared folders and itself
#   front_ends/NAME/          the program's demo/demo.h (its main routine), pc/,
#                             pc_emulated/, the shared folders,
#                             front_ends/study/ (the study mode's core) and itself
#   front_ends/main.cpp       any front end
#
#   check_includes.sh SRC_DIR PROGRAM_FOLDER...
#
# The program's folders are those of cmake/KalvorinProgram.cmake (demo
# display geometry raster scene), which the test passes.
set -euo pipefail
src=${1:?usage: check_includes.sh SRC_DIR PROGRAM_FOLDER...}
shift
[[ $# -gt 0 ]] || { echo "usage: check_includes.sh SRC_DIR PROGRAM_FOLDER..." >&2; exit 2; }
cd "$src"
failures=0

complain() { echo "$1"; failures=$((failures + 1)); }

# check FOLDER ALLOWED_PREFIX... : every quoted include of the folder's files
# begins with one of the prefixes.
check() {
  local folder=$1; shift
  local file line header ok prefix
  while IFS= read -r file; do
    while IFS= read -r line; do
      header=${line#*\"}; header=${header%%\"*}
      ok=0
      for prefix in "$@"; do [[ $header == "$prefix"* ]] && ok=1; done
      [[ $ok -eq 1 ]] || complain "$file includes \"$header\", which its layer may not use"
    done < <(grep -E '^\s*#\s*include\s+"' "$file" || true)
  done < <(find "$folder" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
}

program=("${@/%//}")
check pc
for folder in "${program[@]}"; do check "$folder" "${program[@]}" pc/; done
check pc_emulated pc/ pc_emulated/
check pc_dos pc/ pc_dos/ demo/demo.h
shared=(picture outputs video command_line run)
below=()
for name in "${shared[@]}"; do
  below+=("front_ends/$name/")
  check "front_ends/$name" pc/ pc_emulated/ "${below[@]}"
done
check front_ends/study "${program[@]}" pc/ pc_emulated/ "${below[@]}" front_ends/study/
for folder in front_ends/*/; do
  name=$(basename "$folder")
  [[ " ${shared[*]} study " == *" $name "* ]] && continue
  check "front_ends/$name" demo/demo.h pc/ pc_emulated/ "${below[@]}" front_ends/study/ "front_ends/$name/"
done

# library FOLDER_REGEX HEADER_REGEX: the library's headers only in those folders.
library() {
  local allowed=$1 headers=$2 file
  while IFS= read -r file; do
    [[ $file =~ $allowed ]] || complain "$file includes a header of a library its folder does not use"
  done < <(grep -rlE "^\s*#\s*include\s+<($headers)" --include='*.cpp' --include='*.h' . | sed 's#^\./##' | sort)
}
library '^front_ends/window/' 'SDL'
library '^front_ends/outputs/png_writer\.cpp$' 'png\.h'
library '^front_ends/outputs/gif_recording\.cpp$' 'gif_lib\.h'
library '^front_ends/video/video_(encoder|picture)\.cpp$' 'libav|libsw'
library '^front_ends/terminal/' 'chafa'
library '^front_ends/terminal/' 'sixel'

# The program, its boundary and the DOS side of it include no host header at all.
files=()
for folder in "${program[@]}" pc/ pc_dos/; do files+=("$folder"*); done
while IFS= read -r file; do
  complain "$file includes a host header"
done < <(grep -lE '^\s*#\s*include\s+<(unistd|fcntl|sys/|signal|csignal|cstdio|stdio|iostream|fstream|string>|vector>|map>|memory>|thread>|chrono>)' \
           "${files[@]}" 2>/dev/null || true)

if [[ $failures -ne 0 ]]; then
  echo "$failures include(s) cross the layers"
  exit 1
fi
echo "every include stays within its layer"
