#!/usr/bin/env bash
# Builds KALVORIN.EXE, the MS-DOS program (386 or later with a floating-point
# unit), and BREAKKEY.COM, the Ctrl+Pause key for DOSBox (src/pc_dos/break_key.S), from the program's sources (as cmake/KalvorinProgram.cmake lists
# them for every build) and the DOS side of its boundary (src/pc_dos), with
# Debian's g++ in its 16-bit mode (-m16: 32-bit code with size prefixes that
# runs in real mode) and ld with src/pc_dos/kalvorin.ld, which lays out the
# MZ header. No DOS compiler, no C or C++ library.
#
#   tools/dos/build.sh [OPTION] [OUT_DIR]     (default OUT_DIR: build/dos)
#
#   --byte-blocks   for measurements: the whole-plane clear and copy in bytes
#   --frame-stats   for measurements: at the end, each part's frames and the
#                   refreshes that passed without one, on standard output
#   --no-unreal     for measurements: no switch to unreal mode at start-up
#                   (runs only where segment limits are not enforced, as in
#                   DOSBox; tools/dos/default-cycles.sh)
#   --probe         the test's helper PROBE.EXE instead (tests/pc_dos/probe.cpp)
#
# Writes OUT_DIR/KALVORIN.EXE and OUT_DIR/BREAKKEY.COM (or PROBE.EXE), the
# linked ELF beside each (for its symbols) and the linker's map. The same sources give the same bytes.
# Warnings are errors with KALVORIN_WERROR=1 in the environment (as in the
# tests), so that a newer compiler's new warning never stops a build.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)

variant=program
defines=()
frames=frames.cpp
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --byte-blocks) defines+=(-DKALVORIN_DOS_BYTE_BLOCKS) ;;
    --frame-stats) frames=frame_stats.cpp ;;
    --no-unreal) defines+=(-DKALVORIN_DOS_NO_UNREAL) ;;
    --probe) variant=probe ;;
    *) echo "build-dos: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
out=${1:-$here/build/dos}
[[ $# -le 1 ]] || { echo "usage: tools/dos/build.sh [--byte-blocks] [--frame-stats] [--no-unreal] [--probe] [OUT_DIR]" >&2; exit 2; }

cxx=${CXX_DOS:-g++}
command -v "$cxx" >/dev/null || { echo "build-dos: $cxx is missing (Debian's g++, with g++-multilib)" >&2; exit 1; }
command -v cmake >/dev/null || { echo "build-dos: cmake is missing (Debian's cmake)" >&2; exit 1; }

# 386 code for real mode: no SSE or CMOV, no PIC, no exceptions or RTTI, no
# stack protector or unwind tables (nothing here would serve them), every
# function and datum in its own section so that the linker keeps only what
# is used. The copies and stores the compiler writes itself are small moves
# or calls of our own memcpy and memset (src/pc_dos/blocks.cpp), never
# GCC's inline string instructions: in 16-bit code those address through SI
# and DI, and miss anything beyond 64 KiB. (Its other strategies, "loop" and
# "unrolled_loop", still end with a STOSW of that kind.) The test that
# builds this checks that every string instruction has 32-bit addresses.
flags=(-std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pie
       -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables
       -fno-threadsafe-statics -mstringop-strategy=libcall -O2
       -ffunction-sections -fdata-sections
       -Wall -Wextra -Wpedantic -Wshadow -Wconversion
       -I"$here/src" "${defines[@]}")
[[ ${KALVORIN_WERROR:-0} == 1 ]] && flags+=(-Werror)

rm -rf "$out/obj-$variant"
mkdir -p "$out/obj-$variant"
objects=()
compile() {  # compile SOURCE: into the object folder, named after its path
  local source=$1 name
  name=$(realpath --relative-to="$here" "$source" | tr '/' '_')
  "$cxx" "${flags[@]}" -c "$source" -o "$out/obj-$variant/${name%.*}.o"
  objects+=("$out/obj-$variant/${name%.*}.o")
}

compile "$here/src/pc_dos/start.S"
compile "$here/src/pc_dos/dos.cpp"
compile "$here/src/pc_dos/blocks.cpp"
compile "$here/src/pc_dos/$frames"
if [[ $variant == program ]]; then
  exe=KALVORIN.EXE
  mapfile -t program < <(cmake -P "$here/cmake/KalvorinProgram.cmake")
  [[ ${#program[@]} -gt 0 ]] || { echo "build-dos: cmake/KalvorinProgram.cmake listed no source" >&2; exit 1; }
  for source in "${program[@]}" "$here"/src/pc_dos/pc_dos.cpp "$here"/src/pc_dos/sin.cpp "$here"/src/pc_dos/main.cpp; do
    compile "$source"
  done
else
  exe=PROBE.EXE
  compile "$here/tests/pc_dos/probe.cpp"
  compile "$here/src/pc_dos/break_key.S"
  compile "$here/tests/pc_dos/type_ahead.S"
fi

elf="$out/${exe%.EXE}.elf"
ld -m elf_i386 -nostdlib --gc-sections --no-warn-rwx-segments -T "$here/src/pc_dos/kalvorin.ld" \
   -Map="$out/${exe%.EXE}.map" -o "$elf" "${objects[@]}"
objcopy -O binary "$elf" "$out/$exe"
echo "build-dos: $out/$exe ($(stat -c %s "$out/$exe") bytes)"

# BREAKKEY.COM: the handler and its installer, laid out by break_key.ld.
if [[ $variant == program ]]; then
  objects=()
  compile "$here/src/pc_dos/break_key.S"
  compile "$here/src/pc_dos/break_key_main.S"
  ld -m elf_i386 -nostdlib --no-warn-rwx-segments -T "$here/src/pc_dos/break_key.ld" \
     -Map="$out/BREAKKEY.map" -o "$out/BREAKKEY.elf" "${objects[@]}"
  objcopy -O binary "$out/BREAKKEY.elf" "$out/BREAKKEY.COM"
  echo "build-dos: $out/BREAKKEY.COM ($(stat -c %s "$out/BREAKKEY.COM") bytes)"
fi
