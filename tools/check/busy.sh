#!/usr/bin/env bash
# Runs ctest presets with every core kept busy beside them: the suite must
# hold on a loaded machine (a test asserts what the program decides, not how
# fast the machine is, and polls rather than sleeps). One busy shell loop per
# core (nproc) runs for the whole check; the loops are this script's own
# processes and are ended by their ids however it ends (a trap on EXIT, INT,
# TERM and HUP, which also ends a ctest run under way). Each run's result is reported; the exit code is 1 when any
# run failed, 2 for a usage error.
#
#   tools/check/busy.sh [--loops N] [--jobs N] [PRESET...] [-- CTEST-ARGUMENT...]
#
# PRESET...  ctest presets, run in turn (default: release release debug, the
#            release suite twice and the sanitizers' once); each must be
#            configured and built already (cmake --preset P; cmake --build --preset P)
# --loops N  busy loops (default: nproc)
# --jobs N   tests side by side (ctest -j, default 4)
# after --    passed to every ctest run, for example -- -R '^(window|terminal)/'
#
# Each run's whole output is kept in build/busy/RUN-PRESET.log.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
loops=$(nproc) jobs=4 presets=() ctest_args=()
while (($#)); do
  case $1 in
    --loops) loops=${2:?}; shift 2 ;;
    --jobs) jobs=${2:?}; shift 2 ;;
    --) shift; ctest_args=("$@"); break ;;
    -*) echo "busy.sh: unknown option $1" >&2; exit 2 ;;
    *) presets+=("$1"); shift ;;
  esac
done
((${#presets[@]})) || presets=(release release debug)
[[ $loops =~ ^[0-9]+$ && $jobs =~ ^[1-9][0-9]*$ ]] || { echo "busy.sh: --loops and --jobs take a number" >&2; exit 2; }

busy_pids=() ctest_pid=
# ctest, when running, ends its tests on SIGTERM.
end_loops() {
  local pid
  if [[ -n $ctest_pid ]]; then kill -TERM "$ctest_pid" 2>/dev/null; wait "$ctest_pid" 2>/dev/null; ctest_pid=; fi
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null; done
  busy_pids=()
}
trap end_loops EXIT
trap 'end_loops; exit 130' INT
trap 'end_loops; exit 143' TERM
trap 'end_loops; exit 129' HUP

logs=$root/build/busy
mkdir -p "$logs"
cd "$root" || exit 1

for _ in $(seq "$loops"); do
  (while :; do :; done) &
  busy_pids+=($!)
done
echo "busy.sh: $loops busy loops beside ctest -j $jobs (load average $(cut -d' ' -f1-3 /proc/loadavg))"

failed=0 run=0 results=()
for preset in "${presets[@]}"; do
  run=$((run + 1))
  log=$logs/$run-$preset.log
  start=$SECONDS
  # In the background, so that a signal's trap runs at once, not after ctest.
  ctest --preset "$preset" -j "$jobs" "${ctest_args[@]}" >"$log" 2>&1 &
  ctest_pid=$!
  wait "$ctest_pid"
  code=$?
  ctest_pid=
  took=$((SECONDS - start))
  summary=$(grep -E 'tests passed, [0-9]+ tests failed' "$log" | tail -n1)
  if ((code == 0)); then
    line="run $run ($preset): passed in ${took} s: ${summary:-no summary}"
  else
    failed=1
    line="run $run ($preset): FAILED (ctest exit code $code) in ${took} s: ${summary:-no summary}; $log"
    # The failed tests as ctest lists them at its end.
    while read -r test; do line+=$'\n    '$test; done < <(sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ')
  fi
  echo "$line"
  results+=("$line")
done

end_loops
echo "busy.sh: summary"
printf '  %s\n' "${results[@]}"
exit "$failed"
