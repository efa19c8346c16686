#!/usr/bin/env bash
# The study mode in the real window on a virtual X display, one case a run:
#
#   frames     the view with no overlay at --frame N is the headless run's
#              frame N enlarged, for frames of both parts and two other key
#              scripts, drawn by OpenGL too, and at the window's size when it
#              is resized
#   timeline   the timeline's keys (one back and forth, ten, the parts, the
#              title and the end, Right held) land on the frames they name
#              (the title's status line), and the picture is that frame
#   slow       at 1/4x every frame played is shown for 4 refreshes (--stats)
#   clipboard  C puts the view's text on the clipboard and shows it until the
#              next command
#   keys       the start's --pixel and --step, and the keys of the overlays,
#              the replay, the pixel, the corner, the list and the speeds, as
#              X types them, reach their commands (the copied text, the status)
#   pointer    the pixel overlay studies the pixel under the pointer; a click
#              pins it (moves and leaving keep it), a second click unpins it
#   curves     in a window of 1920x720, a click on the curves moves to the
#              frame there
#   experiments  --experiment, E and W: the view says as many pixels differ as
#              the headless view of that frame and experiment, and its picture
#              is that view's (or with W the program's frame instead)
#   outputs    the study's run writes the headless run's bytes; an output that
#              cannot be written, a frame the run does not have and a missing
#              display end it before any window shows
#   leave      closing the window, SIGINT and SIGTERM leave at once, exit code 0
#   lesson     --lesson --chapter N shows headless --lesson's view of it, the
#              title names the chapter; Tab sets the next chapter up, a study
#              key still works there, Shift+Tab sets the one before up again
#
#   study_run.sh CASE KALVORIN STUDY_CHECK SEND_CLOSE OUT_DIR
#
# A missing tool (make check installs them all) is a failure, not a skip.
set -uo pipefail
set -m  # background jobs get their own process group and keep SIGINT

case_name=$1 kalvorin=$2 check=$3 send_close=$4 out=$5

# shellcheck source=xvfb_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
check_tools Xvfb xdotool import identify compare convert xclip

rm -rf "$out"
mkdir -p "$out"

# (The curves' case wider, for a window wide enough for them.)
screen=1280x1024
[[ $case_name == curves ]] && screen=2000x1024
start_xvfb "$screen" || fail "Xvfb did not start"
# The pointer starts in the middle of the screen, where the window opens: a
# pointer the window finds there has not moved, and studies no pixel.

# The window at 960x720 (the base 320x240 three times): the view's picture
# fills it. The status line goes along the view's foot, which the
# picture checks leave out.
foot=48
launch() {  # launch [OPTION...]
  "$kalvorin" --study --scale 3 "$@" >"$out/window.log" 2>&1 &
  window_pid=$!
  await_window
}

title() { timeout 10 xdotool getwindowname "$window_id"; }

# past_hint: the first command takes away the view's first-open hint ("press
# ? for the keys"): W twice, which with no experiment shows nothing else, and
# with one shows what it showed, so that the view is the one to compare.
past_hint() { xdotool key w w; }

# expect_status PATTERN: the title's status line matches PATTERN (an extended
# regular expression) within 10 s.
expect_status() {
  await 10 "the title says /$1/" eval "title | grep -qE $(printf %q "$1")"
}

# leave [HOW]: Esc (or HOW: close, INT, TERM) ends the study at once with exit code 0.
leave() {
  local how=${1:-Esc}
  case $how in
    Esc) xdotool key Escape ;;
    close) "$send_close" "$window_id" || fail "cannot ask the window to close" ;;
    *) kill -"$how" "$window_pid" ;;
  esac
  wait_for_end 10 "$how did not end the study within 10 s"
  ((code == 0)) || fail "$how ended the study with exit code $code, not 0"
}

# dump KEYS DIR: the headless run's frames for the key script KEYS.
dump() {
  timeout 60 "$kalvorin" --headless --keys "$1" --dump-frames "$2" || fail "the headless run of '$1' failed"
}

