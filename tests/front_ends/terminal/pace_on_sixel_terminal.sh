#!/usr/bin/env bash
# The sixel mode's whole run for the performance notes, where tmux (Debian's)
# draws no sixel and the program would draw symbols: on a pseudo-terminal
# that answers as a terminal drawing sixel would (terminal_check pace-sixel),
# cells of 16x32 pixels as tmux gives them, Enter after 1 s and Space after
# 5 s of each part; prints the run's two --stats lines.
#
#   pace_on_sixel_terminal.sh KALVORIN TERMINAL_CHECK COLUMNS ROWS
set -uo pipefail
kalvorin=$1 check=$2 columns=$3 rows=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$check" pace-sixel "$columns" "$rows" "$out/stats" "$kalvorin" --terminal-mode sixel --stats >/dev/null
cat "$out/stats"
