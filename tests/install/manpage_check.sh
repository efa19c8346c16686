#!/usr/bin/env bash
# The manual page that the build writes (tools/man/manpage.sh) as man shows
# it: no warning from man or groff, a NAME line for whatis, the version the
# program gives, every option --help names, and every word of --help in
# its order (less the two headings the page makes sections of: "usage:" and
# "Exit codes:"; punctuation at a word's end aside), so that nothing the
# program says about itself is lost.
#
#   manpage_check.sh KALVORIN PAGE
set -uo pipefail
kalvorin=$1 page=$2
fail() { echo "FAIL: $*"; exit 1; }
[[ -f $page ]] || fail "no manual page at $page"
command -v man >/dev/null || fail "man is missing (Debian's man-db; tools/packages/deb.txt)"

warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man warns: $warnings"
shown=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>&1) || fail "man -l failed: $shown"
help=$("$kalvorin" --help) || fail "kalvorin --help failed"

grep -qE '^NAME$' <<<"$shown" || fail "no NAME section"
grep -A1 -E '^NAME$' <<<"$shown" | grep -qE '^ +kalvorin - .+' || fail "the NAME line is not 'kalvorin - ...'"
version=$("$kalvorin" --version)
[[ $(tail -n1 <<<"$shown") == "$version "* ]] || fail "the page's footer does not give '$version': $(tail -n1 <<<"$shown")"

missing=()
while read -r option; do
  grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$shown" || missing+=("$option")
done < <(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
[[ ${#missing[@]} -eq 0 ]] || fail "options of --help that the page does not show: ${missing[*]}"

# Each word of --help, in order, must turn up in the page's words after the
# previous one.
lost=$(awk '
  function norm(w) { sub(/[;:.,]+$/, "", w); return w }
  NR == FNR { for (i = 1; i <= NF; i++) page[++p] = norm($i); next }
  FNR == 1 { sub(/^usage:/, "") }
  /^Exit codes:/ { sub(/^Exit codes:/, "") }
  {
    for (i = 1; i <= NF; i++) {
      w = norm($i)
      if (w == "") continue
      while (at < p && page[at + 1] != w) at++
      if (at == p) { print "line " FNR ": \"" $i "\" (" $0 ")"; exit }
      at++
    }
  }' <(printf '%s\n' "$shown") <(printf '%s\n' "$help"))
[[ -z $lost ]] || fail "the page loses --help's words from $lost"
echo "the page shows all of --help's $(wc -w <<<"$help") words in order, and $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u | wc -l) options"