frame_file() { printf '%s/frame-%05d.png' "$1" "$2"; }

# expect_view NAME DIR N: the window shows frame N of DIR, as the study's
# view with no overlay, within 10 s.
expect_view() {
  local deadline=$((SECONDS + 10))
  until shot "$out/$1.png"; "$check" view "$out/$1.png" "$(frame_file "$2" "$3")" "$foot" "$out" >"$out/$1.result"; do
    ((SECONDS < deadline)) || fail "$1: the view is not frame $3 enlarged"
    sleep 0.2
  done
  echo "$1: $(cat "$out/$1.result")"
}

# differing A.png B.png: the number of pixels that differ.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | sed -E 's/^([0-9]+).*/\1/'; }

# steady_shot FILE: a screenshot once two in a row are the same (the view
# drawn as it stands), within 10 s.
steady_shot() {
  local deadline=$((SECONDS + 10))
  shot "$1"
  while :; do
    sleep 0.2
    shot "$1.next"
    [[ $(differing "$1" "$1.next") == 0 ]] && break
    mv "$1.next" "$1"
    ((SECONDS < deadline)) || fail "the view did not stand still"
  done
  rm -f "$1.next"
}

# await_shot FILE SAME|DIFFERENT BEFORE WHY: screenshots until one is the same
# as BEFORE (or differs from it), within 10 s; a failure says WHY.
await_shot() {
  local deadline=$((SECONDS + 10))
  while :; do
    shot "$1"
    if [[ $2 == SAME ]]; then [[ $(differing "$3" "$1") == 0 ]] && return 0
    else [[ $(differing "$3" "$1") != 0 ]] && return 0; fi
    ((SECONDS < deadline)) || fail "$4"
    sleep 0.2
  done
}

# copy KEY...: types the keys, the last of which copies, and waits (10 s at
# most) until the clipboard holds what the window copied, in $text. Meanwhile
# xclip holds a text of its own there, which the window's copy replaces.
copy() {
  local mark="nothing copied yet"
  # xclip serves its text from a process of its own, which may take the
  # clipboard a moment after it returns: the keys only once it has.
  printf '%s' "$mark" | xclip -i -selection clipboard
  await 10 "xclip takes the clipboard" eval '[[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == "$mark" ]]'
  xdotool key "$@"
  await 10 "after $*, the clipboard holds what the window copied" \
    eval 'text=$(timeout 5 xclip -o -selection clipboard 2>/dev/null) && [[ -n $text && $text != "$mark" ]]' 
}

# above_foot FILE: the view without the rows of its foot, where the window
# writes its status line.
above_foot() { convert "$1" -crop "960x$((720 - foot))+0+0" +repage "$1.top.png"; }
# expect_picture NAME: the window shows the headless view NAME (10 s at most).
expect_picture() {
  local picture=$1
  above_foot "$out/$picture.png"
  await 10 "the window's view is the headless view $picture (see $out/window-$picture.png)" \
    eval 'shot "$out/window-$picture.png" && above_foot "$out/window-$picture.png" &&
      [[ $(differing "$out/window-$picture.png.top.png" "$out/$picture.png.top.png") == 0 ]]'
}

default_keys='0:Enter 360:Space 720:Space'

