#!/usr/bin/env bash
# The real window on a virtual X display, one behaviour a case:
#
#   pause_clock       the program's clock stands still while the Pause key
#                     holds the machine: the GIF recorded across a hold of
#                     seconds has no frame that lasts as long as the hold
#   opengl_smooth     drawn by OpenGL (Mesa's llvmpipe, on the processor):
#   opengl_whole      the picture moves: screenshots show three different
#                     frames of the headless run's solid part; in the default
#                     4:3 picture (smoothed: the enlarged pass) and in whole
#                     factors (the texture straight to the window)
#   glenz_screenshot  Alt+S in the glenz part writes that part's frame in its
#                     own colours: pixel for pixel a headless glenz frame
#   scripted_frames   a key script plays the run by itself: the window's
#                     --dump-frames are the headless run's with that script,
#                     all 120 of them
#   held_title        Pause at the title: the cursor still blinks, the key
#                     that ends the hold goes nowhere (the title stays), the
#                     next one starts the solid part
#   full_screen       with no window manager: --fullscreen covers the display
#                     with the 4:3 picture centred in black, Alt+Enter gives
#                     back the window of the start size with the picture
#                     filling it, and a second Alt+Enter full screen again
#   ends              each way the user ends the run gives exit code 255:
#                     closing the window, SIGINT, SIGTERM, Ctrl+Break, at the
#                     title, in a part and while held
#
#   window_case.sh CASE KALVORIN WINDOW_CHECK SEND_CLOSE FONT OUT_DIR
#
# A missing tool (make check installs them all) is a failure, not a skip.
set -uo pipefail
set -m  # background jobs get their own process group

case_name=$1 kalvorin=$(realpath "$2") check=$(realpath "$3") send_close=$(realpath "$4") font=$5 out=$6

# shellcheck source=xvfb_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
check_tools Xvfb xdotool import identify

rm -rf "$out"
mkdir -p "$out"
start_xvfb 1280x1024 || fail "Xvfb did not start"

timeout 120 "$kalvorin" --headless --dump-frames "$out/frames" || fail "the headless run failed"
[[ -f "$out/frames/frame-00719.png" ]] || fail "the headless run did not write frames 0-719"

launch() {  # launch [OPTION...]: in the folder $run_in (default: $out)
  (cd "${run_in:-$out}" && exec "$kalvorin" "$@") >"$out/window.log" 2>&1 &
  window_pid=$!
  await_window
}

# shown_frame NAME FIRST LAST SECONDS: a screenshot that is, pixel for
# pixel, one of the headless frames FIRST-LAST within SECONDS; its number in
# $frame.
shown_frame() {
  local name=$1 first=$2 last=$3 seconds=$4
  local deadline=$((SECONDS + seconds)) n=0 shot
  while :; do
    n=$((n + 1))
    shot="$out/$name-$n.png"
    shot "$shot" "$name"
    if "$check" frame "$shot" "$out/frames" "$first" "$last" "$out" >"$out/$name.result" 2>"$out/$name.err"; then
      frame=$(sed -nE 's/^frame ([0-9]+)$/\1/p' "$out/$name.result")
      return 0
    fi
    kill -0 "$window_pid" 2>/dev/null || fail "the program ended during $name"
    ((SECONDS < deadline)) || { cat "$out/$name.err"; fail "$name: the window showed none of frames $first-$last"; }
    sleep 0.1
  done
}

window_title() { timeout 10 xdotool getwindowname "$window_id"; }

# until_title PATTERN SECONDS WHAT: the window's title matches PATTERN (an
# extended regular expression) within SECONDS, or the case fails.
until_title() {
  await "$2" "$3: the window's title matches /$1/" eval "window_title | grep -qE $(printf %q "$1")"
}

