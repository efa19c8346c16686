#!/usr/bin/env bash
# Runs the headless demo under valgrind's memcheck: the default key script
# with every output (frames, text, GIF), a run ended by Ctrl-Break while
# frames are written, and a heap too small for the back buffer. Fails on any
# memcheck error and on any block definitely, indirectly or possibly lost.
#
#   tools/check/valgrind.sh [path/to/kalvorin]     (default build/release/kalvorin)
#
# Blocks still reachable at exit are listed in the summary but are not
# failures: the program ends with exit() from inside its main routine, as
# it did on its original system, so whatever the front end holds on the
# stack at that moment (its output state, the parsed command line) is still
# pointed to when the process ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
binary=${1:-$root/build/release/kalvorin}
if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind-run: valgrind is not installed" >&2
  exit 1
fi
[[ -x "$binary" ]] || { echo "valgrind-run: no executable at $binary" >&2; exit 1; }

work=$(mktemp -d /tmp/kalvorin-valgrind-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0

# check NAME EXPECTED-EXIT-CODE ARGUMENTS...
check() {
  local name=$1 expected=$2
  shift 2
  local log="$work/$name.log"
  local status=0
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes --error-exitcode=99 \
    --log-file="$log" "$binary" --headless "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  local errors leaks reachable
  errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -n 1)
  leaks=$(grep -E "(definitely|indirectly|possibly) lost:" "$log" | sed 's/==[0-9]*== *//' | paste -sd ';' -)
  reachable=$(grep -E "still reachable:" "$log" | sed 's/==[0-9]*== *//' || true)
  [[ -z "$leaks" ]] && leaks="no leaks possible: every block was freed"
  printf 'valgrind: %-12s exit %3s, %s memcheck errors; %s; %s\n' "$name" "$status" "${errors:-?}" "$leaks" \
    "${reachable:-nothing still reachable}"
  if [[ $status -ne $expected ]]; then
    echo "valgrind: $name: exit code $status, expected $expected; memcheck log:" >&2
    cat "$log" >&2
    cat "$work/$name.err" >&2
    failed=1
  fi
}

check default 0 --dump-frames "$work/frames" --dump-text "$work/title.txt" --record "$work/run.gif"
frames=$(find "$work/frames" -name 'frame-*.png' | wc -l)
[[ $frames -eq 720 ]] || { echo "valgrind: default run wrote $frames frames, not 720" >&2; failed=1; }
rm -rf "$work/frames" "$work/title.txt" "$work/run.gif"

check ctrl-break 255 --keys "0:Enter 100:Space 150:Ctrl-Break" --dump-frames "$work/frames" --record "$work/run.gif"
check small-heap 203 --heap 63999 --dump-text "$work/title.txt"
exit $failed