case $case_name in
frames)
  # Frames of both parts of the default run, and of two other scripts.
  dump "$default_keys" "$out/default"
  for n in 0 200 359 360 719; do
    launch --frame "$n"
    past_hint
    expect_status "frame $n of 0-719"
    expect_view "default-$n" "$out/default" "$n"
    leave
  done
  # Where a graphics processor draws (here OpenGL on the processor, asked for):
  # the same view.
  SDL_RENDER_DRIVER=opengl launch --frame 360 --stats
  past_hint
  expect_status "frame 360 of 0-719"
  expect_view "opengl-360" "$out/default" 360
  leave
  grep -q "opengl renderer" "$out/window.log" || fail "the view was not drawn by OpenGL: $(cat "$out/window.log")"
  # Resized, the view is drawn again at the window's new size, letter-boxed.
  launch --frame 200
  past_hint
  expect_status "frame 200 of 0-719"
  for size in 800x500 500x700 1000x750; do
    xdotool windowsize "$window_id" "${size%x*}" "${size#*x}"
    deadline=$((SECONDS + 5))
    until shot "$out/resized.png"; [[ $(identify -format '%wx%h' "$out/resized.png") == "$size" ]]; do
      ((SECONDS < deadline)) || fail "the window did not become $size"
      sleep 0.1
    done
    expect_view "resized-$size" "$out/default" 200
  done
  leave
  while IFS='|' read -r keys frames; do
    dir="$out/script-${frames%% *}"
    dump "$keys" "$dir"
    last=$(($(find "$dir" -name 'frame-*.png' | wc -l) - 1))
    for n in $frames; do
      launch --keys "$keys" --frame "$n"
      past_hint
      expect_status "frame $n of 0-$last"
      expect_view "script-$n" "$dir" "$n"
      leave
    done
  done <<'EOF'
0:Enter 100:Space 150:Space|99 100 149
0:Enter 40:Space 300:Space|39 41 299
EOF
  ;;

timeline)
  dump "$default_keys" "$out/default"
  launch --frame 0
  expect_status "solid  frame 0 of 0-719  1x paused"
  # Each key, and the frame it lands on.
  while read -r key want; do
    xdotool key "$key"
    if [[ $want == title ]]; then
      expect_status "^Kalvorin study: title  frames 0-719"
    else
      expect_status "frame $want of 0-719"
    fi
    echo "$key: $want"
    [[ $want == 12 || $want == 360 || $want == 719 || $want == 1 ]] && expect_view "key-$key-$want" "$out/default" "$want"
  done <<'EOF'
Right 1
Right 2
Right 3
Left 2
Up 12
Up 22
Down 12
Next 360
Next 719
Prior 360
Prior 0
End 719
Home title
Left title
Right 0
Right 1
EOF
  # Right held repeats: the frame moves on by more than one (held until it
  # has, 10 s at most), and stops where the last repeat left it.
  frame_now() { title | sed -nE 's/.*frame ([0-9]+) of.*/\1/p'; }
  xdotool keydown Right
  deadline=$((SECONDS + 10))
  until held=$(frame_now); [[ -n "$held" ]] && ((held > 5)); do
    ((SECONDS < deadline)) || { xdotool keyup Right; fail "Right held for 10 s reached frame '$held' from 1"; }
    sleep 0.1
  done
  xdotool keyup Right
  deadline=$((SECONDS + 10))
  until held=$(frame_now); sleep 0.5; [[ $(frame_now) == "$held" ]]; do
    ((SECONDS < deadline)) || fail "after Right was let go the frame went on moving"
  done
  expect_view "held-$held" "$out/default" "$held"
  echo "Right held: frame 1 to $held"
  leave
  ;;

slow)
  # Frames 680-719 at 1/4x: each frame one refresh long is shown for 4.
  launch --frame 680 --stats
  xdotool key minus minus
  expect_status "frame 680 of 0-719  1/4x paused"
  xdotool key space
  expect_status "frame 719 of 0-719  1/4x paused"
  leave
  line=$(grep -E '^kalvorin: study: [0-9]+ refreshes ticked while playing' "$out/window.log") ||
    fail "--stats wrote no line of the refreshes played"
  echo "$line"
  missed=$(sed -E 's/.* ([0-9]+) missed;.*/\1/' <<<"$line")
  # How many frames were shown for 4 refreshes, and for other lengths.
  read -r four others < <(awk -F'; ' '{
    for (i = 1; i <= NF; ++i) {
      if (match($i, /^each frame shown for [0-9]+ refreshes: [0-9]+ frames$/)) {
        split($i, w, " "); length_ = w[5]; count = w[7]
      } else if (match($i, /^[0-9]+: [0-9]+$/)) {
        split($i, w, ": "); length_ = w[1]; count = w[2]
      } else continue
      if (length_ == 4) four += count; else others += count
    }
    print four + 0, others + 0 }' <<<"$line")
  # Frames played to their end: 680-718 (719 ends the play). A refresh
  # missed under load lengthens one frame and shortens the next.
  ((four + others == 39)) || fail "$((four + others)) frames were played to their end, not 39 (680-718)"
  ((others <= 2 * missed)) || fail "$others frames were not shown for 4 refreshes, with $missed refreshes missed"
  echo "1/4x: $four frames shown for 4 refreshes, $others otherwise, $missed refreshes missed"
  ;;

