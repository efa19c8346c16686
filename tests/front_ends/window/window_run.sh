#!/usr/bin/env bash
# The real window on a virtual X display: the title screen's pixels, one of
# the headless run's frames in each part, the keys that end the parts and
# the program (exit 0), and the ends by closing the window, SIGINT and
# SIGTERM (exit 255); the Pause key's hold. A key script that plays a run by
# itself, beside the user's keys; the window's start and minimum sizes;
# screenshots, and the system's reason when one cannot be written. And
# without any display: one line and exit code 1.
#
#   window_run.sh KALVORIN WINDOW_CHECK SEND_CLOSE FONT MP4_CHECK OUT_DIR
#
# A missing tool (make check installs them all) is a failure, not a skip.
set -uo pipefail
set -m  # background jobs get their own process group and keep SIGINT

kalvorin=$1 check=$2 send_close=$3 font=$4 mp4_check=$5 out=$6

# shellcheck source=xvfb_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
check_tools Xvfb xdotool import identify xprop
[[ -x "$mp4_check" ]] || { echo "FAIL: kalvorin_mp4_check is not built (it needs libav*: make check installs them)"; exit 1; }

rm -rf "$out"
mkdir -p "$out"

# --- No display: one line on standard error, exit code 1 --------------------------------------
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "$kalvorin" >"$out/no-display.out" 2>"$out/no-display.err"
code=$?
[[ "$code" == 1 ]] || fail "without a display the program ended with $code, not 1"
[[ $(wc -l <"$out/no-display.err") == 1 && ! -s "$out/no-display.out" ]] ||
  { cat "$out/no-display.err"; fail "without a display the program did not write exactly one line on standard error"; }
grep -q -- "--headless" "$out/no-display.err" || fail "the no-display message does not suggest --headless"
grep -q "DISPLAY" "$out/no-display.err" || fail "the no-display message does not name the cause"
echo "no display: $(cat "$out/no-display.err")"

# --- A display of our own ------------------------------------------------------------------
start_xvfb 1280x1024 || fail "Xvfb did not start"
echo "display $DISPLAY"

# --- The frames the headless run presents ------------------------------------------------------
timeout 300 "$kalvorin" --headless --dump-frames "$out/frames" || fail "the headless run failed"
[[ -f "$out/frames/frame-00719.png" ]] || fail "the headless run did not write frames 0-719"

# --- Helpers ----------------------------------------------------------------------------------------
# The window shows mode 13h pixel for pixel at 3x, the text screen at 1x.
start_window() {  # start_window [OPTION...]
  launch --square-pixels --integer-scale --scale 3 "$@"
}

launch() {  # launch [OPTION...]: in the folder $run_in (default: here)
  (cd "${run_in:-.}" && exec "$kalvorin" "$@") >"$out/window.log" 2>&1 &
  window_pid=$!
  await_window
}

match_frame() {  # match_frame NAME FIRST LAST SECONDS
  local name=$1 first=$2 last=$3 seconds=$4
  local deadline=$((SECONDS + seconds)) n=0
  while :; do
    n=$((n + 1))
    shot "$out/$name-$n.png"
    if "$check" frame "$out/$name-$n.png" "$out/frames" "$first" "$last" "$out" >"$out/$name.result" \
        2>"$out/$name.err"; then
      echo "$name: $(cat "$out/$name.result")"
      return 0
    fi
    kill -0 "$window_pid" 2>/dev/null || fail "the program ended during $name"
    ((SECONDS < deadline)) || { cat "$out/$name.err"; fail "$name: the window showed none of frames $first-$last"; }
    sleep 0.2
  done
}

await_title() {  # polls until the window shows the title screen (20 s at most)
  local deadline=$((SECONDS + 20)) n=0
  while :; do
    n=$((n + 1))
    shot "$out/title-$n.png"
    "$check" title "$out/title-$n.png" "$font" "$out" >"$out/title.result" 2>"$out/title.err" && return 0
    kill -0 "$window_pid" 2>/dev/null || fail "the program ended at the title"
    ((SECONDS < deadline)) || { cat "$out/title.err"; fail "the title screen is not the font's rendering of its lines"; }
    sleep 0.2
  done
}

