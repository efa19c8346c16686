# Sourced by the terminal's scripts that run the program in tmux: a tmux
# server of their own, a new one (a new socket name) for each run, so that no
# server still shutting down can take the next run's commands; the pane that
# runs the program, and what they read of it. Each script sets $out (its
# folder) and $socket_prefix (its servers' names) first.
#
#   tmux_ ARG...             tmux on the script's server ($socket)
#   stop_server              stops that server and takes its socket away, as
#                            the EXIT trap set here does
#   new_server               stops it and names the next one
#   pane_prologue [LINE...]  $out/run.sh's first lines where the terminal is
#                            checked after the run: with $pane_waits_for_outer
#                            set, waits until start_outer's terminal is
#                            attached; prints the line check_given_back looks
#                            for, runs LINE..., keeps the pane's terminal
#                            ($out/tty) and its mode ($out/stty.before)
#   watched_run ERRORS WORD...
#                            the line of run.sh that runs WORD..., standard
#                            error to ERRORS, its process id in $out/pid
#   open_pane                a session "demo" of one 80x25 pane, no status
#                            line, running $out/run.sh, then printing "exit
#                            code N" and waiting
#   fail MESSAGE             a test's failure, with the pane and the run's
#                            standard error ($errors)
#   wait_for SECONDS COMMAND...
#                            until the command succeeds, trying every
#                            $wait_step seconds (0.2)
#   ended_with CODE          the pane's shell printed that exit code
#   capture FILE             the pane with its colours (capture-pane -e)
#   check_given_back NAME    the terminal as the program found it: the
#                            normal screen with the line printed before, the
#                            cursor shown, the terminal's mode as before the
#                            run (and each of $given_back_flags on)
#   check_restored NAME      the same, said
#   start_outer OUT SECONDS [SESSION COLUMNS ROWS]
#                            tmux passing kitty images on, to a terminal
#                            outside it that draws them ($check outer),
#                            attached to SESSION (demo) for SECONDS at most
#                            and keeping what tmux writes to it in OUT;
#                            returns once tmux lists it as attached (a
#                            failure after 30 s)
#   stop_outer               ends that terminal (stop_server does too)
#   check_no_terminal OPTION...
#                            $kalvorin OPTION... with no terminal at all:
#                            exit code 1, one line on standard error
# shellcheck source=../../support/poll.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/poll.sh"

runs=0 outer=
socket="$socket_prefix-$$-$runs"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }

stop_server() {
  stop_outer
  tmux_ kill-server >/dev/null 2>&1
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
}
trap stop_server EXIT

new_server() {
  stop_server
  runs=$((runs + 1))
  socket="$socket_prefix-$$-$runs"
}

pane_prologue() {
  rm -f "$out/outer.attached"
  if [[ -n ${pane_waits_for_outer:-} ]]; then
    printf 'for _ in $(seq 600); do [[ -e %q ]] && break; sleep 0.05; done\n' "$out/outer.attached"
  fi
  echo "printf 'before the run\\n'"
  local line
  for line; do echo "$line"; done
  printf 'tty >%q; stty -g >%q\n' "$out/tty" "$out/stty.before"
}

watched_run() {
  local errors=$1
  shift
  printf '(echo "$BASHPID" >%q; exec' "$out/pid"
  printf ' %q' "$@"
  printf ' 2>%q)\n' "$errors"
}

open_pane() {
  {
    echo 'echo "exit code $?"'
    echo 'sleep 600'
  } >>"$out/run.sh"
  tmux_ new-session -d -x 80 -y 25 -s demo "bash '$out/run.sh'" || fail "tmux did not start"
  tmux_ set -g status off >/dev/null
}

fail() {
  echo "FAIL: $*"
  tmux_ capture-pane -p -t demo >"$out/pane.now" 2>/dev/null && mv "$out/pane.now" "$out/pane.txt"
  [[ -f "$out/pane.txt" ]] && { echo "--- the pane:"; cat "$out/pane.txt"; }
  [[ -s "${errors:-}" ]] && { echo "--- standard error:"; cat "$errors"; }
  exit 1
}

# wait_for SECONDS COMMAND...: poll, the command's output left unseen.
quietly() { "$@" >/dev/null 2>&1; }
wait_for() {
  local seconds=$1
  shift
  poll_step=${wait_step:-0.2} poll "$seconds" quietly "$@"
}

ended_with() { tmux_ capture-pane -p -t demo | grep -qx "exit code $1"; }
capture() { tmux_ capture-pane -p -e -t demo >"$1"; }

given_back_flags=()
check_given_back() {
  local name=$1 tty flag
  tmux_ capture-pane -p -t demo >"$out/pane.txt"
  [[ $(tmux_ display -p -t demo '#{alternate_on}') == 0 ]] || fail "$name: the alternate screen is still on"
  [[ $(tmux_ display -p -t demo '#{cursor_flag}') == 1 ]] || fail "$name: the cursor is hidden"
  grep -qx "before the run" "$out/pane.txt" || fail "$name: the normal screen was not brought back"
  tty=$(cat "$out/tty" 2>/dev/null) && [[ -s "$out/stty.before" ]] || fail "$name: the pane's terminal is unknown"
  [[ $(stty -F "$tty" -g) == "$(cat "$out/stty.before")" ]] ||
    fail "$name: the terminal's mode is not as before the run: $(stty -F "$tty" -a)"
  for flag in "${given_back_flags[@]}"; do
    stty -F "$tty" -a | tr ' ;' '\n\n' | grep -qx "$flag" || fail "$name: $flag is off"
  done
}

check_restored() {
  check_given_back "$1"
  echo "$1: the normal screen is back, cursor shown, the terminal's mode as before"
}

start_outer() {
  tmux_ set -g allow-passthrough on
  "$check" outer "$socket" "${3:-demo}" "$1" "$2" ${4:+"$4" "$5"} &
  outer=$!
  local session=${3:-demo}
  attached() { [[ -n $(tmux_ list-clients -t "$session" 2>/dev/null) ]]; }
  poll_step=0.05 poll 30 attached || fail "the terminal outside tmux did not attach within 30 s"
  touch "$out/outer.attached"
}

stop_outer() {
  [[ -n $outer ]] || return 0
  kill "$outer" 2>/dev/null
  wait "$outer" 2>/dev/null
  outer=
}

check_no_terminal() {
  timeout 20 "$kalvorin" "$@" </dev/null >"$out/no-tty.out" 2>"$out/no-tty.err"
  local code=$?
  [[ $code == 1 && $(wc -l <"$out/no-tty.err") == 1 && ! -s "$out/no-tty.out" ]] ||
    { cat "$out/no-tty.err"; fail "without a terminal: exit code $code, not 1 and one line"; }
  echo "no terminal: $(cat "$out/no-tty.err")"
}