clipboard)
  launch --frame 100 --overlay faces
  past_hint
  expect_status "frame 100 of 0-719"
  steady_shot "$out/before.png"
  copy c
  copied=$text
  printf '%s\n' "$copied" >"$out/copied.txt"
  grep -q "100" <<<"$copied" || fail "the copied text does not name frame 100: $copied"
  grep -qi "face" <<<"$copied" || fail "the copied text has no line of the faces overlay: $copied"
  # The text shows in the window until the next command.
  await_shot "$out/copied.png" DIFFERENT "$out/before.png" "the window does not show what was copied"
  xdotool key f f
  await_shot "$out/after.png" SAME "$out/before.png" "the copied text still shows after the next commands"
  # Another frame, another text.
  copy Right c
  expect_status "frame 101 of 0-719"
  again=$text
  [[ "$again" != "$copied" ]] || fail "frame 101's text is frame 100's"
  echo "clipboard: $(wc -l <<<"$copied") lines copied at frame 100, another text at 101"
  leave
  ;;

keys)
  launch --frame 100 --pixel 10,20 --step 3
  expect_status "frame 100 of 0-719  1x paused"
  # Each line: the keys typed, then what the copied text holds (or, with a
  # leading !, does not hold).
  while IFS='|' read -r keys want; do
    # shellcheck disable=SC2086 # the keys are words
    copy $keys c
    if [[ $want == !* ]]; then
      grep -qF -- "${want#!}" <<<"$text" && fail "after $keys the text still holds '${want#!}': $text"
    else
      grep -qF -- "$want" <<<"$text" || fail "after $keys the text does not hold '$want': $text"
    fi
    echo "$keys: $want"
  done <<'EOF'
shift|pixel 10,20
bracketright|replay step 4 of
bracketleft bracketleft|replay step 2 of
x|!pixel 10,20
shift+Right|pixel 11,20
shift+Down shift+Down|pixel 11,22
shift+Left shift+Up|pixel 10,21
r|!replay step
f|faces:
f|!faces:
v|corners:
p|DAC colours
t|turn: n =
shift+g|coverage: how many faces lie over each pixel
g|!coverage:
n 3|corner 3
s|side: from above
s|!side: from above
KP_5|corner 5
question|play / pause
question|!play / pause
EOF
  # The speeds, in the status line.
  while read -r key want; do
    xdotool key "$key"
    expect_status "frame 100 of 0-719  $want paused"
    echo "$key: $want"
  done <<'EOF'
