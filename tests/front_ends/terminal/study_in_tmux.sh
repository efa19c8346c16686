#!/usr/bin/env bash
# The study mode in the terminal as its user meets it, in tmux (a server of
# its own for each run), the picture in block symbols: what fails before the
# terminal is taken said in one line on the normal screen; the timeline's
# keys moving the status line's frame and speed as their list says, the
# angles it names those the cube turns by (2, 4 and 1 table steps a frame,
# from 0 at each part's start), playing and pausing; the symbols at frame N
# showing the exact frame N's faces, again after a stop and a continue; the
# order overlay's numbers below the picture, and beside it in a wider pane
# (six places, each face once, farthest first, each face's depth the
# opposite of the face across the cube's), the pixel moved by Shift with the
# arrows, and `c` putting the view's text on tmux's clipboard; the terminal
# given back after Esc, Ctrl+C, Ctrl-\, SIGTERM and a stop; S and U showing
# the side and curves overlays, and J, K and with Shift the frames before
# moving to the frames the curves' text names. Then on a played
# terminal that draws sixel, one that draws kitty images, and through tmux's
# passthrough to one outside it: the view with no overlay is the exact frame
# enlarged, with an overlay it is drawn over. And the lesson: --lesson's
# chapter, its text and heading, Tab to the next chapter, a study key there,
# Shift+Tab back.
#
#   study_in_tmux.sh KALVORIN TERMINAL_CHECK OUT_DIR
set -uo pipefail

kalvorin=$1 check=$2 out=$3

command -v tmux >/dev/null 2>&1 || { echo "FAIL: tmux is missing (make check installs it)"; exit 1; }

rm -rf "$out"
mkdir -p "$out"
socket_prefix=kalvorin-study errors=$out/err.txt wait_step=0.1
# shellcheck source=tmux_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/tmux_session.sh"

# run_in_pane OPTION...: a pane of 80x25 running a shell that prints a line,
# runs kalvorin --terminal --study OPTION..., prints its exit code and waits.
run_in_pane() {
  new_server
  rm -f "$out/err.txt" "$out/pid" "$out/tty" "$out/stty.before"
  {
    pane_prologue
    watched_run "$out/err.txt" "$kalvorin" --terminal --study "$@"
  } >"$out/run.sh"
  open_pane
}

status_line() { tmux_ capture-pane -p -t demo | sed -n 25p | sed 's/ *$//'; }

# The angles of frame N: the cube turns 2, 4 and 1 table steps (of 360) a
# frame about x, y and z, from 0 at the start of each part (the glenz part
# starts at frame 360).
angles_of() {
  local k=$1
  ((k >= 360)) && k=$((k - 360))
  echo "angles x $((2 * k % 360)) y $((4 * k % 360)) z $((k % 360))"
}
# The status line of frame N at SPEED, paused.
frame_status() {
  local part=solid
  (($1 >= 360)) && part=glenz
  echo "$part  frame $1 of 0-719  $2 paused  $(angles_of "$1")"
}
status_is() { [[ $(status_line) == "$1" ]]; }
# The status line of frame N as the study opens: the hint that names ? goes
# first, until the first key (the line cut at the pane's 80 columns).
opening_status() {
  local line
  line="press ? for the keys  $(frame_status "$1" 1x)"
  echo "${line:0:80}" | sed 's/ *$//'
}

# --- The frames the headless run presents ---------------------------------------------------------
timeout 120 "$kalvorin" --headless --dump-frames "$out/frames" || fail "the headless run failed"