# --- A whole run: title, solid part, glenz part, exit 0 ----------------------------------------------
start_window --dump-frames "$out/window-frames" --record "$out/window.gif" --stats
await_title
cat "$out/title.result"

xdotool key Return
match_frame solid 0 359 20
# Once the part runs, every screenshot is one of its frames.
for i in 1 2 3; do
  shot "$out/solid-again-$i.png"
  "$check" frame "$out/solid-again-$i.png" "$out/frames" 0 359 "$out" || fail "a later solid screenshot is no frame"
done

xdotool key space
match_frame glenz 360 719 20
shot "$out/glenz-again.png"
"$check" frame "$out/glenz-again.png" "$out/frames" 360 719 "$out" || fail "a later glenz screenshot is no frame"

xdotool key space
wait_for_end 20
[[ "$code" == 0 ]] || fail "the run ended with exit code $code, not 0"
echo "keys: the run ended with exit code 0"

# The window's frame dumps are the headless run's frames (the solid part
# showed more than two, as the screenshots above saw), and the recording is there.
for frame in frame-00000.png frame-00001.png; do
  cmp -s "$out/window-frames/$frame" "$out/frames/$frame" || fail "--dump-frames in the window: $frame differs"
done
[[ -s "$out/window.gif" ]] || fail "--record in the window wrote no GIF"
echo "--dump-frames and --record in the window: written"

# --stats: the pacing line names the frames presented (some, in both parts),
# the refreshes missed and the time between frames.
pacing=$(grep -E '^kalvorin: .* frames written, [0-9]+ presented, [0-9]+ refreshes missed; between frames [0-9.]+ ms median, [0-9.]+ ms 99th percentile' "$out/window.log") ||
  fail "--stats wrote no pacing line"
presented=$(sed -E 's/.* ([0-9]+) presented.*/\1/' <<<"$pacing")
((presented > 2)) || fail "--stats counted $presented frames presented"
grep -qE '^kalvorin: .* renderer' "$out/window.log" || fail "--stats does not name the renderer"
# Xvfb has no graphics processor: the window scales the picture itself.
grep -qE '^kalvorin: .*scaled by the window itself \(software path\).* software renderer' "$out/window.log" ||
  fail "--stats does not say that the software path ran"
echo "--stats: $pacing"

# --- Pause: the machine held until the next key, which goes nowhere ------------------------------------
# differing A.png B.png: the number of pixels that differ.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | sed -E 's/^([0-9]+).*/\1/'; }
paused_title() { timeout 10 xdotool getwindowname "$window_id" | grep -q paused; }
running_title() { ! paused_title; }
# shot_differs FIRST.png NEXT.png: takes NEXT.png, which differs from FIRST.png.
shot_differs() { shot "$2" && [[ $(differing "$1" "$2") != 0 ]]; }
# steady_shot NAME: takes NAME-N.png until two in a row are the same (the
# screen drawn as it stands); it is then in $steady.
steady_shot() {
  local i=1 deadline=$((SECONDS + 10))
  shot "$out/$1-1.png"
  while :; do
    i=$((i + 1))
    sleep 0.2
    shot "$out/$1-$i.png"
    [[ $(differing "$out/$1-$((i - 1)).png" "$out/$1-$i.png") == 0 ]] && break
    ((SECONDS < deadline)) || fail "$1: the screen did not stand still"
  done
  steady=$out/$1-$i.png
}