case $case_name in
pause_clock)
  # The solid part runs; the machine is held for at least three seconds,
  # measured from the moment the title says it is held to the key that
  # ends the hold (the hold itself is longer); then the parts end.
  launch --square-pixels --integer-scale --scale 3 --keys "0:Enter" --record "$out/paused.gif"
  shown_frame running 0 359 20
  xdotool key Pause
  until_title 'paused' 10 "Pause"
  held_from=$EPOCHREALTIME
  sleep 3  # the hold under test
  # The picture stands still while held: two screenshots a moment apart.
  shown_frame held-1 0 359 10
  first_held=$frame
  sleep 0.5
  shown_frame held-2 0 359 10
  [[ "$frame" == "$first_held" ]] || fail "the picture moved while held (frame $first_held, then $frame)"
  held_to=$EPOCHREALTIME
  xdotool key a  # ends the hold, and goes nowhere
  until_title '^Kalvorin$' 10 "the key after Pause"
  # The part goes on: another frame is shown before the keys end the run.
  deadline=$((SECONDS + 20))
  while :; do
    shown_frame resumed 0 359 10
    ((frame != first_held)) && break
    ((SECONDS < deadline)) || fail "the solid part did not go on after the hold"
  done
  xdotool key space
  shown_frame glenz 360 719 20
  xdotool key space
  wait_for_end 20
  [[ "$code" == 0 ]] || fail "the run ended with exit code $code, not 0"

  # Every frame's delay is the program's time from it to the next recorded
  # one, in hundredths of a second: without the hold it is two refreshes (3
  # hundredths), more where the machine was slow. The hold is not in it.
  delays=$(identify -format '%T\n' "$out/paused.gif") || fail "the GIF cannot be read"
  frames=$(wc -l <<<"$delays")
  longest=$(sort -n <<<"$delays" | tail -n1)
  held_cs=$(awk -v a="$held_from" -v b="$held_to" 'BEGIN { printf "%d", (b - a) * 100 }')
  ((held_cs >= 300)) || fail "the hold lasted $held_cs hundredths of a second, not 3 s"
  ((frames >= 10)) || fail "the GIF holds $frames frames"
  ((longest * 2 < held_cs)) ||
    fail "a GIF frame lasts $longest hundredths of a second, of a hold of at least $held_cs: the clock ran while held"
  echo "pause_clock: held at frame $first_held for more than $held_cs hundredths of a second;" \
    "the GIF's $frames frames last at most $longest"
  ;;

