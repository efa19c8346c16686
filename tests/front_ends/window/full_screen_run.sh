#!/usr/bin/env bash
# Full screen on a virtual X display, with no window manager at all (bare)
# or with one that puts windows in full screen when asked (managed: evilwm,
# which supports _NET_WM_STATE_FULLSCREEN): --fullscreen, Alt+Enter and
# Alt+Enter twice, in the default 4:3 picture, in whole factors, and drawn
# by OpenGL. In each case, once the solid part runs and the window has been
# changed:
#   - the X window's geometry (xwininfo) is the display's in full screen, and
#     what it was before in a window;
#   - a screenshot of it shows the whole picture where the layout puts it (4:3
#     or the largest whole factor, centred) and black around it;
#   - --stats says which way full screen went (by the window itself or by the
#     window manager);
#   - the program still takes its keys and ends with exit code 0.
# What a change costs in refreshes missed depends on the machine's load: it
# is measured by pace_under_xvfb.sh --toggles N [--window-manager], not here
# (the count is only printed).
# The bare display is 1280x1024 (bars above and below the picture), the
# managed one 1600x900 (bars beside it).
#
#   full_screen_run.sh bare|managed KALVORIN WINDOW_CHECK OUT_DIR
#
# A missing tool (make check installs them all) is a failure, not a skip.
set -uo pipefail
set -m  # background jobs get their own process group

desktop=$1 kalvorin=$2 check=$3 out=$4

tools=(Xvfb xdotool xwininfo xprop import)
[[ "$desktop" == managed ]] && tools+=(evilwm)
# shellcheck source=xvfb_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
check_tools "${tools[@]}"

rm -rf "$out"
mkdir -p "$out"

case $desktop in
  bare) screen_w=1280 screen_h=1024 ;;
  managed) screen_w=1600 screen_h=900 ;;
  *) fail "unknown desktop $desktop" ;;
esac

start_xvfb "${screen_w}x${screen_h}" || fail "Xvfb did not start"

if [[ "$desktop" == managed ]]; then
  evilwm -fn fixed >"$out/wm.log" 2>&1 &
  wm_pid=$!
  supports_full_screen() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN; }
  await 10 "the window manager says that it supports full screen (its log: $out/wm.log)" supports_full_screen
fi
echo "display $DISPLAY, ${screen_w}x${screen_h}, $desktop"

# The frames the headless run presents: those of the solid part (0-359) are
# what the window may show after the title.
timeout 120 "$kalvorin" --headless --dump-frames "$out/frames" ||
  fail "the headless run failed"
[[ -f "$out/frames/frame-00359.png" ]] || fail "the headless run did not write frames 0-359"

# picture_at W H MODE: where the layout puts the picture in a window of WxH
# pixels, as WxH+X+Y. MODE 4:3: as large as fits at 4:3 (320x240 a whole
# factor), rounded to the nearest pixel; whole: mode 13h's own 320x200 by the
# largest whole factor that fits. Centred either way.
picture_at() {
  local w=$1 h=$2 mode=$3 pw ph factor
  if [[ "$mode" == whole ]]; then
    factor=$((w / 320 < h / 200 ? w / 320 : h / 200))
    pw=$((factor * 320)) ph=$((factor * 200))
  elif ((w * 240 <= h * 320)); then
    pw=$w ph=$(((w * 240 * 2 + 320) / (2 * 320)))
  else
    ph=$h pw=$(((h * 320 * 2 + 240) / (2 * 240)))
  fi
  echo "${pw}x${ph}+$(((w - pw) / 2))+$(((h - ph) / 2))"
}

geometry() {  # geometry WINDOW: WxH+X+Y as the X server has it
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }'
}

# is_full WINDOW: whether the X window covers the display.
is_full() { [[ $(geometry "$1") == "${screen_w}x${screen_h}+0+0" ]]; }

# await_picture NAME MODE TOLERANCE: polls (10 s at most) until a screenshot
# shows one of the solid part's frames where the layout puts it in the
# window as it is now. It leaves the result in $out/case.result, or fails.
await_picture() {
  local name=$1 mode=$2 tolerance=$3 deadline=$((SECONDS + 10)) got size want_picture
  while :; do
    try=$((try + 1))
    got=$(geometry "$window_id")
    size=${got%%+*}
    want_picture=$(picture_at "${size%x*}" "${size#*x}" "$mode")
    shot "$out/case-$n-$try.png" "$name"
    "$check" picture "$out/case-$n-$try.png" "$want_picture" "$out/frames" 0 359 "$tolerance" "$out" \
      >"$out/case.result" 2>"$out/case.err" && return 0
    kill -0 "$window_pid" 2>/dev/null || fail "$name: the program ended"
    if ((SECONDS >= deadline)); then
      cat "$out/case.err"
      fail "$name: the window ($got) does not show the solid part's picture at $want_picture"
    fi
    sleep 0.3
  done
}