plus 2x
KP_Add 4x
minus 2x
KP_Subtract 1x
minus 1/2x
EOF
  # U shows the curves; J and K, Shift+J and Shift+K move to the frames their
  # text names as the next and the one before (a face flips, the order changes).
  copy u c
  grep -qF "curves: frames 0-719" <<<"$text" || fail "after u the text has no curves: $text"
  while read -r key section which; do
    want=$(awk -v s="$section" -v w="$which" 'index($0, s) { found = 1; next }
      found && $1 == w { sub(":", "", $2); print $2; exit }' <<<"$text")
    [[ $want =~ ^[0-9]+$ ]] || fail "the curves' text names no $which frame after '$section': $text"
    copy "$key" c
    grep -q "^frame $want: " <<<"$text" || fail "after $key the view is not at frame $want: $text"
    echo "$key: frame $want"
  done <<'EOF'
j Shift+J: next
shift+j Shift+J: before
k Shift+K: next
shift+k Shift+K: before
EOF
  leave
  ;;

pointer)
  dump "$default_keys" "$out/default"
  # With --integer-scale the picture is the window's whole 960x720 (three
  # times 320x240), whatever the panels, which may else make it smaller to
  # lie beside it.
  launch --frame 100 --overlay pixel --integer-scale
  expect_status "frame 100 of 0-719"
  # The window sees the pointer first (that is no move), then each move
  # (the copy after each says the window has taken it: X keeps the order).
  xdotool mousemove --window "$window_id" 480 200
  copy c
  # Window point x,y is frame pixel floor(x * 320 / 960), floor(y * 200 / 720).
  while read -r x y px py; do
    xdotool mousemove --window "$window_id" "$x" "$y"
    copy c
    grep -q "pixel $px,$py" <<<"$text" || fail "with the pointer at $x,$y the view does not study pixel $px,$py: $text"
    rgb=$("$check" rgb "$(frame_file "$out/default" 100)" "$px" "$py") || fail "cannot read frame 100"
    grep -q "8-bit $rgb" <<<"$text" || fail "pixel $px,$py is $rgb in frame 100, the view says: $text"
    echo "pointer $x,$y: pixel $px,$py, colour $rgb"
  done <<'EOF'
300 450 100 125
601 217 200 60
959 719 319 199
5 3 1 0
EOF
  # A click pins the pixel under it: the pointer moving over the picture and
  # leaving the window leave it there; a second click unpins it, at the
  # pixel under it, and the pixel follows the pointer again.
  xdotool mousemove --window "$window_id" 300 450 click 1
  copy c
  grep -q "pixel 100,125 (the cross; pinned)" <<<"$text" || fail "a click at 300,450 did not pin pixel 100,125: $text"
  xdotool mousemove --window "$window_id" 601 217
  xdotool mousemove --window "$window_id" 5 3
  xdotool mousemove 0 0  # off the window, which lies in the middle of the screen
  copy c
  grep -q "pixel 100,125 (the cross; pinned)" <<<"$text" || fail "the pointer moved the pinned pixel: $text"
  echo "a click at 300,450 pinned pixel 100,125; moves and leaving the window kept it"
  xdotool mousemove --window "$window_id" 601 217 click 1
  copy c
  grep -q "pixel 200,60 (the cross)$" <<<"$text" || fail "a second click at 601,217 did not unpin at 200,60: $text"
  xdotool mousemove --window "$window_id" 5 3
  copy c
  grep -q "pixel 1,0 (the cross)$" <<<"$text" || fail "unpinned, the pixel does not follow the pointer: $text"
  echo "a second click at 601,217 unpinned it there; the pixel follows the pointer again"
  leave
  ;;

curves)
  # A click on the curves: at the column where the headless view of frame 300
  # marks its frame, the window at frame 100 moves to frame 300 (or beside it,
  # where two frames share a column). In a window of 1920x720, beside whose
  # picture the curves find room (a 4:3 window's picture leaves too little).
  timeout 60 "$kalvorin" --headless --study --frame 300 --overlay curves --view-size 1920x720 --view "$out/300.png" ||
    fail "the headless view of frame 300 failed"
  read -r mx my < <("$check" marker "$out/300.png") || fail "the headless view of frame 300 marks no frame"
  launch --frame 100 --overlay curves
  expect_status "frame 100 of 0-719"
  xdotool windowsize "$window_id" 1920 720
  await 10 "the window is 1920x720" eval 'xdotool getwindowgeometry "$window_id" | grep -q "Geometry: 1920x720"'
  xdotool mousemove --window "$window_id" "$mx" "$my" click 1
  await 10 "the click on the curves at $mx,$my moves to frame 300" \
    eval 'title | grep -qE "frame (299|300|301) of 0-719"'
  echo "click on the curves at $mx,$my: $(title)"
  leave
  ;;