opengl_smooth | opengl_whole)
  if [[ $case_name == opengl_smooth ]]; then
    # 960x720: the 4:3 picture fills the window, smoothed from 3x enlarged.
    options=(--scale 3)
    how=(picture 960x720+0+0)
    tolerance=3
  else
    options=(--square-pixels --integer-scale --scale 3)
    how=(frame)
  fi
  LIBGL_ALWAYS_SOFTWARE=1 SDL_RENDER_DRIVER=opengl launch "${options[@]}" --keys "0:Enter" --stats
  picture_check() {
    local shot=$1
    shift
    if [[ ${how[0]} == picture ]]; then
      "$check" picture "$shot" "${how[1]}" "$1" "$2" "$3" "$tolerance" "$4"
    else
      "$check" frame "$shot" "$@"
    fi
  }
  # Shots until three have shown different frames of the solid part, each
  # pixel for pixel (or, smoothed, within a few levels) a headless frame (a
  # shot taken while the window was being drawn may be none). The part's
  # angles come round again after 360 frames, so a slow machine's shots may
  # go round too.
  deadline=$((SECONDS + 30)) n=0 seen=()
  while ((${#seen[@]} < 3)); do
    n=$((n + 1))
    shot "$out/gl-$n.png" "OpenGL"
    if picture_check "$out/gl-$n.png" "$out/frames" 0 359 "$out" >"$out/gl.result" 2>"$out/gl.err"; then
      frame=$(sed -nE 's/^frame ([0-9]+).*/\1/p' "$out/gl.result")
      [[ -n "$frame" ]] || fail "window_check named no frame: $(cat "$out/gl.result")"
      [[ " ${seen[*]} " == *" $frame "* ]] || seen+=("$frame")
    fi
    kill -0 "$window_pid" 2>/dev/null || fail "the program ended"
    ((SECONDS < deadline)) || { cat "$out/gl.err"; fail "the picture drawn by OpenGL showed only frames ${seen[*]}"; }
    sleep 0.2
  done
  xdotool key space
  xdotool key space
  wait_for_end 20
  [[ "$code" == 0 ]] || fail "the run ended with exit code $code, not 0"
  grep -qE '^kalvorin: .*handed to SDL, which scales' "$out/window.log" ||
    fail "the graphics processor's path did not run: $(cat "$out/window.log")"
  grep -qE '^kalvorin: .*opengl renderer' "$out/window.log" || fail "OpenGL did not draw: $(cat "$out/window.log")"
  echo "$case_name: frames ${seen[*]}, drawn by OpenGL"
  ;;

glenz_screenshot)
  mkdir -p "$out/shots"
  run_in=$out/shots launch --square-pixels --integer-scale --scale 3 --keys "0:Enter 20:Space"
  shown_frame glenz 360 719 20
  xdotool key alt+s
  for _ in $(seq 100); do grep -q "kalvorin: screenshot" "$out/window.log" && break; sleep 0.1; done
  grep -q "kalvorin: screenshot kalvorin-0001.png" "$out/window.log" ||
    fail "Alt+S wrote no screenshot: $(cat "$out/window.log")"
  "$check" frame "$out/shots/kalvorin-0001.png" "$out/frames" 360 719 "$out" >"$out/screenshot.result" ||
    fail "the screenshot in the glenz part is no glenz frame in its colours"
  stop "$window_pid"
  window_pid=
  echo "glenz_screenshot: $(cat "$out/screenshot.result")"
  ;;

scripted_frames)
  # 60 solid frames, 60 glenz frames, the end; the headless run with the
  # same script writes the frames the program must present.
  script="0:Enter 60:Space 120:Space"
  timeout 60 "$kalvorin" --headless --keys "$script" --dump-frames "$out/headless" ||
    fail "the headless run with --keys failed"
  # Nothing waits for the window: the script may play the run to its end
  # before a look at the display would find it.
  "$kalvorin" --keys "$script" --dump-frames "$out/window-frames" >"$out/window.log" 2>&1 &
  window_pid=$!
  wait_for_end 60
  [[ "$code" == 0 ]] || fail "the window run with --keys ended with exit code $code, not 0"
  frames=$(find "$out/window-frames" -name 'frame-*.png' | wc -l)
  [[ "$frames" == 120 ]] || fail "the window run with --keys presented $frames frames, not 120"
  diff -r -q "$out/window-frames" "$out/headless" || fail "the window presented other frames than the headless run"
  echo "scripted_frames: the headless run's 120 frames, exit code 0"
  ;;

held_title)
  # title_shown NAME: a screenshot that is the title screen (either phase of
  # the cursor) within 20 s.
  title_shown() {
    local deadline=$((SECONDS + 20)) n=0
    while :; do
      n=$((n + 1))
      shot "$out/$1-$n.png" "$1"
      "$check" title "$out/$1-$n.png" "$font" "$out" >/dev/null 2>"$out/$1.err" && return 0
      ((SECONDS < deadline)) || { cat "$out/$1.err"; fail "$1: not the title screen"; }
      sleep 0.1
    done
  }
  launch --square-pixels --integer-scale --scale 3
  title_shown title
  xdotool key Pause
  until_title 'paused' 10 "Pause at the title"
  # The cursor blinks (every 16 refreshes) while held: within a few seconds
  # two screenshots, each the title screen, differ.
  deadline=$((SECONDS + 10)) n=0 first=
  while :; do
    n=$((n + 1))
    shot "$out/held-$n.png" "held"
    if "$check" title "$out/held-$n.png" "$font" "$out" >/dev/null 2>&1; then
      [[ -z $first ]] && first=$out/held-$n.png
      cmp -s "$first" "$out/held-$n.png" || break
    fi
    ((SECONDS < deadline)) || fail "the cursor did not blink while held"
    sleep 0.1
  done
  xdotool key Return
  until_title '^Kalvorin$' 10 "the key after Pause"
  # The key that ended the hold reached nothing: the title waits on.
  sleep 0.5
  title_shown after-hold
  xdotool key Return
  shown_frame solid 0 359 20
  stop "$window_pid"
  window_pid=
  echo "held_title: the cursor blinks while held, the key that ends the hold goes nowhere"
  ;;