start_window
await_title
# At the title the cursor still blinks while held, and the key that ends the
# hold does not end the title.
xdotool key Pause
await 10 "the window's title says paused" paused_title
shot "$out/paused-title-1.png"
n=1
await 5 "the text cursor blinks while held" eval 'n=$((n + 1)); shot_differs "$out/paused-title-1.png" "$out/paused-title-$n.png"'
xdotool key Return
await 10 "the window's title no longer says paused after a key" running_title
# Had the key reached the program, the title would have ended before the
# program took the next hold (the keys are taken in order).
xdotool key Pause
await 10 "the window's title says paused again" paused_title
steady_shot paused-title-after
"$check" title "$steady" "$font" "$out" >/dev/null 2>&1 ||
  fail "the key that ended the hold at the title reached the program"
xdotool key space
await 10 "the window's title no longer says paused after a key" running_title
echo "pause at the title: the cursor blinks, the key that ends the hold goes nowhere"

xdotool key Return
match_frame pause-solid 0 359 20
xdotool key Pause
await 10 "the window's title says paused in the solid part" paused_title
# Once the held picture is drawn, it stays.
steady_shot paused
held=$steady
sleep 0.5
shot "$out/paused-later.png"
[[ $(differing "$held" "$out/paused-later.png") == 0 ]] || fail "the picture moved while held"
"$check" frame "$held" "$out/frames" 0 359 "$out" >/dev/null || fail "the held picture is no solid frame"
# The next key resumes the part without ending it.
xdotool key space
await 10 "the window's title no longer says paused in the solid part" running_title
n=0
await 10 "the picture moves after the hold" eval 'n=$((n + 1)); shot_differs "$held" "$out/resumed-$n.png"'
"$check" frame "$out/resumed-$n.png" "$out/frames" 0 359 "$out" >/dev/null ||
  fail "the key that ended the hold ended the solid part"
# A key after that ends the part.
xdotool key space
match_frame pause-glenz 360 719 20
echo "pause in the solid part: the picture stands still, the next key resumes it, the one after ends the part"

# Ctrl+Break while held ends the program.
xdotool key Pause
await 10 "the window's title says paused in the glenz part" paused_title
xdotool key ctrl+Pause
wait_for_end 10
[[ "$code" == 255 ]] || fail "Ctrl+Break while held ended the program with $code, not 255"
echo "Ctrl+Break while held: exit code 255"

# Closing the window while held ends the program too.
start_window
await_title
xdotool key Pause
await 10 "the window's title says paused at the title" paused_title
"$send_close" "$window_id" || fail "cannot ask the window to close"
wait_for_end 10
[[ "$code" == 255 ]] || fail "closing the window while held ended the program with $code, not 255"
echo "close while held: exit code 255"

# And so does a signal.
start_window
xdotool key Return
match_frame held-signal 0 359 20
xdotool key Pause
await 10 "the window's title says paused in the solid part" paused_title
kill -TERM "$window_pid"
wait_for_end 10
[[ "$code" == 255 ]] || fail "SIGTERM while held ended the program with $code, not 255"
echo "SIGTERM while held: exit code 255"

# --- Closing the window at the title ------------------------------------------------------------
start_window
await_title
"$send_close" "$window_id" || fail "cannot ask the window to close"
wait_for_end 10
[[ "$code" == 255 ]] || fail "closing the window ended the program with $code, not 255"
echo "close at the title: exit code 255"

# --- Closing the window during the solid part ---------------------------------------------------
start_window
xdotool key Return
match_frame closing 0 359 20
"$send_close" "$window_id" || fail "cannot ask the window to close"
wait_for_end 10
[[ "$code" == 255 ]] || fail "closing the window during the solid part ended the program with $code, not 255"
echo "close during the solid part: exit code 255"

# --- SIGINT at the title, SIGTERM during the glenz part ---------------------------------------------
start_window
await_title
kill -INT "$window_pid"
wait_for_end 10
[[ "$code" == 255 ]] || fail "SIGINT ended the program with $code, not 255"
echo "SIGINT at the title: exit code 255"

start_window
xdotool key Return
match_frame terminating 0 359 20
xdotool key space
match_frame terminated 360 719 20
kill -TERM "$window_pid"
wait_for_end 10
[[ "$code" == 255 ]] || fail "SIGTERM ended the program with $code, not 255"
echo "SIGTERM during the glenz part: exit code 255"