# One case: NAME, the program's options, how many times Alt+Enter is typed,
# whether the window ends full (full) or in a window (window), the picture
# (4:3 or whole) and the renderer (SDL_RENDER_DRIVER; - for the window's own
# choice).
cases=(
  "--fullscreen|--fullscreen|0|full|4:3|-"
  "Alt+Enter|-|1|full|4:3|-"
  "Alt+Enter twice|-|2|window|4:3|-"
  "--fullscreen, Alt+Enter|--fullscreen|1|window|4:3|-"
  "--fullscreen, whole factors|--fullscreen --square-pixels --integer-scale|0|full|whole|-"
  "Alt+Enter twice, whole factors|--square-pixels --integer-scale --scale 3|2|window|whole|-"
  "Alt+Enter, OpenGL|-|1|full|4:3|opengl"
)
# How far the shot, shrunk back to 320x200, may be from the frame on average
# where the picture is smoothed to 4:3 (a picture cropped or out of place is
# tens of levels off); in whole factors it is the frame, pixel for pixel.
smoothed_tolerance=3

n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name options toggles ends mode renderer <<<"$entry"
  n=$((n + 1)) try=0
  [[ "$options" == - ]] && options=
  # shellcheck disable=SC2086  # the options are words
  if [[ "$renderer" == - ]]; then
    "$kalvorin" --stats $options >"$out/window.log" 2>&1 &
  else
    SDL_RENDER_DRIVER=$renderer "$kalvorin" --stats $options >"$out/window.log" 2>&1 &
  fi
  window_pid=$!
  await_window "$name"
  tolerance=$([[ "$mode" == whole ]] && echo 0 || echo "$smoothed_tolerance")
  # Full screen from the start is there once the window shows it; a window
  # keeps the place and size it was mapped at.
  full=0
  if [[ "$options" == *--fullscreen* ]]; then
    full=1
    await 10 "$name: the X window is the display's" is_full "$window_id"
  fi
  before=$(geometry "$window_id")
  # The solid part runs before the window is changed, and each change is
  # done (the X window full or not) before the next.
  xdotool key Return
  await_picture "$name, before the changes" "$mode" "$tolerance"
  for toggle in $(seq "$toggles"); do
    xdotool key alt+Return
    full=$((1 - full))
    await 10 "$name: after Alt+Enter $toggle the X window is $( ((full)) || echo "no longer ")the display's" \
      eval '((full)) && is_full "$window_id" || { ((!full)) && ! is_full "$window_id"; }' 
  done

  if [[ "$ends" == full ]]; then
    want_geometry="${screen_w}x${screen_h}+0+0"
  elif [[ "$options" == *--fullscreen* ]]; then
    # Back from full screen: the size the window opens at (mode 13h at 3x
    # on these displays), wherever it is.
    want_geometry="$([[ "$mode" == whole ]] && echo 960x600 || echo 960x720)+*"
  else
    want_geometry=$before
  fi
  deadline=$((SECONDS + 10))
  while :; do
    try=$((try + 1))
    got=$(geometry "$window_id")
    shot="$out/case-$n-$try.png"
    shot "$shot" "$name"
    size=${got%%+*}
    want_picture=$(picture_at "${size%x*}" "${size#*x}" "$mode")
    # shellcheck disable=SC2053  # the wanted geometry may end in a pattern
    if [[ "$got" == $want_geometry ]] &&
        "$check" picture "$shot" "$want_picture" "$out/frames" 0 359 "$tolerance" "$out" >"$out/case.result" \
          2>"$out/case.err"; then
      break
    fi
    kill -0 "$window_pid" 2>/dev/null || fail "$name: the program ended"
    if ((SECONDS >= deadline)); then
      [[ "$got" == $want_geometry ]] || fail "$name: the X window is $got, not $want_geometry"
      cat "$out/case.err"
      fail "$name: the window ($got) does not show the whole picture at $want_picture"
    fi
    sleep 0.3
  done

  # Two keys at once: the program takes one to end each part.
  xdotool key space space
  wait_for_end 10 "$name: the program did not end after its keys"
  [[ "$code" == 0 ]] || fail "$name: the program ended with exit code $code, not 0"

  missed=$(sed -nE 's/^kalvorin: .* ([0-9]+) refreshes missed;.*/\1/p' "$out/window.log")
  [[ -n "$missed" ]] || fail "$name: --stats wrote no pacing line"
  way=$([[ "$desktop" == managed ]] && echo "by the window manager" || echo "by the window itself")
  grep -q "full screen $way)" "$out/window.log" || fail "$name: --stats does not say full screen $way"
  echo "$name: $got, $(cat "$out/case.result"), $missed refreshes missed"
done

echo "full screen test passed ($desktop)"
