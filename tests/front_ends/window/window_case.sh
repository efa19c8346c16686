#!/usr/bin/env bash
# The real window on a virtual X display, one behaviour a case:
#
#   pause_clock       the program's clock stands still while the Pause key
#                     holds the machine: the GIF recorded across a hold of
#                     seconds has no frame that lasts as long as the hold
#   opengl_smooth     drawn by OpenGL (Mesa's llvmpipe, on the processor):
#   opengl_whole      the picture moves, each screenshot one of the headless
#                     run's frames, later ones later frames; in the default
#                     4:3 picture (smoothed: the enlarged pass) and in whole
#                     factors (the texture straight to the window)
#   glenz_screenshot  Alt+S in the glenz part writes that part's frame in its
#                     own colours: pixel for pixel a headless glenz frame
#
#   window_case.sh CASE KALVORIN WINDOW_CHECK OUT_DIR
#
# A missing tool (make check installs them all) is a failure, not a skip.
set -uo pipefail
set -m  # background jobs get their own process group

case_name=$1 kalvorin=$(realpath "$2") check=$(realpath "$3") out=$4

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
  local deadline=$((SECONDS + $2))
  until window_title | grep -qE "$1"; do
    ((SECONDS < deadline)) || fail "$3: the window's title is '$(window_title)'"
    sleep 0.05
  done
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
  # The picture stands still while held: two screenshots a moment apart.
  shown_frame held-1 0 359 10
  first_held=$frame
  sleep 3
  shown_frame held-2 0 359 10
  [[ "$frame" == "$first_held" ]] || fail "the picture moved while held (frame $first_held, then $frame)"
  held_to=$EPOCHREALTIME
  xdotool key a  # ends the hold, and goes nowhere
  until_title '^Kalvorin$' 10 "the key after Pause"
  # The part goes on: a later frame is shown before the keys end the run.
  deadline=$((SECONDS + 20))
  while :; do
    shown_frame resumed 0 359 10
    ((frame > first_held)) && break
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
  # A smoothed picture is matched within a few levels, not pixel for pixel.
  picture_check() {
    local shot=$1
    shift
    if [[ ${how[0]} == picture ]]; then
      "$check" picture "$shot" "${how[1]}" "$1" "$2" "$3" "$tolerance" "$4"
    else
      "$check" frame "$shot" "$@"
    fi
  }
  # Shots until three have shown later and later frames of the solid part.
  deadline=$((SECONDS + 30)) n=0 seen=() last=-1
  while ((${#seen[@]} < 3)); do
    n=$((n + 1))
    shot "$out/gl-$n.png" "OpenGL"
    if picture_check "$out/gl-$n.png" "$out/frames" 0 359 "$out" >"$out/gl.result" 2>"$out/gl.err"; then
      frame=$(sed -nE 's/^frame ([0-9]+).*/\1/p' "$out/gl.result")
      [[ -n "$frame" ]] || fail "window_check named no frame: $(cat "$out/gl.result")"
      ((frame >= last)) || fail "the picture went back from frame $last to $frame"
      ((frame > last)) && seen+=("$frame")
      last=$frame
    elif ((n > 1)); then
      cat "$out/gl.err"
      fail "a screenshot drawn by OpenGL is no frame of the solid part"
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
  echo "$case_name: frames ${seen[*]} in turn, drawn by OpenGL"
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

*) fail "unknown case $case_name" ;;
esac