full_screen)
  geometry() {  # the window's WxH+X+Y as the X server has it
    xwininfo -id "$window_id" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
      /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }'
  }
  # shows STEP GEOMETRY PICTURE: within 10 s the X window has GEOMETRY (a
  # pattern) and a screenshot shows a solid frame at PICTURE (WxH+X+Y, the
  # 4:3 picture smoothed: within 3 levels on average) and black around it.
  shows() {
    local deadline=$((SECONDS + 10)) n=0 got
    while :; do
      n=$((n + 1))
      got=$(geometry)
      shot "$out/$1-$n.png" "$1"
      # shellcheck disable=SC2053  # the wanted geometry may be a pattern
      [[ $got == $2 ]] &&
        "$check" picture "$out/$1-$n.png" "$3" "$out/frames" 0 359 3 "$out" >"$out/$1.result" 2>"$out/$1.err" &&
        return 0
      kill -0 "$window_pid" 2>/dev/null || fail "$1: the program ended"
      ((SECONDS < deadline)) || { cat "$out/$1.err" 2>/dev/null; fail "$1: the window is $got, not $2, or not the picture at $3"; }
      sleep 0.2
    done
  }
  # The display is 1280x1024: in full screen the picture is 1280x960, 32
  # rows of black above and below; the window opens at 960x720 (3 x 320x240).
  launch --fullscreen --scale 3 --keys "0:Enter"
  shows "--fullscreen" "1280x1024+0+0" "1280x960+0+32"
  xdotool key alt+Return
  shows "Alt+Enter" "960x720+*" "960x720+0+0"
  xdotool key alt+Return
  shows "Alt+Enter again" "1280x1024+0+0" "1280x960+0+32"
  xdotool key space
  xdotool key space
  wait_for_end 20
  [[ "$code" == 0 ]] || fail "the run ended with exit code $code, not 0"
  echo "full_screen: the display covered, the window back, covered again; exit code 0"
  ;;

ends)
  # Each way: NAME|KEYS BEFORE|WHERE (title, solid, held)|HOW
  ways=(
    "closed at the title|title|close"
    "closed in the solid part|solid|close"
    "closed while held|held|close"
    "SIGINT at the title|title|INT"
    "SIGTERM in the glenz part|glenz|TERM"
    "SIGTERM while held|held|TERM"
    "Ctrl+Break in the solid part|solid|ctrl+Pause"
    "Ctrl+Break while held|held|ctrl+Pause"
  )
  for way in "${ways[@]}"; do
    IFS='|' read -r name where how <<<"$way"
    case $where in
      title) launch --square-pixels --integer-scale --scale 3 ;;
      solid | held) launch --square-pixels --integer-scale --scale 3 --keys "0:Enter" ;;
      glenz) launch --square-pixels --integer-scale --scale 3 --keys "0:Enter 5:Space" ;;
    esac
    case $where in
      title) until_title '^Kalvorin$' 10 "$name" ;;
      solid | held) shown_frame "$where" 0 359 20 ;;
      glenz) shown_frame glenz 360 719 20 ;;
    esac
    if [[ $where == held ]]; then
      xdotool key Pause
      until_title 'paused' 10 "$name"
    fi
    case $how in
      close) "$send_close" "$window_id" || fail "$name: cannot ask the window to close" ;;
      INT | TERM) kill -"$how" "$window_pid" ;;
      *) xdotool key "$how" ;;
    esac
    wait_for_end 20 "$name: the program did not end"
    [[ "$code" == 255 ]] || fail "$name: exit code $code, not 255"
    echo "$name: exit code 255"
  done
  ;;

*) fail "unknown case $case_name" ;;
esac