experiments)
  # headless_view N LIST NAME: the headless view of frame N with the
  # experiments LIST, at the window's 960x720, as NAME.png and NAME.txt.
  headless_view() {
    timeout 60 "$kalvorin" --headless --study --frame "$1" --experiment "$2" --view-size 960x720 \
      --view "$out/$3.png" --view-text "$out/$3.txt" || fail "the headless view of frame $1 with $2 failed"
  }
  # differ_line NAME: the view's "N pixels differ" line in NAME.txt.
  differ_line() { grep -E '^[0-9,]+ pixels differ$' "$out/$1.txt" || fail "$1.txt says no pixels differ: $(cat "$out/$1.txt")"; }
  headless_view 100 no-sort 100-no-sort
  headless_view 100 no-cull 100-no-cull
  headless_view 100 nearest-first 100-nearest-first
  headless_view 100 no-sort,no-cull 100-neither
  headless_view 719 glenz-fill 719-glenz-fill
  [[ $(differ_line 100-neither) != "0 pixels differ" ]] || fail "frame 100 without the sort and the cull is the program's"

  # The picture is looked at before each copy: the copied text shows over
  # the view until the next key.
  launch --frame 100 --experiment no-sort
  past_hint
  expect_status "frame 100 of 0-719"
  expect_picture 100-no-sort
  copy c
  grep -qxF "experiment no-sort: the changed frame, the changes marked" <<<"$text" ||
    fail "--experiment no-sort: the view does not say it: $text"
  grep -qxF "$(differ_line 100-no-sort)" <<<"$text" || fail "--experiment no-sort: not $(differ_line 100-no-sort): $text"
  echo "--experiment no-sort: $(differ_line 100-no-sort), the headless view's picture"
  # Each E: the next experiment of the solid part, as the key list names them.
  for name in no-cull nearest-first neither; do
    list=$name
    [[ $name == neither ]] && list=no-sort,no-cull
    xdotool key e
    [[ $name == neither ]] && expect_picture 100-neither
    copy c
    grep -qxF "experiment $list: the changed frame, the changes marked" <<<"$text" ||
      fail "E: the view does not say experiment $list: $text"
    grep -qxF "$(differ_line "100-$name")" <<<"$text" || fail "E to $list: not $(differ_line "100-$name"): $text"
    echo "E: $list, $(differ_line "100-$name")"
  done
  echo "E to no-sort,no-cull: the headless view's picture"
  # W: the program's own frame, the same pixels differing; W again: back.
  xdotool key w
  await_shot "$out/program.png" DIFFERENT "$out/window-100-neither.png" "W: the picture did not change"
  copy c
  grep -qxF "experiment no-sort,no-cull: the program's frame shown, the changes marked" <<<"$text" ||
    fail "W: the view does not say the program's frame shows: $text"
  grep -qxF "$(differ_line 100-neither)" <<<"$text" || fail "W: not $(differ_line 100-neither): $text"
  xdotool key w
  expect_picture 100-neither
  copy c
  grep -qxF "experiment no-sort,no-cull: the changed frame, the changes marked" <<<"$text" || fail "W again: $text"
  echo "W: the program's frame, then the changed one again"
  # In the glenz part E goes to glenz-fill.
  xdotool key End e
  expect_status "frame 719 of 0-719"
  expect_picture 719-glenz-fill
  copy c
  grep -qxF "experiment glenz-fill: the changed frame, the changes marked" <<<"$text" || fail "E at 719: $text"
  grep -qxF "$(differ_line 719-glenz-fill)" <<<"$text" || fail "glenz-fill: not $(differ_line 719-glenz-fill): $text"
  echo "End, E: glenz-fill, $(differ_line 719-glenz-fill), the headless view's picture"
  leave
  ;;

