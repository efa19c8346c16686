#!/usr/bin/env bash
# A whole run of the terminal front end in tmux, for the performance notes:
# Enter after 1 s, Space after 5 s of the solid part and again after 5 s of
# the glenz part; prints the run's two --stats lines. The tmux server is its
# own (a socket of its own) and is stopped at the end. With TERMINAL_CHECK,
# a terminal that draws kitty images is played outside tmux (terminal_check
# outer) and tmux passes the kitty protocol on (allow-passthrough on).
#
#   pace_in_tmux.sh KALVORIN MODE COLUMNS ROWS [TERMINAL_CHECK]
set -uo pipefail
kalvorin=$1 mode=$2 columns=$3 rows=$4 check=${5:-}
out=$(mktemp -d)
socket_prefix=kalvorin-pace
# shellcheck source=tmux_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/tmux_session.sh"
socket="kalvorin-pace-$$"
trap 'stop_server; rm -rf "$out"' EXIT
delay=0
[[ -n $check ]] && delay=0.5
tmux_ new-session -d -x "$columns" -y "$rows" -s pace \
  "$(printf 'sleep %s; %q --terminal-mode %q --stats 2>%q; sleep 600' "$delay" "$kalvorin" "$mode" "$out/stats")"
tmux_ set -g status off >/dev/null
if [[ -n $check ]]; then
  start_outer /dev/null 20 pace "$columns" "$rows"
fi
sleep 1
tmux_ send-keys -t pace Enter
sleep 5
tmux_ send-keys -t pace Space
sleep 5
tmux_ send-keys -t pace Space
for _ in $(seq 50); do [[ -s "$out/stats" ]] && grep -q CPU "$out/stats" && break; sleep 0.1; done
cat "$out/stats"
