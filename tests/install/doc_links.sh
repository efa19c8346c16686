#!/usr/bin/env bash
# Every link of the documents leads somewhere: each relative link and
# picture of each Markdown file (outside code) names a file or folder that
# is there, beside the document as it is installed, and a link to a heading
# (page.md#heading, or #heading in the same page) names a heading that page
# has, as the anchor a Markdown viewer makes of it (lower case, punctuation
# dropped, spaces as hyphens; a repeated heading gets -1, -2, ...). Links
# with a scheme (https:, mailto:) are not followed.
#
#   doc_links.sh DIR [PATH...]
#
# PATHs (files or folders, relative to DIR; default the whole of DIR) are
# where the documents are; run on the clone, on make install's DOCDIR and on
# the Debian package's /usr/share/doc/kalvorin.
set -uo pipefail
dir=${1:?usage: doc_links.sh DIR [PATH...]}
shift
[[ $# -gt 0 ]] || set -- .
fail() { echo "FAIL: $*"; exit 1; }
[[ -d $dir ]] || fail "no folder $dir"

mapfile -t documents < <(cd "$dir" && find "$@" -name '*.md' -type f | sed 's#^\./##' | sort -u)
[[ ${#documents[@]} -gt 0 ]] || fail "no document (*.md) in $dir"

# links FILE: the targets of its links and pictures, one a line, outside
# fenced code and code spans.
links() {
  awk '
    /^[ \t]*```/ { fenced = !fenced; next }
    fenced { next }
    {
      line = $0
      gsub(/`[^`]*`/, "", line)
      while (match(line, /\]\([^) \t]+\)/)) {
        print substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, RSTART + RLENGTH)
      }
    }' "$1"
}

# anchors FILE: the anchors of its headings.
anchors() {
  awk '
    /^[ \t]*```/ { fenced = !fenced; next }
    fenced { next }
    /^#+[ \t]/ {
      text = $0
      sub(/^#+[ \t]+/, "", text)
      sub(/[ \t#]+$/, "", text)
      text = tolower(text)
      gsub(/[]!"#$%&'\''()*+,.\/:;<=>?@[\\^`{|}~]/, "", text)
      gsub(/ /, "-", text)
      anchor = text
      if (text in seen) anchor = text "-" seen[text]
      seen[text]++
      print anchor
    }' "$1"
}

checked=0
broken=()
for document in "${documents[@]}"; do
  here=$(dirname "$dir/$document")
  while IFS= read -r target; do
    [[ $target =~ ^[a-zA-Z][a-zA-Z0-9+.-]*: ]] && continue
    checked=$((checked + 1))
    path=${target%%#*}
    anchor=
    [[ $target == *"#"* ]] && anchor=${target#*#}
    if [[ -z $path ]]; then
      resolved=$dir/$document
    elif [[ $path == /* ]]; then
      resolved=$path
    else
      resolved=$here/$path
    fi
    if [[ ! -e $resolved ]]; then
      broken+=("$document: ($target): there is no $path")
    elif [[ -n $anchor ]]; then
      if [[ $resolved != *.md ]]; then
        broken+=("$document: ($target): $path is no document to have a heading")
      elif ! anchors "$resolved" | grep -qxF -- "$anchor"; then
        broken+=("$document: ($target): ${path:-the page itself} has no heading #$anchor")
      fi
    fi
  done < <(links "$dir/$document")
done

if [[ ${#broken[@]} -gt 0 ]]; then
  printf '%s\n' "${broken[@]}"
  fail "${#broken[@]} of the $checked links in $dir lead nowhere"
fi
echo "the $checked links of ${#documents[@]} documents in $dir all lead somewhere"
