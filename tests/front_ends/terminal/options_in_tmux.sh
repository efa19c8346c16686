#!/usr/bin/env bash
# The command line in the terminal as its user meets it, in tmux (a server
# of its own for each run): a --keys script typed on the real clock, in the
# terminal asked for (--terminal) and in the one kalvorin falls back to
# where no display can be opened, beside the user's own keys; and an option
# the terminal cannot honour refused in the same way asked for or fallen
# back to: one line that says why, then "see 'kalvorin --help'", exit code 2.
#
#   options_in_tmux.sh KALVORIN TERMINAL_CHECK OUT_DIR
set -uo pipefail

kalvorin=$1 check=$2 out=$3

command -v tmux >/dev/null 2>&1 || { echo "FAIL: tmux is missing (make check installs it)"; exit 1; }

rm -rf "$out"
mkdir -p "$out"
socket_prefix=kalvorin-options errors=$out/err.txt
# shellcheck source=tmux_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/tmux_session.sh"

# What takes the display away: kalvorin then falls back to the terminal.
no_display=(-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)

# run_in_pane [ENV_OPTION...] -- OPTION...: a pane of 80x25 running a shell
# that runs kalvorin (standard error to err.txt) under `env ENV_OPTION...`,
# prints its exit code and waits.
run_in_pane() {
  local env=()
  while [[ $1 != -- ]]; do env+=("$1"); shift; done
  shift
  new_server
  rm -f "$out/err.txt"
  {
    printf 'env'
    printf ' %q' "${env[@]}" "$kalvorin" "$@"
    printf ' 2>%q\n' "$out/err.txt"
  } >"$out/run.sh"
  open_pane
}

# The colours of the solid part's and the glenz part's frames, from the
# headless run of the default script (frames 0-359 and 360-719).
timeout 120 "$kalvorin" --headless --dump-frames "$out/frames" || fail "the headless run failed"
"$check" frame-colours "$out/frames" 0 359 >"$out/solid.colours" || fail "cannot read the solid part's frames"
"$check" frame-colours "$out/frames" 360 719 >"$out/glenz.colours" || fail "cannot read the glenz part's frames"
solid_ok() { capture "$out/solid.txt" && "$check" colours "$out/solid.txt" "$out/solid.colours"; }
glenz_ok() { capture "$out/glenz.txt" && "$check" colours "$out/glenz.txt" "$out/glenz.colours" &&
             ! "$check" colours "$out/glenz.txt" "$out/solid.colours"; }

# --- --keys: the whole run typed by the script, on the real clock -------------------------------------
# Space at frame 100 ends the solid part and Space at frame 200 the glenz
# part: the program ends by itself, with no key from the user, having
# written 200 frames, which take 200 refreshes of 1/70.086 s (2.85 s).
script='0:Enter 100:Space 200:Space'
for how in asked fallen; do
  if [[ $how == asked ]]; then
    run_in_pane -- --terminal --keys "$script" --stats
    name="--terminal --keys '$script'"
  else
    run_in_pane "${no_display[@]}" -- --keys "$script" --stats
    name="--keys '$script' with no display"
  fi
  wait_for 30 ended_with 0 || fail "$name: the run did not end by itself with exit code 0"
  line=$(grep -E '^kalvorin: [0-9.]+ s, .*, 200 frames written' "$out/err.txt") ||
    fail "$name: --stats does not say 200 frames written"
  seconds=${line#kalvorin: }
  seconds=${seconds%% s,*}
  awk -v s="$seconds" 'BEGIN { exit !(s >= 2.8) }' || fail "$name: 200 frames in $seconds s, faster than the real clock"
  echo "$name: exit code 0 with no key typed, $line"
done

# --- --keys beside the user's keys --------------------------------------------------------------------
# The script's Enter ends the title; the user's Space and Space end the two
# parts.
run_in_pane -- --terminal-mode truecolor --keys 0:Enter
wait_for 20 solid_ok || fail "--keys 0:Enter: the solid part did not start with no key from the user"
tmux_ send-keys -t demo Space
wait_for 20 glenz_ok || fail "--keys 0:Enter: the user's Space did not start the glenz part"
tmux_ send-keys -t demo Space
wait_for 20 ended_with 0 || fail "--keys 0:Enter: the user's second Space did not end the run with exit code 0"
echo "--keys 0:Enter: the solid part by the script, the rest by the user's keys, exit code 0"

# --- What the terminal cannot honour: refused alike, asked for or fallen back to -------------------------
# refused HOW EXPECTED_FIRST_LINE_REGEX: the run ended with exit code 2 and
# standard error is that line, then the pointer to --help.
refused() {
  local name=$1 first=$2
  wait_for 10 ended_with 2 || fail "$name: not exit code 2"
  [[ $(wc -l <"$out/err.txt") == 2 ]] || fail "$name: not two lines on standard error"
  head -n1 "$out/err.txt" | grep -qxE "$first" || fail "$name: the line does not say why"
  [[ $(sed -n 2p "$out/err.txt") == "see 'kalvorin --help'" ]] || fail "$name: the second line is not the pointer to --help"
  echo "$name: $(head -n1 "$out/err.txt")"
}
to_stdout='would write into the terminal the demo is shown in; give it a file'
for case in "--scale 3|--scale has no meaning" "--fullscreen|--fullscreen has no meaning" \
            "--square-pixels|--square-pixels has no meaning" "--integer-scale|--integer-scale has no meaning" \
            "--vsync|--vsync has no meaning" "--dump-text -|--dump-text - $to_stdout" \
            "--record -|--record - $to_stdout"; do
  read -ra options <<<"${case%%|*}"
  why=${case#*|}
  [[ $why == *"has no meaning" ]] && { asked_why="$why with --terminal"; fallen_why="$why there"; } ||
    { asked_why=$why; fallen_why=$why; }
  run_in_pane -- --terminal "${options[@]}"
  refused "--terminal ${options[*]}" "kalvorin: $asked_why"
  run_in_pane "${no_display[@]}" -- "${options[@]}"
  if [[ ${options[*]} == "--record -" ]]; then
    # A recording is refused on a terminal before any window is tried.
    refused "${options[*]} with no display" \
      "kalvorin: --record - would write binary into a terminal: send it to a file or a pipe"
  else
    refused "${options[*]} with no display" \
      "kalvorin: no display to open a window on \(.*\), so the terminal runs, and $fallen_why"
  fi
done

echo "options in the terminal: test passed"
