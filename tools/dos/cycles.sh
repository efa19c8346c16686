#!/usr/bin/env bash
# How small a PC runs KALVORIN.EXE at full speed: the lowest DOSBox
# `cycles=fixed N` at which each part still presents one frame every refresh,
# found by bisection, for the build with the word widths (a 16-bit clear, a
# 32-bit copy) and for one that clears and copies bytes. Runs the measurement
# builds (tools/dos/build.sh --frame-stats) in Debian's DOSBox on a virtual X
# display; each run shows each part for SECONDS (default 6) of emulated time.
#
#   tools/dos/cycles.sh [OUT_DIR]        (default build/dos-cycles)
#
# Prints one line a build and part: "words solid: 9800" and so on.
set -uo pipefail
set -m
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=dosbox-conf.sh
source "$here/tools/dos/dosbox-conf.sh"
# shellcheck source=measuring.sh
source "$here/tools/dos/measuring.sh"
out=${1:-$here/build/dos-cycles}
seconds=${SECONDS_PER_PART:-6}
need_tools dos-cycles dosbox Xvfb xdotool
rm -rf "$out"
mkdir -p "$out"
"$here/tools/dos/build.sh" --frame-stats "$out/words" >/dev/null
"$here/tools/dos/build.sh" --frame-stats --byte-blocks "$out/bytes" >/dev/null

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; }
trap cleanup EXIT
start_virtual_display "$out" 1024x768

# run BUILD N: the build's stats at `cycles=fixed N`, in $out/BUILD-N/STATS.TXT.
run() {
  local build=$1 n=$2 dir="$out/$1-$2" pid window
  mkdir -p "$dir/c"
  cp "$out/$build/KALVORIN.EXE" "$dir/c/"
  dosbox_conf "$n" "$dir/c" "KALVORIN > STATS.TXT" >"$dir/dosbox.conf"
  HOME="$dir" SDL_AUDIODRIVER=dummy dosbox -conf "$dir/dosbox.conf" -noconsole >"$dir/dosbox.log" 2>&1 &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n1)
  sleep 2
  for key in Return space space; do
    xdotool windowfocus --sync "$window" key "$key"
    sleep "$seconds"
  done
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# missed BUILD N PART: the refreshes PART missed at N cycles.
missed() {
  local file="$out/$1-$2/c/STATS.TXT"
  [[ -f $file ]] || run "$1" "$2"
  sed -n "s/^$3: [0-9]* frames, \([0-9]*\) refreshes missed.*/\1/p" "$file" | tr -d '\r'
}

for build in words bytes; do
  for part in solid glenz; do
    low=2000 high=100000  # high is fast enough, low too slow
    [[ $(missed "$build" "$high" "$part") == 0 ]] || { echo "$build $part: not even at $high"; continue; }
    while ((high - low > high / 100)); do
      mid=$(((low + high) / 2))
      if [[ $(missed "$build" "$mid" "$part") == 0 ]]; then high=$mid; else low=$mid; fi
    done
    echo "$build $part: $high"
  done
done
