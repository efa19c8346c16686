#!/usr/bin/env bash
# The most memory (maximum resident set size) a run takes with
# --record FILE.mp4 against the same run without it: the headless default
# run, and the window's study mode, whose recorded run is on a virtual clock
# and so waits for the encoder rather than queue the frames (the window is
# shown on a virtual X display and closed by SIGTERM once it is up). What an
# MP4 adds should be the encoder's own memory, the same for both.
#
#   tools/measure/recording_memory.sh KALVORIN
#
# KALVORIN is the executable (build/release/kalvorin). Needs Xvfb and
# xdotool (Debian's xvfb and xdotool) for the study mode.
set -uo pipefail
kalvorin=${1:?usage: recording_memory.sh KALVORIN}
out=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$out"
}
trap cleanup EXIT

# most_memory COMMAND...: the command's maximum resident set size in MB.
most_memory() {
  /usr/bin/time -f '%M' -o "$out/rss" "$@" >/dev/null 2>&1
  awk '{ printf "%6.1f MiB", $1 / 1024 }' "$out/rss"
}

# study_memory OPTION...: the same for the window's study mode, ended once
# its window shows (the recording is complete by then).
study_memory() {
  /usr/bin/time -f '%M' -o "$out/rss" "$kalvorin" --study "$@" >/dev/null 2>&1 &
  local timer=$! pid=
  for _ in $(seq 100); do pid=$(pgrep -P "$timer") && break; sleep 0.05; done
  timeout 120 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1
  kill -TERM "$pid" 2>/dev/null
  wait "$timer"
  awk '{ printf "%6.1f MiB", $1 / 1024 }' "$out/rss"
}

echo "kalvorin --headless:        no recording $(most_memory "$kalvorin" --headless)" \
     " --record run.mp4 $(most_memory "$kalvorin" --headless --record "$out/run.mp4")"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian's xvfb, xdotool): no study measure" >&2; exit 1; }
done
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $out/display ]] && break; sleep 0.1; done
[[ -s $out/display ]] || { cat "$out/xvfb.log" >&2; exit 1; }
display=$(head -n1 "$out/display")
export DISPLAY=":$display"
echo "kalvorin --study (window): no recording $(study_memory)  --record run.mp4 $(study_memory --record "$out/run.mp4")"
