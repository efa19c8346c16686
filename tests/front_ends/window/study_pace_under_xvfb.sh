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

# shellcheck source=xvfb_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
check_tools --measure "Debian's xvfb, xdotool, time" Xvfb xdotool /usr/bin/time

out=$(mktemp -d)
cleanup() {
  stop_session
  rm -rf "$out"
}
trap cleanup EXIT

start_xvfb "$screen" || { echo "Xvfb did not start" >&2; exit 1; }
xdotool mousemove 0 0

[[ -n "$renderer" ]] && export SDL_RENDER_DRIVER=$renderer
start_measured '^Kalvorin study' --study --stats "$@"
sleep 0.5
xdotool key space
sleep "$seconds"
xdotool key Escape
finish_measured
exit "$code"
