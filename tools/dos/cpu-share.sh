#!/usr/bin/env bash
# The share of a host core that DOSBox takes to show KALVORIN.EXE, next to
# our own window showing the same program at the same window size (640x480),
# side by side on one virtual X display: both are started, both get Enter,
# and after 3 s their processor time (user + system, /proc/PID/stat) is
# taken over MEASURE_SECONDS (default 10) of the solid part.
#
#   tools/dos/cpu-share.sh KALVORIN KALVORIN.EXE [CYCLES...]
#
# KALVORIN is the host's executable (build/release/kalvorin). One line for
# our window, then one for DOSBox at each `cycles=fixed` given (default
# 40000).
set -uo pipefail
set -m
# shellcheck source=dosbox-conf.sh
source "$(dirname "$0")/dosbox-conf.sh"
# shellcheck source=measuring.sh
source "$(dirname "$0")/measuring.sh"
kalvorin=$1 exe=$2
shift 2
cycles=("$@")
[[ ${#cycles[@]} -gt 0 ]] || cycles=(40000)
seconds=${MEASURE_SECONDS:-10}
out=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$out"
}
trap cleanup EXIT
start_virtual_display "$out" 1400x1100


start() {  # start COMMAND...: the window's pid in $pid, Enter typed into it
  "$@" >/dev/null 2>&1 &
  pid=$!
  pids+=("$pid")
  local window
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n1)
  # Side by side, none covering another.
  xdotool windowmove "$window" $(( ${#window_ids[@]} % 2 * 660 )) $(( ${#window_ids[@]} / 2 * 520 ))
  sleep 2
  xdotool windowfocus --sync "$window" key Return
  window_ids+=("$window")
}
window_ids=()

measure() {  # measure NAME PID: CPU share over $seconds
  local before after hz
  hz=$(getconf CLK_TCK)
  sleep 3
  before=$(ticks "$2")
  sleep "$seconds"
  after=$(ticks "$2")
  echo "$1: $(( (after - before) * 1000 / (hz * seconds) / 10 )).$(( (after - before) * 1000 / (hz * seconds) % 10 )) % of a core"
}

mkdir -p "$out/c"
cp "$exe" "$out/c/KALVORIN.EXE"
dosbox_pids=()
for n in "${cycles[@]}"; do
  dosbox_conf "$n" "$out/c" KALVORIN aspect=true scaler=normal2x >"$out/dosbox-$n.conf"
  HOME=$out SDL_AUDIODRIVER=dummy start dosbox -conf "$out/dosbox-$n.conf" -noconsole
  dosbox_pids+=("$pid")
done
start "$kalvorin" --scale 2
window_pid=$pid

measure "our window (--scale 2, 640x480)" "$window_pid" >"$out/window.txt" &
measures=($!)
i=0
for n in "${cycles[@]}"; do
  measure "DOSBox, cycles=fixed $n (normal2x, aspect, 640x480)" "${dosbox_pids[$i]}" >"$out/dosbox-$i.txt" &
  measures+=($!)
  i=$((i + 1))
done
wait "${measures[@]}"
cat "$out/window.txt" "$out"/dosbox-*.txt
for window in "${window_ids[@]}"; do
  echo "window $window: $(xdotool getwindowname "$window"), $(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
done
