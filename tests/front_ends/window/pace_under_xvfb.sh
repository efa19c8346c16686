#!/usr/bin/env bash
# A measurement, not a test: the window's pacing and the process's CPU use
# over a whole run on a virtual X display. The title for half a second, the
# solid part for SECONDS/2, the glenz part for SECONDS/2, then the end; the
# program's --stats lines and /usr/bin/time's figures for the whole process.
#
#   pace_under_xvfb.sh KALVORIN [--seconds S] [--busy N] [--renderer NAME] [--screen WxH]
#                      [--window-manager] [--toggles N] [-- OPTION...]
#
# --busy N keeps N other cores busy meanwhile (shell loops, stopped at the
# end); --renderer sets SDL_RENDER_DRIVER (opengl, opengles2, software);
# --screen is the virtual display's size (default 1280x1024);
# --window-manager runs evilwm on the display (by default there is none);
# --toggles N types Alt+Enter N times in the solid part, 1 s apart from 1 s
# into it; the options after -- go to the program (for example --scale 1).
set -uo pipefail

kalvorin=$1
shift
seconds=20 busy=0 renderer= screen=1280x1024 window_manager=0 toggles=0
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --busy) busy=$2; shift 2 ;;
    --renderer) renderer=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --window-manager) window_manager=1; shift ;;
    --toggles) toggles=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

# shellcheck source=xvfb_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
# shellcheck disable=SC2046 # the window manager's tools, where it runs
check_tools --measure "Debian's xvfb, xdotool, time, evilwm" Xvfb xdotool /usr/bin/time $( ((window_manager)) && echo evilwm xprop)

out=$(mktemp -d)
busy_pids=()
cleanup() {
  for pid in "${busy_pids[@]}"; do stop "$pid"; done
  stop_session
  rm -rf "$out"
}
trap cleanup EXIT

start_xvfb "$screen" || { echo "Xvfb did not start" >&2; exit 1; }
if ((window_manager)); then
  evilwm -fn fixed >"$out/wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
fi

for _ in $(seq "$busy"); do
  sh -c 'while :; do :; done' &
  busy_pids+=($!)
done

[[ -n "$renderer" ]] && export SDL_RENDER_DRIVER=$renderer
start_measured '^Kalvorin$' --stats "$@"
half=$(awk -v s="$seconds" 'BEGIN { print s / 2 }')
sleep 0.5
xdotool key Return
if ((toggles > 0)); then
  for _ in $(seq "$toggles"); do sleep 1; xdotool key alt+Return; done
  sleep "$(awk -v s="$half" -v t="$toggles" 'BEGIN { r = s - t; print (r > 0 ? r : 0) }')"
else
  sleep "$half"
fi
xdotool key space
sleep "$half"
xdotool key space
finish_measured
exit "$code"
