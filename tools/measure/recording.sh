#!/usr/bin/env bash
# How long the headless default run takes with --record FILE.mp4, on the
# cores given (default two: 0,1), against the 10.273 s it lasts: the share
# copy, the lossless copy, the fragmented MP4 into a pipe, and the run with
# no recording at all. Each is run REPEAT times (default 5); the fastest and
# the median wall time are given, with the processor time (user + system)
# and the MP4's size.
#
#   tools/measure/recording.sh KALVORIN [CPUS]
#
# KALVORIN is the executable (build/release/kalvorin).
set -euo pipefail
kalvorin=$1
cpus=${2:-0,1}
repeat=${REPEAT:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run_length=10.273  # 720 refreshes of 1796/125875 s

# measure NAME COMMAND...: one line for NAME.
measure() {
  local name=$1 i
  shift
  : >"$out/times"
  for ((i = 0; i < repeat; i++)); do
    /usr/bin/time -f '%e %U %S' -a -o "$out/times" taskset -c "$cpus" "$@" >/dev/null
  done
  local size=-
  [[ -f $out/run.mp4 ]] && size=$(stat -c %s "$out/run.mp4") && rm -f "$out/run.mp4"
  sort -n "$out/times" | awk -v name="$name" -v size="$size" -v run="$run_length" '
    { wall[NR] = $1; cpu[NR] = $2 + $3 }
    END {
      median = wall[int((NR + 1) / 2)]
      printf "%-22s fastest %6.2f s  median %6.2f s  (%4.1fx real time)  cpu %6.2f s  %s bytes\n",
             name, wall[1], median, run / median, cpu[int((NR + 1) / 2)], size
    }'
}

echo "kalvorin --headless, the default run (720 frames, ${run_length} s), on cores $cpus, $repeat runs each:"
measure "no recording" "$kalvorin" --headless
measure "--record run.mp4" "$kalvorin" --headless --record "$out/run.mp4"
measure "  --lossless" "$kalvorin" --headless --record "$out/run.mp4" --lossless
measure "--record - (a pipe)" bash -c "'$kalvorin' --headless --record - | cat >/dev/null"