# --- A key script plays the run by itself -------------------------------------------------------
# 60 solid frames, 60 glenz frames, the end: the frames the headless run
# presents with the same script.
script="0:Enter 60:Space 120:Space"
timeout 60 "$kalvorin" --headless --keys "$script" --dump-frames "$out/scripted-headless" \
  --record "$out/scripted-headless.mp4" --lossless || fail "the headless run with --keys failed"
start_window --keys "$script" --dump-frames "$out/scripted-frames" --record "$out/scripted-window.mp4" --lossless
wait_for_end 30
[[ "$code" == 0 ]] || fail "the window run with --keys ended with exit code $code, not 0"
frames=$(find "$out/scripted-frames" -name 'frame-*.png' | wc -l)
[[ "$frames" == 120 ]] || fail "the window run with --keys presented $frames frames, not 120"
diff -r -q "$out/scripted-frames" "$out/scripted-headless" >/dev/null ||
  fail "the window run with --keys presented other frames than the headless run"
# The recording is encoded off the window's thread, each frame stamped with
# the refresh it was written in, counted from the first frame's. On the real
# clock, a host late by more than a refresh (a loaded machine) has the
# emulated clock jump ahead, and a frame lasts a refresh or two more than in
# the headless run: the frames are the same, their stamps (and so the file)
# not. So: the same pictures, encoded the same (the lossless copy's samples
# do not depend on how long each lasts), in the same order; stamps of whole
# refreshes from 0 that only go up; the same file where every stamp is the
# headless run's.
samples() {  # samples FILE.mp4: "TIME CRC-32" of each sample, in order
  "$mp4_check" info "$1" | sed -n '/"packets": \[/,/^  \]/p' |
    sed -nE 's/.*"pts": ([0-9]+),.*"crc": ([0-9]+).*/\1 \2/p'
}
headless_samples=$(samples "$out/scripted-headless.mp4") || fail "cannot read the headless run's MP4"
window_samples=$(samples "$out/scripted-window.mp4") || fail "cannot read the window's MP4"
[[ $(wc -l <<<"$window_samples") == 120 ]] ||
  fail "the window's MP4 holds $(wc -l <<<"$window_samples") samples, not 120"
[[ $(cut -d' ' -f2 <<<"$window_samples") == $(cut -d' ' -f2 <<<"$headless_samples") ]] ||
  fail "the window's MP4 holds other pictures than the headless run's, or in another order"
refresh_units=1796  # a refresh in the MP4's timescale (125,875 a second)
awk -v unit=$refresh_units 'NR == 1 && $1 != 0 { exit 1 } $1 % unit != 0 || (NR > 1 && $1 <= last) { exit 1 }
  { last = $1 }' <<<"$window_samples" ||
  fail "the window's MP4 stamps are not whole refreshes from 0 that go up: $(cut -d' ' -f1 <<<"$window_samples" | tr '\n' ' ')"
later=$(awk -v unit=$refresh_units 'NR > 1 && $1 - last != unit { n++ } { last = $1 } END { print n + 0 }' \
  <<<"$window_samples")
if [[ $(cut -d' ' -f1 <<<"$window_samples") == $(cut -d' ' -f1 <<<"$headless_samples") ]]; then
  cmp -s "$out/scripted-window.mp4" "$out/scripted-headless.mp4" ||
    fail "the window's MP4 recording differs from the headless run's, with the same frames at the same refreshes"
fi
echo "--keys in the window: the headless run's 120 frames and MP4 pictures ($later stamped more than a refresh after the one before), exit code 0"

# Paced by the host's refresh (--vsync), the emulated clock moves a refresh
# at a time whatever the load: the share copy is the headless run's, byte for byte.
timeout 60 "$kalvorin" --headless --keys "$script" --record "$out/scripted-headless-share.mp4" ||
  fail "the headless run with --keys failed"
