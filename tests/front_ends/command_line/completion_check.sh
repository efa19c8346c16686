#!/usr/bin/env bash
# The bash completion as bash runs it: what `kalvorin --completions bash`
# prints is loaded, and the function it gives `complete` is called as bash
# calls it (COMP_WORDS, COMP_CWORD, the words bash splits at '='). It must
# offer every option --help names, the values of the options that take one
# of some words (as --help and the README give them), files after an option
# that writes a file and folders after --dump-frames.
#
#   completion_check.sh KALVORIN
set -uo pipefail
kalvorin=$1
fail() { echo "FAIL: $*"; exit 1; }

script=$("$kalvorin" --completions bash) || fail "kalvorin --completions bash failed"
# shellcheck disable=SC1090
source <(printf '%s\n' "$script") || fail "the script does not load"
function=$(complete -p kalvorin 2>/dev/null | sed -n 's/.*-F \([^ ]*\) kalvorin$/\1/p')
[[ -n $function ]] || fail "the script gives kalvorin no completion function: $(complete -p kalvorin 2>&1)"

# offered WORD...: what the completion offers for the command line WORD...
# (the last word is the one completed), sorted, one a line.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function" kalvorin "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}
sorted() { printf '%s\n' "$@" | sort; }
failures=0
expect() {  # expect "WHAT" "EXPECTED LINES" "OFFERED LINES"
  if [[ $2 != "$3" ]]; then
    echo "FAIL: $1: expected [$(tr '\n' ' ' <<<"$2")], offered [$(tr '\n' ' ' <<<"$3")]"
    failures=$((failures + 1))
  fi
}

# Every option of --help, and only those.
options=$("$kalvorin" --help | grep -oE -- '--[a-z][a-z-]*[a-z]' | sort -u)
[[ $(wc -l <<<"$options") -ge 20 ]] || fail "--help names too few options: $options"
expect "kalvorin --" "$options" "$(offered kalvorin --)"
expect "kalvorin ''" "$options" "$(offered kalvorin '')"
expect "kalvorin --he" "$(grep -- '^--he' <<<"$options")" "$(offered kalvorin --he)"
expect "after a flag" "$options" "$(offered kalvorin --headless --)"

# The options that take one of some words.
modes=$(sorted auto pixels sixel kitty symbols truecolor 256 16)
overlays=$(sorted faces order corners sort palette pixel numbers turn side curves coverage all none)
expect "--terminal-mode" "$modes" "$(offered kalvorin --terminal-mode '')"
expect "--terminal-mode s" "$(sorted sixel symbols)" "$(offered kalvorin --terminal --terminal-mode s)"
# bash splits --name=value at the '=': before the value and within it.
expect "--terminal-mode=" "$modes" "$(offered kalvorin --terminal-mode =)"
expect "--terminal-mode=''" "$modes" "$(offered kalvorin --terminal-mode = '')"
expect "--terminal-mode=tr" "truecolor" "$(offered kalvorin --terminal-mode = tr)"
expect "--overlay" "$overlays" "$(offered kalvorin --study --overlay '')"
# --overlay takes a list: the word after the last comma, those before it kept.
expect "--overlay faces,o" "faces,order" "$(offered kalvorin --study --overlay faces,o)"
expect "--overlay faces,sort,p" "$(sorted faces,sort,palette faces,sort,pixel)" \
  "$(offered kalvorin --study --overlay faces,sort,p)"
expect "--frame" "title" "$(offered kalvorin --study --frame '')"
expect "--completions" "$(sorted bash zsh)" "$(offered kalvorin --completions '')"
# A number or a key script: nothing to offer, not the options.
for option in --heap --scale --keys --step --pixel --view-size; do
  expect "$option" "" "$(offered kalvorin "$option" '')"
done

# Files and folders, in a folder of a few.
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/frames"
touch "$work/run.gif" "$work/run.mp4" "$work/view.png"
cd "$work" || exit 1
files=$(sorted frames run.gif run.mp4 view.png)
expect "--record" "$files" "$(offered kalvorin --record '')"
expect "--record r" "$(sorted run.gif run.mp4)" "$(offered kalvorin --record r)"
expect "--dump-text" "$files" "$(offered kalvorin --dump-text '')"
expect "--view" "$files" "$(offered kalvorin --headless --study --view '')"
expect "--dump-frames" "frames" "$(offered kalvorin --dump-frames '')"

((failures == 0)) || exit 1
echo "the completion offers the $(wc -l <<<"$options") options of --help and the values of those that take words, files or folders"
