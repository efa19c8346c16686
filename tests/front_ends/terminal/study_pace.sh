#!/usr/bin/env bash
# The study mode playing at 1x, for the performance notes: the run from
# frame 0, Space after 1 s, Esc after 8 s more (the solid part plays for
# about 10 s), then the study's two --stats lines. Symbols in tmux (a server
# of its own, stopped at the end); sixel on a played terminal of the same
# size with tmux's cells, 16x32 pixels (tmux draws no sixel).
#
#   study_pace.sh KALVORIN TERMINAL_CHECK MODE COLUMNS ROWS [OVERLAYS]
set -uo pipefail
kalvorin=$1 check=$2 mode=$3 columns=$4 rows=$5 overlays=${6:-}
out=$(mktemp -d)
socket_prefix=kalvorin-study-pace
# shellcheck source=tmux_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/tmux_session.sh"
socket="kalvorin-study-pace-$$"
trap 'stop_server; rm -rf "$out"' EXIT
args=(--terminal --study --frame 0 --terminal-mode "$mode" --stats)
[[ -n $overlays ]] && args+=(--overlay "$overlays")
if [[ $mode == sixel ]]; then
  "$check" study-sixel "$out/stream" --cells "$columns" "$rows" 16 32 1000:Space 8000:Escape -- \
    /bin/sh -c "$(printf '%q ' "$kalvorin" "${args[@]}") 2>$out/stats" >/dev/null || echo "the sixel run failed"
else
  tmux_ new-session -d -x "$columns" -y "$rows" -s pace \
    "$(printf '%q ' "$kalvorin" "${args[@]}") 2>$out/stats; sleep 600"
  tmux_ set -g status off >/dev/null
  sleep 1
  tmux_ send-keys -t pace Space
  sleep 8
  tmux_ send-keys -t pace Escape
  for _ in $(seq 50); do grep -q CPU "$out/stats" 2>/dev/null && break; sleep 0.1; done
fi
cat "$out/stats"
