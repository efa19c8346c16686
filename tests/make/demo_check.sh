#!/usr/bin/env bash
# make demo where nothing can run: no display, and standard input and output
# not a terminal. The build is up to date, so nothing of the build is
# printed; kalvorin says why neither a window nor the terminal could be
# used, the last line says what to run instead, and make demo fails.
#
#   demo_check.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
fail() { echo "FAIL: $*"; exit 1; }
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TERM=xterm \
  make -s -C "$source_dir" demo JOBS=2 </dev/null >"$out" 2>&1
code=$?
echo "make demo said:"
sed 's/^/  /' "$out"
((code != 0)) || fail "make demo exited 0 where nothing could run"
! grep -q -E '^\[ *[0-9]+%\]|Built target|Building|Linking' "$out" || fail "make demo printed build progress with nothing to build"
grep -q "no display to open a window on" "$out" || fail "make demo does not say why no window opened"
grep -q "no terminal to run in (standard input is not a terminal)" "$out" ||
  fail "make demo does not say why the terminal was not used"
last=$(grep -v -E '^make(\[[0-9]+\])?: \*\*\*' "$out" | tail -n 1)
[[ $last == *"--headless --record demo.gif"* ]] || fail "the last line does not say what to run instead: $last"
# The command it gives runs where nothing else could.
command=${last##*: }
(cd "$(mktemp -d)" && trap 'rm -rf "$PWD"' EXIT && timeout 120 "$source_dir/${command%% *}" ${command#* } </dev/null &&
  [[ $(head -c 6 demo.gif) == GIF89a ]]) || fail "'$command' did not record the demo"
echo "make demo exited $code, printed no build progress, said why and what to run instead"