# --- What fails before the terminal is taken: one line on the normal screen -------------------------
check_no_terminal --terminal --study
# CODE|LINE|OPTIONS: the run's exit code and its first line on standard
# error, the terminal never taken (the line printed before is on the screen).
while IFS='|' read -r code line options; do
  read -ra options <<<"$options"
  run_in_pane "${options[@]}"
  wait_for 20 ended_with "$code" || fail "${options[*]}: not exit code $code"
  [[ $(head -n1 "$out/err.txt") == "$line" ]] || fail "${options[*]}: '$(head -n1 "$out/err.txt")', not '$line'"
  tmux_ capture-pane -p -t demo | grep -qx "before the run" || fail "${options[*]}: the terminal was taken"
  echo "${options[*]}: exit code $code, $line"
done <<'EOF'
2|kalvorin: --frame 720: the run's frames are 0-719|--frame 720
1|kalvorin: cannot write '/dev/full': No space left on device|--dump-text /dev/full
EOF

# --- The timeline's keys -----------------------------------------------------------------------------
run_in_pane --frame 100 --terminal-mode truecolor
wait_for 20 status_is "$(opening_status 100)" || fail "the status line at --frame 100: '$(status_line)'"
echo "--frame 100: $(status_line)"
# KEY FRAME SPEED: the status line after the key (from the keys' list: one
# frame, ten frames, the next part, the start of this part or of the one
# before, the last frame, faster and slower by one of 1/16x ... 4x).
while read -r key frame speed; do
  tmux_ send-keys -t demo "$key"
  if [[ $frame == title ]]; then
    want="title  frames 0-719  $speed paused"
  else
    want=$(frame_status "$frame" "$speed")
  fi
  wait_for 20 status_is "$want" || fail "after $key: '$(status_line)', not '$want'"
  echo "$key: $want"
done <<'EOF'
Right 101 1x
Left 100 1x
Up 110 1x
Up 120 1x
Down 110 1x
PageDown 360 1x
PageDown 719 1x
PageUp 360 1x
PageUp 0 1x
End 719 1x
Home title 1x
+ title 2x
+ title 4x
+ title 4x
- title 2x
- title 1x
- title 1/2x
- title 1/4x
EOF
# Space plays from frame 0 at 1/4x; Space again pauses where it is.
tmux_ send-keys -t demo Space
playing() { [[ $(status_line) =~ ^solid\ \ frame\ ([0-9]+)\ of\ 0-719\ \ 1/4x\ playing ]] && ((BASH_REMATCH[1] > 0)); }
wait_for 20 playing || fail "Space at the title did not play from frame 0: '$(status_line)'"
echo "Space: $(status_line)"
tmux_ send-keys -t demo Space
wait_for 20 eval '[[ $(status_line) == *paused* ]]' || fail "Space did not pause: '$(status_line)'"
paused=$(status_line)
sleep 0.5
[[ $(status_line) == "$paused" ]] || fail "paused, the frame moved on: '$paused' then '$(status_line)'"
frame=$(sed -n 's/^solid  frame \([0-9]*\) .*/\1/p' <<<"$paused")
[[ $paused == "$(frame_status "$frame" 1/4x)" ]] || fail "paused at '$paused'"
echo "Space: $paused"
tmux_ send-keys -t demo Escape
wait_for 20 ended_with 0 || fail "Esc did not leave with exit code 0"
check_restored "after Esc"

