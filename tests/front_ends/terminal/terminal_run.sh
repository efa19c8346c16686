#!/usr/bin/env bash
# The terminal front end as its user meets it, in tmux (a server of its own):
# the title screen's lines and colours, the cube as block symbols in 24-bit
# colour during both parts, Enter, Space, Space ending it with exit code 0,
# the terminal as what kalvorin picks where no display can be opened,
# Ctrl-\ (the Ctrl-Break key), SIGHUP, SIGINT and SIGTERM giving 255, a lone
# Esc reaching the program, a stop (SIGTSTP) giving the terminal back and the
# continue (SIGCONT) drawing the screen again, resizes drawing it again in its
# new place, the run-time error report on the normal screen after the
# terminal is put back; the faces of sampled frames told apart (and the glenz
# part magenta) in 24-bit, 256 and 16 colours (TERM=linux); pixels that tmux
# cannot show drawn as symbols, with one line that says why; kitty images
# passed through tmux to a terminal outside it that draws them, placed by
# placeholders; and the sixel stream, decoded by libsixel, against the
# headless run's frames. After each run the pane must show the shell's normal
# screen again, cursor visible, in the terminal mode it had before the run.
# Without a terminal, with TERM=dumb: one line and exit code 1; on a terminal
# that answers no query: a whole run all the same.
#
#   terminal_run.sh KALVORIN TERMINAL_CHECK OUT_DIR
set -uo pipefail

kalvorin=$1 check=$2 out=$3

command -v tmux >/dev/null 2>&1 || { echo "FAIL: tmux is missing (make check installs it)"; exit 1; }

rm -rf "$out"
mkdir -p "$out"
socket_prefix=kalvorin-test errors=$out/stats.txt
# shellcheck source=tmux_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/tmux_session.sh"
# The program leaves the terminal in the cooked mode it found it in.
given_back_flags=(icanon echo)

# --- Bad setups ----------------------------------------------------------------------------------
check_no_terminal --terminal

"$check" pty "$kalvorin" --terminal || fail "a terminal that answers no query"

# --- The frames the headless run presents -----------------------------------------------------------
timeout 300 "$kalvorin" --headless --dump-frames "$out/frames" || fail "the headless run failed"
[[ -f "$out/frames/frame-00719.png" ]] || fail "the headless run did not write frames 0-719"
"$check" frame-colours "$out/frames" 0 359 >"$out/solid.colours" || fail "cannot read the solid part's frames"
"$check" frame-colours "$out/frames" 360 719 >"$out/glenz.colours" || fail "cannot read the glenz part's frames"

# --- Helpers ----------------------------------------------------------------------------------------
# run_in_pane [ENV=VALUE...] -- OPTION...: a pane of 80x25 running a shell that
# prints a line, runs the program, prints its exit code and waits.
run_in_pane() {
  local env=()
  while [[ $1 != -- ]]; do env+=("$1"); shift; done
  shift
  new_server
  rm -f "$out/stats.txt" "$out/pipe.bin" "$out/pid" "$out/tty" "$out/stty.before"
  {
    pane_prologue 'ulimit -c 0'
    watched_run "$out/stats.txt" env "${env[@]}" "$kalvorin" "$@"
  } >"$out/run.sh"
  open_pane
  tmux_ resize-window -t demo -x 80 -y 25 >/dev/null 2>&1
}

# The symbols' picture in the 80x25 pane: tmux's cells are 16x32 pixels, so
# the 4:3 picture is 25 rows of 67 columns (25 x 32 x 4/3 / 16 = 66.7),
# centred: from column 6 (0-based).
picture_cells="6 0 67 25"
# faces_ok PART FIRST LAST: a capture shows one of those frames with its faces told apart.
faces_ok() {
  capture "$out/faces.txt" && "$check" faces "$out/faces.txt" "$out/frames" "$2" "$3" $picture_cells "$1"
}
# sample_faces NAME PART FIRST LAST: four captures, a third of a second apart, each passing.
sample_faces() {
  local name=$1 part=$2 first=$3 last=$4 i
  for i in 1 2 3 4; do
    wait_for 10 faces_ok "$part" "$first" "$last" ||
      { faces_ok "$part" "$first" "$last"; fail "$name, the $part part: faces not told apart"; }
    echo "$name, $part: $(faces_ok "$part" "$first" "$last")"
    sleep 0.33
  done
}

