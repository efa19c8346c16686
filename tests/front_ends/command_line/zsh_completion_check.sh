#!/usr/bin/env bash
# The zsh completion as a zsh user meets it: what `kalvorin --completions
# zsh` prints is put in a folder of $fpath as _kalvorin, an interactive zsh
# in tmux runs compinit, and Tab is pressed after a part of an option, of an
# option's word, of a word of a list and of a file's and a folder's name.
# Every option of --help is in the script.
#
#   zsh_completion_check.sh KALVORIN
set -uo pipefail
kalvorin=$1
fail() { echo "FAIL: $*"; [[ -n ${pane:-} ]] && printf 'the pane:\n%s\n' "$pane"; exit 1; }
command -v zsh >/dev/null || fail "no zsh (make check installs it: tools/packages/test.txt)"
command -v tmux >/dev/null || fail "no tmux (make check installs it: tools/packages/test.txt)"

work=$(mktemp -d) || exit 1
socket=kalvorin-zsh-$$
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT
mkdir -p "$work/functions" "$work/home" "$work/here/frames"
touch "$work/here/run.gif" "$work/here/frame.gif"
"$kalvorin" --completions zsh >"$work/functions/_kalvorin" || fail "kalvorin --completions zsh failed"
for option in $("$kalvorin" --help | grep -oE -- '--[a-z][a-z-]*[a-z]' | sort -u); do
  grep -q -- "'$option[=[']" "$work/functions/_kalvorin" || fail "the zsh completion does not offer $option"
done
cat >"$work/home/.zshrc" <<ZSHRC
fpath=('$work/functions' \$fpath)
autoload -Uz compinit && compinit -u -d '$work/home/.zcompdump'
unsetopt beep
PS1='%% '
cd '$work/here'
ZSHRC
tmux_ new-session -d -s zsh -x 160 -y 40 "env -i PATH='$PATH' TERM=xterm HOME='$work/home' ZDOTDIR='$work/home' zsh -i" ||
  fail "tmux did not start"

# shellcheck source=../../support/poll.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/poll.sh"
pane_has_line() {
  pane=$(tmux_ capture-pane -p -t zsh | sed 's/ *$//')
  grep -qxF -- "$1" <<<"$pane"
}
poll 20 pane_has_line '%' || fail "zsh gave no prompt"

failures=0
# completes TYPED EXPECTED: Tab after TYPED makes the command line EXPECTED.
completes() {
  tmux_ send-keys -t zsh -l "$1"
  tmux_ send-keys -t zsh Tab
  if poll 10 pane_has_line "% $2"; then
    echo "ok: '$1' Tab gives '$2'"
  else
    echo "FAIL: '$1' Tab did not give '$2'; the pane:"
    printf '%s\n' "$pane"
    failures=$((failures + 1))
  fi
  tmux_ send-keys -t zsh C-u C-l
  poll 10 pane_has_line '%' || fail "zsh did not clear its line"
}
completes "kalvorin --headl" "kalvorin --headless"
completes "kalvorin --terminal-mode si" "kalvorin --terminal-mode sixel"
completes "kalvorin --terminal-mode=ki" "kalvorin --terminal-mode=kitty"
# A list's word is followed by the comma for the next (zsh takes it away
# again when a space or Enter follows).
completes "kalvorin --study --overlay faces,or" "kalvorin --study --overlay faces,order,"
completes "kalvorin --completions z" "kalvorin --completions zsh"
completes "kalvorin --record ru" "kalvorin --record run.gif"
completes "kalvorin --dump-frames fr" "kalvorin --dump-frames frames/"
((failures == 0)) || exit 1
echo "zsh loads the completion from \$fpath and completes the options and their values"