start_window --vsync --keys "$script" --record "$out/scripted-vsync.mp4"
wait_for_end 30
[[ "$code" == 0 ]] || fail "the window run with --vsync --keys ended with exit code $code, not 0"
cmp -s "$out/scripted-vsync.mp4" "$out/scripted-headless-share.mp4" ||
  fail "the window's MP4 recording (--vsync) differs from the headless run's"
echo "--vsync --keys in the window: the headless run's MP4"

# The script's Enter ends the title; the user's keys end the parts.
start_window --keys "0:Enter"
match_frame scripted-solid 0 359 20
xdotool key space
match_frame user-glenz 360 719 20
xdotool key space
wait_for_end 20
[[ "$code" == 0 ]] || fail "the user's keys beside --keys ended the run with $code, not 0"
echo "--keys beside the user's keys: exit code 0"

# --- The window's sizes ------------------------------------------------------------------------
# --scale 16 on a 1280x1024 screen: the largest whole 320x240 that fits.
run_in=/ launch --scale 16
geometry=$(xdotool getwindowgeometry "$window_id" | sed -n 's/.*Geometry: //p')
[[ "$geometry" == 1280x960 ]] || fail "--scale 16 on a 1280x1024 screen opened a window of $geometry, not 1280x960"
hints=$(xprop -id "$window_id" WM_NORMAL_HINTS) || fail "cannot read the window's size hints"
grep -q "minimum size: 320 by 240" <<<"$hints" || { echo "$hints"; fail "the window's minimum size is not 320x240"; }
stop "$window_pid"; window_pid=
echo "sizes: --scale 16 opens $geometry, at least 320x240"

# --- Screenshots ----------------------------------------------------------------------------------
# Alt+S at the title: kalvorin-0001.png, the 720x400 text screen, in the
# current folder; in a folder nobody may write, the system's reason.
# Meanwhile --dump-text - gives the title on standard output as soon as it
# waits, as the headless run writes it.
timeout 60 "$kalvorin" --headless --dump-text "$out/headless-title.txt" || fail "the headless title run failed"
mkdir -p "$out/shots"
run_in=$out/shots start_window --dump-text -
await 20 "--dump-text - in the window writes 25 lines" eval '(($(wc -l <"$out/window.log") >= 25))'
head -n 25 "$out/window.log" | cmp -s - "$out/headless-title.txt" ||
  fail "--dump-text - in the window did not write the title screen while it waits"
xdotool key alt+s
await 10 "the window says it took a screenshot" grep -q "screenshot" "$out/window.log"
[[ $(identify -format '%wx%h' "$out/shots/kalvorin-0001.png" 2>/dev/null) == 720x400 ]] ||
  fail "Alt+S wrote no 720x400 kalvorin-0001.png"
# The next free number, and the page's encoding: an 8-bit indexed PNG (the
# IHDR's bit depth and colour type, bytes 24 and 25).
xdotool key alt+s
await 10 "the window says it took a second screenshot" grep -q "screenshot kalvorin-0002.png" "$out/window.log"
for shot in kalvorin-0001.png kalvorin-0002.png; do
  [[ $(od -An -tu1 -j24 -N2 "$out/shots/$shot" | tr -s ' ') == " 8 3" ]] || fail "$shot is no 8-bit indexed PNG"
done
echo "--dump-text - in the window: the title at once; Alt+S: kalvorin-0001.png, then kalvorin-0002.png, indexed"
stop "$window_pid"; window_pid=
run_in=/sys start_window
xdotool key alt+s
await 10 "the window says it cannot write the screenshot" grep -q "kalvorin: cannot write" "$out/window.log"
grep -qE "^kalvorin: cannot write 'kalvorin-0001.png': (Permission denied|Operation not permitted|Read-only file system)$" \
  "$out/window.log" || fail "a screenshot in /sys did not give the system's reason"
kill -0 "$window_pid" 2>/dev/null || fail "a screenshot that could not be written ended the program"
echo "screenshots: $(grep -m1 'cannot write' "$out/window.log")"
stop "$window_pid"; window_pid=

echo "window test passed"
