#!/usr/bin/env bash
# A measurement, not a test: the study mode in the window playing at 1x on a
# virtual X display, drawn by SDL's software renderer (the window's choice
# there, in place of an OpenGL the processor draws; --renderer software asks
# for it by SDL_RENDER_DRIVER, which leaves SDL's window image to that OpenGL,
# --renderer opengl for the OpenGL itself): what each view costs
# (drawn, handed to SDL, presented) and the processor's share while playing,
# from the program's --stats, and /usr/bin/time's figures for the process.
#
#   study_pace_under_xvfb.sh KALVORIN [--seconds S] [--screen WxH] [--renderer NAME] [-- OPTION...]
#
# The window opens at its default size (or as the options after -- say:
# --fullscreen, --overlay all), the study plays from frame 0 for S seconds
# (default 5), then Esc.
set -uo pipefail

kalvorin=$1
shift
seconds=5 screen=1280x1024 renderer=
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --renderer) renderer=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

for tool in Xvfb xdotool /usr/bin/time; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing (Debian's xvfb, xdotool, time)" >&2; exit 1; }
done

out=$(mktemp -d)
xvfb_pid= window_pid=
# shellcheck source=../../support/stop_process.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/stop_process.sh"
cleanup() {
  stop "$window_pid"
  stop "$xvfb_pid"
  rm -rf "$out"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$out/display" ]] && break; sleep 0.1; done
[[ -s "$out/display" ]] || { cat "$out/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$out/display")"
xdotool mousemove 0 0

[[ -n "$renderer" ]] && export SDL_RENDER_DRIVER=$renderer
/usr/bin/time -v -o "$out/time" "$kalvorin" --study --stats "$@" 2>"$out/stats" &
window_pid=$!
window_id=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kalvorin study' 2>/dev/null | head -n1)
[[ -n "$window_id" ]] || { echo "no window appeared" >&2; exit 1; }
timeout 10 xdotool windowfocus --sync "$window_id"
sleep 0.5
xdotool key space
sleep "$seconds"
xdotool key Escape
for _ in $(seq 100); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.1; done
wait "$window_pid"
code=$?
window_pid=

cat "$out/stats"
grep -E 'Elapsed|User time|System time|Percent of CPU|Maximum resident' "$out/time" | sed 's/^\t*/time: /'
exit "$code"