outputs)
  keys='0:Enter 100:Space 150:Space'
  timeout 60 "$kalvorin" --headless --keys "$keys" --dump-frames "$out/headless" --record "$out/headless.gif" \
    --dump-text "$out/headless.txt" || fail "the headless run failed"
  launch --keys "$keys" --dump-frames "$out/study" --record "$out/study.gif" --dump-text "$out/study.txt" --frame 10
  # It plays a while (what it shows does not change what the run writes).
  xdotool key Right space
  sleep 0.5
  xdotool key Home End c
  leave
  diff -r "$out/headless" "$out/study" >/dev/null || fail "the study's --dump-frames differ from the headless run's"
  cmp -s "$out/headless.gif" "$out/study.gif" || fail "the study's --record differs from the headless run's"
  cmp -s "$out/headless.txt" "$out/study.txt" || fail "the study's --dump-text differs from the headless run's"
  echo "outputs: the study's frames, recording and text dump are the headless run's bytes"

  # Refused before any window shows: one line, and the exit code.
  : >"$out/a-file"
  while read -r code option value; do
    timeout 10 "$kalvorin" --study "$option" "$value" >"$out/refused.out" 2>"$out/refused.err"
    got=$?
    ((got == code)) || fail "--study $option $value ended with $got, not $code"
    head -n1 "$out/refused.err" | grep -q '^kalvorin: ' || fail "--study $option $value: $(cat "$out/refused.err")"
    echo "--study $option $value: exit $got: $(head -n1 "$out/refused.err")"
  done <<EOF
1 --dump-frames $out/a-file/frames
1 --record $out/a-file/run.gif
2 --frame 720
EOF
  # Without a display (and no terminal to fall back on): one line, exit code
  # 1, and nothing written.
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$kalvorin" --study --dump-frames "$out/no-display" \
    </dev/null >"$out/refused.out" 2>"$out/refused.err"
  got=$?
  ((got == 1)) && [[ $(wc -l <"$out/refused.err") == 1 ]] || fail "--study without a display: exit $got, $(cat "$out/refused.err")"
  [[ ! -e "$out/no-display" ]] || fail "--study without a display wrote its frames"
  echo "--study without a display: exit 1: $(cat "$out/refused.err")"
  ;;

leave)
  for how in close INT TERM; do
    launch --frame 5
    expect_status "frame 5 of 0-719"
    leave "$how"
    echo "$how: the study left with exit code 0"
  done
  ;;

lesson)
  for chapter in 4 5; do
    timeout 60 "$kalvorin" --headless --lesson --chapter "$chapter" --view-size 960x720 \
      --view "$out/chapter-$chapter.png" || fail "the headless view of chapter $chapter failed"
  done
  "$kalvorin" --lesson --chapter 4 --scale 3 >"$out/window.log" 2>&1 &
  window_pid=$!
  await_window
  expect_status "^Kalvorin lesson: chapter 4 of 8: the back-face test  solid  frame 122 of 0-719  1x paused"
  expect_picture chapter-4
  xdotool key Tab
  expect_status "^Kalvorin lesson: chapter 5 of 8: the painter's sort, replayed  solid  frame 100 of"
  expect_picture chapter-5
  # From the chapter's start the study's keys work: a frame on, the faces overlay.
  xdotool key Right f
  expect_status "chapter 5 of 8: .*  frame 101 of"
  copy c
  grep -qxF "chapter 5 of 8: the painter's sort, replayed" <<<"$text" || fail "the copied text has no chapter 5: $text"
  grep -q "^frame 101: solid part" <<<"$text" || fail "the copied text is not frame 101's: $text"
  grep -q "^faces: " <<<"$text" || fail "F did not show the faces overlay: $text"
  xdotool key shift+Tab
  expect_status "chapter 4 of 8: the back-face test  solid  frame 122 of"
  expect_picture chapter-4
  echo "lesson: chapter 4 as headless, Tab to chapter 5, Right and F there, Shift+Tab to chapter 4 as it opens"
  leave
  ;;

*) echo "unknown case $case_name" >&2; exit 2 ;;
esac
echo "study $case_name: passed"