# --- The symbols at frame N against the exact frame's faces ----------------------------------------
# Without an overlay the picture takes the 24 rows above the status line:
# tmux's cells are 16x32 pixels, so the 4:3 picture is 24 x 32 x 4/3 / 16 =
# 64 columns wide, centred: from column 8 (0-based).
faces_ok() {
  tmux_ capture-pane -p -e -t demo >"$out/faces.txt" &&
    "$check" faces "$out/faces.txt" "$out/frames" "$1" "$1" 8 0 64 24 "$2"
}
for case in 100:solid 500:glenz; do
  frame=${case%%:*} part=${case#*:}
  run_in_pane --frame "$frame" --terminal-mode truecolor
  wait_for 20 faces_ok "$frame" "$part" || { faces_ok "$frame" "$part"; fail "frame $frame: the faces"; }
  echo "$(faces_ok "$frame" "$part")"
  # SIGTERM ends it as Ctrl-Break would (255), the terminal given back.
  if [[ $frame == 500 ]]; then
    kill -TERM "$(cat "$out/pid")"
    wait_for 20 ended_with 255 || fail "SIGTERM did not end the study with exit code 255"
    check_restored "after SIGTERM"
  else
    # A stop gives the terminal back; the continue takes it and draws it all again.
    program=$(cat "$out/pid")
    kill -TSTP "$program"
    stopped() { [[ $(ps -o stat= -p "$program") == T* && $(tmux_ display -p -t demo '#{alternate_on}') == 0 ]]; }
    wait_for 20 stopped || fail "SIGTSTP did not stop the study with the terminal given back"
    check_restored "stopped by SIGTSTP"
    kill -CONT "$program"
    wait_for 20 eval 'faces_ok "$frame" "$part" && status_is "$(opening_status "$frame")"' ||
      fail "after SIGCONT frame $frame was not drawn again"
    echo "SIGCONT: frame $frame and the status line drawn again"
    tmux_ send-keys -t demo Escape
    wait_for 20 ended_with 0 || fail "Esc did not leave with exit code 0"
  fi
done

# --- The order overlay's numbers beside the picture, and `c` ------------------------------------------
run_in_pane --frame 100 --terminal-mode truecolor
tmux_ set -g set-clipboard on
wait_for 20 status_is "$(opening_status 100)" || fail "the status line at --frame 100 (order)"
tmux_ send-keys -t demo o
places() { tmux_ capture-pane -p -t demo | grep -oE 'place [1-6]: face [1-6], depth -?[0-9]+' >"$out/places.txt" &&
           [[ $(wc -l <"$out/places.txt") == 6 ]]; }
wait_for 20 places || fail "O did not show the painter's order's six places"
faces=$(sed 's/.*face \([1-6]\),.*/\1/' "$out/places.txt" | sort | tr -d '\n')
[[ $faces == 123456 ]] || fail "the order lists faces $faces, not each of 1-6 once"
depths=$(sed 's/.*depth //' "$out/places.txt")
sort -rn <<<"$depths" | cmp -s - <(echo "$depths") || fail "the order is not farthest first: $(echo $depths)"
# Opposite faces' centres are opposite points: their depths sum to 0, so
# the depths, sorted, are their own opposites read backwards.
mapfile -t d <<<"$depths"
for i in 0 1 2; do
  ((d[i] + d[5 - i] == 0)) || fail "the depths are not three opposite pairs: $(echo $depths)"
done
echo "order at frame 100: $(tr '\n' ';' <"$out/places.txt")"
# In a pane of 140x40 the text goes beside the picture. Its widest line,
# "place 1: face 1, depth 144, turned away, left out", is 49 columns, so the
# picture keeps 140 - 49 - 1 = 90 columns and the 39 rows above the status
# line: 90 x 16 x 3/4 / 32 = 33.75, so 33 rows of 33 x 32 x 4/3 / 16 = 88
# columns, centred in them (from column 1, row 3, 0-based); the numbers
# start one blank right of it, at column 90, and the picture is frame 100.
tmux_ resize-window -t demo -x 140 -y 40
beside() { tmux_ capture-pane -p -t demo | grep -qE '^ {90}place 1: face [1-6], depth -?[0-9]+'; }
wait_for 20 beside || fail "in 140x40 the order's numbers are not beside the picture"
faces_beside() {
  tmux_ capture-pane -p -e -t demo >"$out/faces.txt" &&
    "$check" faces "$out/faces.txt" "$out/frames" 100 100 1 3 88 33 solid
}
wait_for 20 faces_beside || { faces_beside; fail "beside the numbers, the picture is not frame 100"; }
echo "in 140x40: the numbers from column 91, beside $(faces_beside)"
# X shows the pixel studied, the frame's centre at first; Shift with the
# arrows moves it a pixel at a time.
tmux_ send-keys -t demo x
wait_for 20 eval 'tmux_ capture-pane -p -t demo | grep -q "pixel 160,100"' || fail "X: not the pixel 160,100"
tmux_ send-keys -t demo S-Right S-Right S-Up
wait_for 20 eval 'tmux_ capture-pane -p -t demo | grep -q "pixel 162,99"' || fail "Shift+Right twice, Shift+Up: not 162,99"
echo "X, Shift+Right twice, Shift+Up: the pixel 162,99"
# G adds the coverage overlay's legend to the text: its six counts are the
# headless view's of the same frame (without the map's colours, which block
# symbols do not draw).
legend=$(timeout 60 "$kalvorin" --headless --study --frame 100 --overlay coverage --view-text - |
         grep -E '^   [1-6] faces?, ' | sed -E 's/^(   [1-6] faces?), [a-z]+:/\1:/') ||
  fail "the headless view of frame 100 has no coverage legend"
[[ $(wc -l <<<"$legend") == 6 ]] || fail "the headless coverage legend has not six counts: $legend"
tmux_ send-keys -t demo g
legend_shown() {
  local pane
  pane=$(tmux_ capture-pane -p -t demo) && grep -q "coverage: how many faces lie over each pixel" <<<"$pane" || return 1
  while IFS= read -r line; do grep -qF -- "$line" <<<"$pane" || return 1; done <<<"$legend"
}
wait_for 20 legend_shown || fail "G: the coverage legend is not the headless view's: $legend"
echo "G: the coverage legend, $(grep -c . <<<"$legend") counts as the headless view gives them"
tmux_ send-keys -t demo g x
tmux_ resize-window -t demo -x 80 -y 25
tmux_ send-keys -t demo c
wait_for 20 eval 'tmux_ show-buffer 2>/dev/null | grep -q "place 6: face"' || fail "c put no text on tmux's clipboard"
tmux_ show-buffer | grep -oE 'place [1-6]: face [1-6], depth -?[0-9]+' | cmp -s - "$out/places.txt" ||
  fail "the clipboard's places are not those shown"
wait_for 20 eval '[[ $(status_line) == *"to the clipboard"* ]]' || fail "c: the status line does not say it copied"
echo "c: the clipboard holds the order's places; $(status_line | sed 's/.*  copied/copied/')"
tmux_ send-keys -t demo C-c
wait_for 20 ended_with 0 || fail "Ctrl+C did not leave with exit code 0"
check_restored "after Ctrl+C"
run_in_pane --frame 100 --terminal-mode truecolor
wait_for 20 status_is "$(opening_status 100)" || fail "the status line at --frame 100 (Ctrl-\\)"
tmux_ send-keys -t demo 'C-\'
wait_for 20 ended_with 255 || fail "Ctrl-\\ (Ctrl-Break) did not end the study with exit code 255"
check_restored "after Ctrl-\\ (Ctrl-Break, exit code 255)"

# --- The experiments: --experiment, E and W in block symbols ---------------------------------------
# The text below the picture says as many pixels differ as the headless view
# of that frame and experiment; the picture is the changed frame, and with W
# the program's own. The text's four lines go below the picture, which keeps
# the 20 rows above them: 20 x 32 x 4/3 / 16 = 53 columns, from column 13.
differ_line() {
  timeout 60 "$kalvorin" --headless --study --frame "$1" --experiment "$2" --view-text - |
    grep -E '^[0-9,]+ pixels differ$'
}
neither=$(differ_line 100 no-sort,no-cull) || fail "the headless view of frame 100 with no-sort,no-cull says no count"
[[ $neither != "0 pixels differ" ]] || fail "frame 100 without the sort and the cull is the program's"
run_in_pane --frame 100 --terminal-mode truecolor --experiment no-sort,no-cull
shows() { tmux_ capture-pane -p -t demo | grep -qxF "$1"; }
program_frame() {
  tmux_ capture-pane -p -e -t demo >"$out/faces.txt" &&
    "$check" faces "$out/faces.txt" "$out/frames" "$1" "$1" 13 0 53 20 "$2"
}
# Block symbols mark no pixel: the text says the changed frame, and no marks.
wait_for 20 shows "experiment no-sort,no-cull: the changed frame" ||
  fail "--experiment no-sort,no-cull: the text does not say it"
shows "$neither" || fail "--experiment no-sort,no-cull: the text does not say '$neither'"
program_frame 100 solid && fail "--experiment no-sort,no-cull: the picture is the program's frame 100"
echo "--experiment no-sort,no-cull: $neither, the picture not the program's frame"
tmux_ send-keys -t demo w
wait_for 20 program_frame 100 solid || { program_frame 100 solid; fail "W: the picture is not the program's frame 100"; }
shows "experiment no-sort,no-cull: the program's frame shown" || fail "W: the text does not say it"
shows "$neither" || fail "W: the text does not say '$neither'"
echo "W: the program's frame 100, $(program_frame 100 solid)"
tmux_ send-keys -t demo w
wait_for 20 eval '! program_frame 100 solid' || fail "W again: the picture is still the program's frame 100"
# E: from no-sort,no-cull the next of the solid part, then none: the frame alone.
tmux_ send-keys -t demo e
wait_for 20 shows "experiment no-cull,nearest-first: the changed frame" ||
  fail "E: the text does not say no-cull,nearest-first"
tmux_ send-keys -t demo e
wait_for 20 eval '! tmux_ capture-pane -p -t demo | grep -q "pixels differ"' || fail "E again: still an experiment"
echo "E: no-cull,nearest-first, then none"
# In the glenz part E goes to glenz-fill.
tmux_ send-keys -t demo PageDown Right Right e
wait_for 20 shows "experiment glenz-fill: the changed frame" || fail "E at frame 362: not glenz-fill"
glenz_fill_362=$(differ_line 362 glenz-fill) || fail "the headless view of frame 362 with glenz-fill says no count"
shows "$glenz_fill_362" || fail "glenz-fill at 362: the text does not say '$glenz_fill_362'"
echo "PgDn, Right, Right, E: glenz-fill at 362, $glenz_fill_362"
tmux_ send-keys -t demo Escape
wait_for 20 ended_with 0 || fail "Esc did not leave with exit code 0"

# --- The side and curves overlays; J and K, and with Shift the frames before --------------------------
# S and U show them (their panels' titles among the text); from frame 100, j,
# J, k and K move to the frames the headless view's text names there as the
# next and the one before where a face flips and where the order changes.
# named N SECTION WHICH: the frame named after SECTION on the WHICH line.
named() {
  timeout 60 "$kalvorin" --headless --study --frame "$1" --overlay curves --view-text - |
    awk -v s="$2" -v w="$3" 'index($0, s) { found = 1; next } found && $1 == w { sub(":", "", $2); print $2; exit }'
}
run_in_pane --frame 100 --terminal-mode truecolor
wait_for 20 status_is "$(opening_status 100)" || fail "the status line at --frame 100 (side, curves)"
pane_holds() { tmux_ capture-pane -p -t demo | grep -qF "$1"; }
tmux_ send-keys -t demo s
wait_for 20 pane_holds "side: from above" || fail "S did not show the side overlay"
tmux_ send-keys -t demo s u
wait_for 20 pane_holds "curves: frames 0-719" || fail "U did not show the curves overlay"
at=100
for step in "j Shift+J: next" "J Shift+J: before" "k Shift+K: next" "K Shift+K: before"; do
  read -r key section which <<<"$step"
  want=$(named "$at" "$section" "$which")
  [[ $want =~ ^[0-9]+$ ]] || fail "the curves' text at frame $at names no $which frame after $section"
  tmux_ send-keys -t demo "$key"
  wait_for 20 status_is "$(frame_status "$want" 1x)" || fail "$key from frame $at: not frame $want: $(status_line)"
  echo "$key from frame $at: frame $want"
  at=$want
done
tmux_ send-keys -t demo Escape
wait_for 20 ended_with 0 || fail "Esc did not leave with exit code 0 (side, curves)"

# --- Block symbols: the marks that fit in a cell, and the text a page at a time -----------------------
# Frame 122 with the faces, corners, numbers, pixel and turn overlays: the
# text is wider than 80 - 40 - 1 columns, so it goes below the picture, and
# longer than the screen, so the picture keeps half the 24 rows above the
# status line: 12 rows of 12 x 32 x 4/3 / 16 = 32 columns, from column 24
# (0-based), and the text the 12 rows under it, its last saying which lines
# show.
run_in_pane --frame 122 --terminal-mode truecolor --overlay faces,corners,numbers,turn --pixel 60,40
tmux_ set -g set-clipboard on
wait_for 20 status_is "$(opening_status 122)" || fail "the status line at --frame 122 (the marks)"
# The whole text, as c copies it.
tmux_ send-keys -t demo c
wait_for 20 eval 'tmux_ show-buffer 2>/dev/null | grep -q "^rotated: "' || fail "c put no text on tmux's clipboard"
tmux_ show-buffer | sed 's/ *$//' >"$out/text.txt"
total=$(wc -l <"$out/text.txt")
((total > 11)) || fail "the text of five overlays has $total lines"
for word in outline dashed arrow label framed underlined marked; do
  grep -qi "$word" "$out/text.txt" && fail "in block symbols the text speaks of '$word': $(grep -i "$word" "$out/text.txt")"
done
# Each face's number at the centre of its four corners (the corners' columns
# and rows from the text), the faces from 1 to 6 (the turn overlay's edge-on
# mark is its face's number too), then corner 1 (the numbers follow it) and
# the pixel,
# a later mark over an earlier in the same cell: the cell of frame point
# (x, y) is column 24 + floor(x x 32 / 320), row floor(y x 12 / 200).
awk -v px=60 -v py=40 '
  function cell(x, y) { return int(y * 12 / 200) " " 24 + int(x * 32 / 320) }
  /^[1-8]: x .* col .* row / { col[$1 + 0] = $(NF - 2); row[$1 + 0] = $NF }
  /^face [1-6]: corners [1-8] [1-8] [1-8] [1-8], turn/ { f = $2 + 0; for (i = 0; i < 4; ++i) c[f, i] = $(4 + i) + 0 }
  END {
    for (f = 1; f <= 6; ++f) {
      x = 0; y = 0
      for (i = 0; i < 4; ++i) { x += col[c[f, i]] + 0.5; y += row[c[f, i]] + 0.5 }
      mark[cell(x / 4, y / 4)] = f
    }
    mark[cell(col[1] + 0.5, row[1] + 0.5)] = "*"
    mark[cell(px + 0.5, py + 0.5)] = "+"
    for (at in mark) print at, mark[at]
  }' "$out/text.txt" | sed 's/,//g' | sort >"$out/marks.want"
[[ $(wc -l <"$out/marks.want") -ge 5 ]] || fail "the marks worked out: $(cat "$out/marks.want")"
marks_shown() {
  local LC_ALL=C.UTF-8 line  # a character a cell, the block symbols too
  tmux_ capture-pane -p -t demo | head -n 12 >"$out/picture.txt" &&
    while read -r r c mark; do
      line=$(sed -n "$((r + 1))p" "$out/picture.txt")
      [[ ${line:c:1} == "$mark" ]] || return 1
    done <"$out/marks.want"
}
wait_for 20 marks_shown || fail "the marks (row column mark) $(tr '\n' ';' <"$out/marks.want") are not on the picture"
# None of those characters anywhere else on the picture.
marks_elsewhere=$(head -n 12 "$out/picture.txt" | grep -o '[0-9*+]' | wc -l)
((marks_elsewhere == $(wc -l <"$out/marks.want"))) || fail "$marks_elsewhere mark characters on the picture"
echo "the marks at (row column mark): $(tr '\n' ';' <"$out/marks.want")"
# X hides the pixel overlay: its cell shows the picture again; X shows it again.
no_cross() { tmux_ capture-pane -p -t demo | head -n 12 >"$out/picture.txt" && ! grep -q '+' "$out/picture.txt"; }
tmux_ send-keys -t demo x
wait_for 20 no_cross || fail "X: the pixel's + stays on the picture"
tmux_ send-keys -t demo x
wait_for 20 marks_shown || fail "X again: the marks are not all back"
echo "X: the pixel's cell shows the picture again, and X the + again"
# The text a page at a time: the 11 rows under the picture show lines
# first..first+10 of it (cut at the screen's 80 columns), the 12th says so;
# } and { move it a page of 11, and the last page ends with the text's last
# line.
page_is() {
  local first=$1
  ((first > total - 10)) && first=$((total - 10))
  ((first < 1)) && first=1
  tmux_ capture-pane -p -t demo | sed -n '13,24p' | sed 's/ *$//' >"$out/page.txt"
  [[ $(sed -n 12p "$out/page.txt") == "lines $first-$((first + 10)) of $total, { } scroll" ]] &&
    cmp -s <(sed -n 1,11p "$out/page.txt") <(sed -n "${first},$((first + 10))p" "$out/text.txt" | cut -c 1-80)
}
wait_for 20 page_is 1 || fail "the text's first page: $(cat "$out/page.txt")"
top=1 pages=1
while ((top + 10 < total)); do
  top=$((top + 11))
  tmux_ send-keys -t demo '}'
  wait_for 20 page_is "$top" || fail "} to line $top: $(cat "$out/page.txt")"
  pages=$((pages + 1))
done
sed -n 11p "$out/page.txt" | cmp -s - <(tail -n1 "$out/text.txt" | cut -c 1-80) ||
  fail "the last page does not end with the text's last line"
# } on the last page stays there: { then goes one page back from it.
tmux_ send-keys -t demo '}' '{'
wait_for 20 page_is $((total - 10 - 11)) || fail "} then { from the last page: $(cat "$out/page.txt")"
echo "the text's $total lines in $pages pages of 11 rows, } and { between them"
tmux_ send-keys -t demo Escape
wait_for 20 ended_with 0 || fail "Esc did not leave with exit code 0"

# --- The lesson: --lesson's chapter, Tab, a study key, Shift+Tab ---------------------------------------
# In block symbols the chapter's text is printed with the view's (below the
# picture at 80 columns), and the status line begins with its heading (cut
# at the pane's 80 columns).
new_server
rm -f "$out/err.txt" "$out/pid" "$out/tty" "$out/stty.before"
{
  pane_prologue
  watched_run "$out/err.txt" "$kalvorin" --terminal --lesson --chapter 4 --terminal-mode truecolor
} >"$out/run.sh"
open_pane
status_starts() { [[ $(status_line) == "$1"* ]]; }
on_screen() { tmux_ capture-pane -p -t demo | grep -qF "$1"; }
while IFS='|' read -r key status text; do
  [[ -n $key ]] && tmux_ send-keys -t demo "$key"
  wait_for 20 status_starts "$status" || fail "lesson, after ${key:-the start}: '$(status_line)', not '$status...'"
  wait_for 20 on_screen "$text" || fail "lesson, after ${key:-the start}: the screen does not say '$text'"
  echo "lesson, ${key:-the start}: $(status_line)"
done <<'EOF'
|chapter 4 of 8: the back-face test  solid  frame 122 of 0-719  1x paused|A face is drawn only when it is turned toward the eye.
Tab|chapter 5 of 8: the painter's sort, replayed  solid  frame 100 of 0-719|The faces left are painted one over another, so the
Right|chapter 5 of 8: the painter's sort, replayed  solid  frame 101 of 0-719|The faces left are painted one over another, so the
BTab|chapter 4 of 8: the back-face test  solid  frame 122 of 0-719  1x paused|A face is drawn only when it is turned toward the eye.
EOF
tmux_ send-keys -t demo Escape
wait_for 20 ended_with 0 || fail "Esc did not leave the lesson with exit code 0"
check_restored "after the lesson's Esc"

# --- Pixels: the view on a terminal that draws sixel --------------------------------------------------
# 80x25 cells of 10x20 pixels: the view is the 24 rows above the status
# line, 800x480 pixels. Before O the view has no overlay; before Esc, the order's.
"$check" study-sixel "$out/sixel" 1500:o 800:Escape -- "$kalvorin" --terminal --study --frame 100 \
  --terminal-mode sixel || fail "the study on the sixel terminal"
result=$("$check" study-view "$out/sixel.0" "$out/frames" 100 exact 800 480) || fail "sixel: the view with no overlay"
echo "sixel, no overlay: $result"
result=$("$check" study-view "$out/sixel.1" "$out/frames" 100 overlaid 800 480) || fail "sixel: the order overlay"
echo "sixel, the order overlay: $result"
grep -qF "solid  frame 100 of 0-719  1x paused" "$out/sixel.end" || fail "sixel: no status line"
# The same terminal answering the kitty protocol's query: auto picks kitty,
# one image of the view's 24-bit pixels.
"$check" study-sixel "$out/kitty" --kitty 1500:o 800:Escape -- "$kalvorin" --terminal --study --frame 100 ||
  fail "the study on the kitty terminal"
result=$("$check" study-kitty-view "$out/kitty.0" "$out/frames" 100 exact 800 480) || fail "kitty: the view with no overlay"
echo "kitty, no overlay: $result"
result=$("$check" study-kitty-view "$out/kitty.1" "$out/frames" 100 overlaid 800 480) || fail "kitty: the order overlay"
echo "kitty, the order overlay: $result"

# kitty through tmux's passthrough, to a terminal outside that draws kitty
# images (its cells 16x32 pixels, as tmux says): the view of 79 x 16 by
# 24 x 32 pixels, placed by placeholders in the 79x24 cells above the
# status line (the last column is left blank).
# The program starts once the terminal outside is attached (it asks that
# terminal, through tmux, whether it draws kitty images); that terminal stays
# until stop_outer.
pane_waits_for_outer=1 run_in_pane --frame 100 --terminal-mode kitty
start_outer "$out/outer.bin" 120
wait_for 20 status_is "$(opening_status 100)" || fail "kitty through tmux: the status line"
placed() { tmux_ capture-pane -p -e -t demo >"$out/kitty.txt" && "$check" placeholders "$out/kitty.txt" 0 0 79 24 75; }
wait_for 20 placed || { placed; fail "kitty through tmux: the placeholders"; }
view() { "$check" study-kitty-view "$out/outer.bin" "$out/frames" 100 "$1" 1264 768; }
wait_for 20 view exact || { view exact; fail "kitty through tmux: the view with no overlay"; }
echo "kitty through tmux, no overlay: $(view exact)"
tmux_ send-keys -t demo o
wait_for 20 view overlaid || { view overlaid; fail "kitty through tmux: the order overlay"; }
echo "kitty through tmux, the order overlay: $(view overlaid)"
tmux_ send-keys -t demo Escape
wait_for 20 ended_with 0 || fail "kitty through tmux: Esc did not leave with exit code 0"
stop_outer
check_restored "after kitty through tmux"

echo "study in tmux passed"
