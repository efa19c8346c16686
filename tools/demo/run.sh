#!/usr/bin/env bash
# make demo, after the build is configured: builds the program it runs (only
# that target, not the tests and benchmarks), saying what the compiler has
# to say and what is built, but nothing when everything is up to date; then
# runs it. Closing the window (exit code 255, as Ctrl-Break) is the usual
# end. Where nothing could run (no display and no terminal: kalvorin's exit
# code 1, with its reasons), it says what to run instead and fails.
#
#   tools/demo/run.sh BUILD_PRESET JOBS
set -uo pipefail
preset=${1:-release} jobs=${2:-2}
# make's "Built target" lines say that a target is up to date.
cmake --build --preset "$preset" --target kalvorin -j "$jobs" -- --no-print-directory |
  grep -v -E '^\[ *[0-9]+%\] Built target '
build=${PIPESTATUS[0]}
((build == 0)) || exit "$build"
kalvorin=build/$preset/kalvorin
"$kalvorin"
code=$?
if ((code == 1)); then
  echo "make demo: nothing could run here; record the demo instead: $kalvorin --headless --record demo.gif" >&2
  exit 1
fi
((code == 0 || code == 255)) || exit "$code"
exit 0