# --- A whole run: title, solid part, glenz part, exit 0 (symbols in 24-bit colour) ---------------
run_in_pane -- --terminal-mode truecolor --stats
title_ok() { capture "$out/title.txt" && "$check" title "$out/title.txt"; }
wait_for 20 title_ok || { "$check" title "$out/title.txt"; fail "the title screen"; }
echo "title: $("$check" title "$out/title.txt")"

tmux_ send-keys -t demo Enter
solid_ok() { capture "$out/solid.txt" && "$check" colours "$out/solid.txt" "$out/solid.colours"; }
wait_for 20 solid_ok || { "$check" colours "$out/solid.txt" "$out/solid.colours"; fail "the solid part"; }
echo "solid: $("$check" colours "$out/solid.txt" "$out/solid.colours")"
sample_faces "24-bit colour" solid 0 359
# Resizes during the part: each draws the frame again, which is shown once.
for size in "100 31" "80 25" "90 28" "80 25"; do
  tmux_ resize-window -t demo -x "${size% *}" -y "${size#* }"
  sleep 0.2
done
wait_for 10 faces_ok solid 0 359 || fail "after the resizes: the solid part's faces"

tmux_ send-keys -t demo Space
# The glenz part's colours are the ramp's, none of the solid part's faces.
glenz_ok() { capture "$out/glenz.txt" && "$check" colours "$out/glenz.txt" "$out/glenz.colours" &&
             ! "$check" colours "$out/glenz.txt" "$out/solid.colours"; }
wait_for 20 glenz_ok || { "$check" colours "$out/glenz.txt" "$out/glenz.colours"; fail "the glenz part"; }
echo "glenz: $("$check" colours "$out/glenz.txt" "$out/glenz.colours")"
sample_faces "24-bit colour" glenz 360 719
cmp -s "$out/title.txt" "$out/solid.txt" && fail "the solid capture is the title"
cmp -s "$out/solid.txt" "$out/glenz.txt" && fail "the solid and glenz captures are the same"

tmux_ send-keys -t demo Space
wait_for 20 ended_with 0 || { tmux_ capture-pane -p -t demo >"$out/pane.txt"; fail "Enter, Space, Space did not end with exit code 0"; }
echo "keys: exit code 0"
check_restored "after exit code 0"
stats=$(grep -E '^kalvorin: .* frames written, [0-9]+ shown, [0-9]+ dropped; [0-9]+ bytes to the terminal \([0-9]+ bytes/s\); symbols in 24-bit colour' "$out/stats.txt") ||
  fail "--stats wrote no line of frames shown and dropped"
written=$(sed -n 's/.* \([0-9]*\) frames written, \([0-9]*\) shown.*/\1/p' "$out/stats.txt")
shown=$(sed -n 's/.* \([0-9]*\) frames written, \([0-9]*\) shown.*/\2/p' "$out/stats.txt")
[[ -n $written && -n $shown ]] && ((shown <= written)) || fail "--stats: $shown frames shown of $written written"
grep -qE '^kalvorin: .* CPU .*%$' "$out/stats.txt" || fail "--stats gave no CPU use"
echo "--stats: $stats"

# --- kalvorin with no display: the terminal; Ctrl-\ at the title: Ctrl-Break, exit code 255 ------------
run_in_pane -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER --
wait_for 20 title_ok || fail "kalvorin without a display did not show the title in the terminal"
echo "no display: kalvorin runs in the terminal"
tmux_ send-keys -t demo 'C-\'
wait_for 10 ended_with 255 || fail "Ctrl-\\ did not end the program with exit code 255"
echo "Ctrl-\\ at the title: exit code 255"
check_restored "after Ctrl-Break"
# The default mode found no pixels in this tmux: one line after the run says why.
notice="kalvorin: this tmux draws no sixel or kitty images (kitty images pass through it with 'set -g allow-passthrough on', to a terminal that draws them): the cube is drawn as symbols"
[[ $(tmux_ capture-pane -p -J -t demo | grep -c '^kalvorin: ') == 1 ]] &&
  tmux_ capture-pane -p -J -t demo | grep -qxF "$notice" || fail "the default mode in tmux: not the one line that says why"
