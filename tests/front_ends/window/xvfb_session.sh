# Sourced by the window's scripts (tests and measurements): a virtual X
# display of their own, the processes they start stopped at their end, and
# the window they wait for. Each script sets $out (its folder) first.
#
#   check_tools TOOL...        each tool is there; the first missing one ends
#                              the script with exit code 1 (a test's failure:
#                              make check installs them all)
#   check_tools --measure PACKAGES TOOL...
#                              the same for a measurement, on standard error,
#                              naming the Debian packages that hold them
#   fail MESSAGE               a test's failure, with the window's output
#   stop_session               stops the window, the window manager and the
#                              display ($window_pid, $wm_pid, $xvfb_pid), as
#                              the EXIT trap set here does
#   start_xvfb WxH             the display, DISPLAY set to it; fails, with
#                              Xvfb's log shown, when it does not start
#   await_window [WHAT]        the window of $window_pid shown and focused, in
#                              $window_id; a failure names WHAT
#   shot FILE [WHAT]           a screenshot of $window_id; a failure names WHAT
#   wait_for_end SECONDS [WHY] the end of $window_pid, its exit code in $code;
#                              a failure (WHY) when it runs on after SECONDS
#   await SECONDS WHAT COMMAND...
#                              runs COMMAND every 0.1 s until it succeeds; a
#                              failure (not within SECONDS s: WHAT) after SECONDS
#   start_measured NAME OPTION...
#                              a measurement's run of $kalvorin OPTION...
#                              under /usr/bin/time (its --stats in
#                              $out/stats), its window (title NAME) focused
#   finish_measured            waits for it, prints its --stats and time's
#                              figures; its exit code in $code

# shellcheck source=../../support/stop_process.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/stop_process.sh"
# shellcheck source=../../support/poll.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/poll.sh"

xvfb_pid= wm_pid= window_pid= window_id=

check_tools() {
  local packages=
  [[ $1 == --measure ]] && { packages=$2; shift 2; }
  local tool
  for tool; do
    command -v "$tool" >/dev/null 2>&1 && continue
    if [[ -n $packages ]]; then
      echo "$tool is missing ($packages)" >&2
    else
      echo "FAIL: $tool is missing (make check installs it)"
    fi
    exit 1
  done
}

fail() {
  echo "FAIL: $*"
  [[ -f "$out/window.log" ]] && { echo "--- the window's output:"; cat "$out/window.log"; }
  exit 1
}

stop_session() {
  stop "$window_pid"
  stop "$wm_pid"
  stop "$xvfb_pid"
}
trap stop_session EXIT

start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s "$out/display" ]] && break; sleep 0.1; done
  [[ -s "$out/display" ]] || { cat "$out/xvfb.log"; return 1; }
  export DISPLAY=":$(head -n1 "$out/display")"
}

await_window() {
  local what=${1:+$1: }
  window_id=$(timeout 30 xdotool search --sync --onlyvisible --pid "$window_pid" 2>/dev/null | head -n1)
  [[ -n "$window_id" ]] || fail "${what}no window appeared"
  timeout 10 xdotool windowfocus --sync "$window_id" || fail "${what}cannot focus the window"
}

shot() {
  timeout 20 import -window "$window_id" "png:$1" || fail "${2:+$2: }cannot take a screenshot"
}

wait_for_end() {
  local seconds=$1 why=${2:-the program did not end within $1 s}
  for _ in $(seq $((seconds * 10))); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$window_pid" 2>/dev/null && fail "$why"
  wait "$window_pid"
  code=$?
  window_pid=
}

await() {
  local seconds=$1 what=$2
  shift 2
  poll "$seconds" "$@" || fail "not within $seconds s: $what"
}

start_measured() {
  local name=$1
  shift
  /usr/bin/time -v -o "$out/time" "$kalvorin" "$@" 2>"$out/stats" &
  window_pid=$!
  window_id=$(timeout 30 xdotool search --sync --onlyvisible --name "$name" 2>/dev/null | head -n1)
  [[ -n "$window_id" ]] || { echo "no window appeared" >&2; exit 1; }
  timeout 10 xdotool windowfocus --sync "$window_id"
}

finish_measured() {
  for _ in $(seq 100); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$window_pid"
  code=$?
  window_pid=
  cat "$out/stats"
  grep -E 'Elapsed|User time|System time|Percent of CPU|Maximum resident' "$out/time" | sed 's/^\t*/time: /'
}
