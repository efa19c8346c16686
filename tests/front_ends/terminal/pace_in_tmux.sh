#!/usr/bin/env bash
# A whole run of the terminal front end in tmux, for the performance notes:
# Enter after 1 s, Space after 5 s of the solid part and again after 5 s of
# the glenz part; prints the run's two --stats lines. The tmux server is its
# own (a socket of its own) and is stopped at the end.
#
#   pace_in_tmux.sh KALVORIN MODE COLUMNS ROWS
set -uo pipefail
kalvorin=$1 mode=$2 columns=$3 rows=$4
out=$(mktemp -d)
socket="kalvorin-pace-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server >/dev/null 2>&1; rm -rf "$out"' EXIT
tmux_ new-session -d -x "$columns" -y "$rows" -s pace \
  "$(printf '%q --terminal-mode %q --stats 2>%q; sleep 600' "$kalvorin" "$mode" "$out/stats")"
tmux_ set -g status off >/dev/null
sleep 1
tmux_ send-keys -t pace Enter
sleep 5
tmux_ send-keys -t pace Space
sleep 5
tmux_ send-keys -t pace Space
for _ in $(seq 50); do [[ -s "$out/stats" ]] && grep -q CPU "$out/stats" && break; sleep 0.1; done
cat "$out/stats"