echo "the default mode in tmux: symbols, and after the run: $notice"

# --- The signals that act as Ctrl-Break: exit code 255, the terminal given back -------------------------
# SIGHUP at the title; SIGINT and SIGTERM during the solid part, which a lone
# Esc starts: the Esc key, told from the start of an escape sequence by the
# 100 ms that pass with no byte after it.
for case in HUP:title INT:solid TERM:solid; do
  signal=${case%%:*} part=${case#*:}
  where="at the title"
  [[ $part == solid ]] && where="during the solid part"
  run_in_pane -- --terminal-mode truecolor
  wait_for 20 title_ok || fail "the title screen (SIG$signal)"
  if [[ $part == solid ]]; then
    tmux_ send-keys -t demo Escape
    wait_for 20 solid_ok || fail "a lone Esc at the title did not start the solid part"
    echo "a lone Esc at the title: the solid part"
  fi
  program=$(cat "$out/pid" 2>/dev/null)
  [[ -n "$program" ]] || fail "cannot find the program's process"
  kill -"$signal" "$program"
  wait_for 10 ended_with 255 || fail "SIG$signal did not end the program with exit code 255"
  echo "SIG$signal $where: exit code 255"
  check_restored "after SIG$signal"
done

# --- A stop and a continue, then resizes: the screen drawn again each time ----------------------------
run_in_pane -- --terminal-mode truecolor
wait_for 20 title_ok || fail "the title screen (stop and continue)"
program=$(cat "$out/pid" 2>/dev/null)
[[ -n "$program" ]] || fail "cannot find the program's process"
kill -TSTP "$program"
stopped() { [[ $(ps -o stat= -p "$program") == T* && $(tmux_ display -p -t demo '#{alternate_on}') == 0 ]]; }
wait_for 10 stopped || fail "SIGTSTP did not stop the program with the terminal given back"
check_given_back "stopped by SIGTSTP"
echo "SIGTSTP: stopped, the normal screen back, cursor shown, the terminal's mode as before"
kill -CONT "$program"
wait_for 10 title_ok || { "$check" title "$out/title.txt"; fail "after SIGCONT the title was not drawn again"; }
[[ $(tmux_ display -p -t demo '#{alternate_on}') == 1 ]] || fail "after SIGCONT the alternate screen is not on"
echo "SIGCONT: the title drawn again"

title_at() { capture "$out/title.txt" && "$check" title "$out/title.txt" "$@"; }
tmux_ resize-window -t demo -x 100 -y 31
wait_for 10 title_at 10 3 || { "$check" title "$out/title.txt" 10 3; fail "the title is not centred in 100x31"; }
echo "resized to 100x31: $("$check" title "$out/title.txt" 10 3)"
notice_ok() {
  tmux_ capture-pane -p -t demo | sed -n 20p | grep -qx '80x25 screen cut to 80x19: enlarge the terminal *'
}
tmux_ resize-window -t demo -x 100 -y 20
wait_for 10 eval 'title_at 0 0 19 && notice_ok' ||
  { "$check" title "$out/title.txt" 0 0 19; fail "in 100x20: not the title's first 19 lines and the notice"; }
echo "resized to 100x20: $("$check" title "$out/title.txt" 0 0 19), the notice on the last row"
tmux_ resize-window -t demo -x 80 -y 25
wait_for 10 title_ok || fail "resized back to 80x25: not the title"
tmux_ send-keys -t demo 'C-\'
wait_for 10 ended_with 255 || fail "Ctrl-\\ after the resizes did not end with exit code 255"
check_restored "after the stop, the continue and the resizes"

# --- Run-time error 203: the report on the normal screen, after the restore ---------------------------
run_in_pane -- --terminal --heap 0
wait_for 20 title_ok || fail "the title screen (--heap 0)"
tmux_ send-keys -t demo Enter
wait_for 10 ended_with 203 || fail "--heap 0 did not end with exit code 203"
check_restored "after run-time error 203"
grep -qx "Runtime error 203 at 0000:0A2F." "$out/pane.txt" || fail "the run-time error report is not on the normal screen"
echo "run-time error 203: the report is on the normal screen"

# --- An output that fails: exit code 1, one line, the terminal given back --------------------------------
run_in_pane -- --terminal --dump-text /dev/full
wait_for 20 ended_with 1 || fail "--dump-text /dev/full did not end with exit code 1"
check_restored "after a failed output"
[[ $(cat "$out/stats.txt") == "kalvorin: cannot write '/dev/full': No space left on device" ]] ||
  fail "a failed output: not the one line that says why"
echo "a failed output: $(cat "$out/stats.txt")"

# --- A fatal signal: the terminal given back before the signal does what it did before --------------
run_in_pane -- --terminal-mode truecolor
wait_for 20 title_ok || fail "the title screen (SIGSEGV)"
tmux_ send-keys -t demo Enter
wait_for 20 solid_ok || fail "the solid part (SIGSEGV)"
program=$(cat "$out/pid" 2>/dev/null)
[[ -n "$program" ]] || fail "cannot find the program's process"
kill -SEGV "$program"
# The signal's own end: killed by it (128 + 11), or a sanitizer's report
# (which takes a while to symbolize) and its exit code.
wait_for 40 eval 'tmux_ capture-pane -p -t demo | grep -qE "^exit code [1-9][0-9]*$"' ||
  fail "SIGSEGV did not end the program"
code=$(tmux_ capture-pane -p -t demo | sed -n 's/^exit code //p')
[[ $code != 255 && $code != 0 ]] || fail "SIGSEGV ended the program with exit code $code, as if it were handled"
echo "SIGSEGV during the solid part: exit code $code"
check_restored "after SIGSEGV"

# --- TERM=dumb: one line, exit code 1 -----------------------------------------------------------------
run_in_pane TERM=dumb -- --terminal
wait_for 10 ended_with 1 || fail "TERM=dumb did not end with exit code 1"
tmux_ capture-pane -p -t demo >"$out/pane.txt"
[[ $(grep -c '^kalvorin: ' "$out/stats.txt") == 1 ]] || fail "TERM=dumb: not one line"
echo "TERM=dumb: $(cat "$out/stats.txt")"

# --- An output to standard output, which is the terminal: one line, exit code 2 ------------------------
run_in_pane -- --terminal --record -
wait_for 10 ended_with 2 || fail "--record - in the terminal did not end with exit code 2"
[[ $(grep -c '^kalvorin: ' "$out/stats.txt") == 1 ]] || fail "--record - in the terminal: not one line"
echo "--record - in the terminal: $(cat "$out/stats.txt")"

# --- Symbols in 256 colours, and in 16 on the Linux console's TERM: the faces told apart -------------
for case in "256:" "symbols:TERM=linux"; do
  mode=${case%%:*} env=${case#*:}
  name="--terminal-mode $mode${env:+ with $env}"
  run_in_pane $env -- --terminal-mode "$mode" --stats
  wait_for 20 title_ok || fail "the title screen ($name)"
  tmux_ send-keys -t demo Enter
  sample_faces "$name" solid 0 359
  tmux_ send-keys -t demo Space
  sample_faces "$name" glenz 360 719
  tmux_ send-keys -t demo Space
  wait_for 20 ended_with 0 || fail "$name did not end with exit code 0"
  check_restored "after $name"
  echo "--stats: $(head -n1 "$out/stats.txt")"
done
grep -q 'symbols in 16 colours' "$out/stats.txt" || fail "TERM=linux: the symbols are not in 16 colours"

# --- Pixels in a tmux that passes none on: symbols, and one line after the run that says why -----------
run_in_pane -- --terminal-mode pixels --stats
wait_for 20 title_ok || fail "the title screen (pixels in tmux)"
tmux_ send-keys -t demo Enter
sample_faces "pixels in tmux" solid 0 359
tmux_ send-keys -t demo Space Space
wait_for 20 ended_with 0 || fail "pixels in tmux did not end with exit code 0"
check_restored "after pixels in tmux"
notice="kalvorin: no pixels reach the terminal through this tmux (it draws no sixel, and kitty images need 'set -g allow-passthrough on' and a terminal that draws them): the cube is drawn as symbols"
[[ $(tmux_ capture-pane -p -J -t demo | grep -c '^kalvorin: ') == 1 ]] &&
  tmux_ capture-pane -p -J -t demo | grep -qxF "$notice" || fail "pixels in tmux: not the one line that says why"
echo "pixels in tmux: symbols, and after the run: $notice"

# --- kitty through tmux's passthrough, to a terminal outside that draws kitty images -----------------
# The program starts once the terminal outside is attached (it asks that
# terminal, through tmux, whether it draws kitty images); that terminal stays
# until stop_outer.
pane_waits_for_outer=1 run_in_pane -- --terminal-mode kitty --stats
start_outer "$out/outer.bin" 300
wait_for 20 title_ok || fail "the title screen (kitty through tmux)"
tmux_ send-keys -t demo Enter
placed() { capture "$out/kitty.txt" && "$check" placeholders "$out/kitty.txt" $picture_cells 75; }
wait_for 20 placed || { placed; fail "kitty through tmux: the placeholders"; }
kitty_image() { "$check" kitty-image "$out/outer.bin" "$out/frames" "$1" "$2" 67 25; }
wait_for 20 kitty_image 0 359 || { kitty_image 0 359; fail "kitty through tmux: the solid part's image"; }
echo "kitty through tmux, solid: $(kitty_image 0 359)"
tmux_ send-keys -t demo Space
wait_for 20 kitty_image 360 719 || { kitty_image 360 719; fail "kitty through tmux: the glenz part's image"; }
echo "kitty through tmux, glenz: $(kitty_image 360 719)"
tmux_ send-keys -t demo Space
wait_for 20 ended_with 0 || fail "kitty through tmux did not end with exit code 0"
stop_outer
check_restored "after kitty through tmux"
grep -q 'kitty pixels' "$out/stats.txt" || fail "kitty through tmux: --stats names another kind"
echo "--stats: $(head -n1 "$out/stats.txt")"

# --- Pixels: the sixel stream against the headless frames ----------------------------------------------
# tmux (Debian's) draws no sixel, so a terminal that says it does is played
# on a pseudo-terminal of its own, with cells of 10x20 pixels.
"$check" sixel-terminal "$out/sixel" "$kalvorin" --terminal-mode sixel || fail "the sixel run"
result=$("$check" sixel "$out/sixel.solid" "$out/frames" 0 359 10 20) || fail "the sixel picture during the solid part"
echo "sixel, solid: $result"
result=$("$check" sixel "$out/sixel.glenz" "$out/frames" 360 719 10 20) || fail "the sixel picture during the glenz part"
echo "sixel, glenz: $result"
# Inside tmux, sixel is drawn as symbols, with the line that says why.
run_in_pane -- --terminal-mode sixel
wait_for 20 title_ok || fail "the title screen (sixel in tmux)"
tmux_ send-keys -t demo Enter
sample_faces "sixel in tmux" solid 0 359
tmux_ send-keys -t demo Space Space
wait_for 20 ended_with 0 || fail "sixel in tmux did not end with exit code 0"
check_restored "after sixel in tmux"
tmux_ capture-pane -p -J -t demo | grep -qxF "kalvorin: this tmux draws no sixel images: the cube is drawn as symbols" ||
  fail "sixel in tmux: not the line that says why"
echo "sixel in tmux: symbols, and the line that says why"

echo "terminal test passed"
