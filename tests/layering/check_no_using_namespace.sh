#!/usr/bin/env bash
# Checks that no header of src/ has a using-directive (`using namespace X;`)
# at namespace scope: such a directive reaches every file that includes the
# header, and every header after it. Inside a function body it stays there
# and is allowed.
#
#   check_no_using_namespace.sh SRC_DIR
#
# Each header is read with its comments, string and character literals taken
# out; a `{` opens a namespace when what stands before it (since the last
# `;`, `{` or `}`) is `namespace NAME` or `extern "C"`, and any other block
# otherwise. A directive found where only namespaces are open is reported.
set -euo pipefail
src=${1:?usage: check_no_using_namespace.sh SRC_DIR}
cd "$src"

mapfile -t headers < <(find . -type f -name '*.h' | sed 's#^\./##' | sort)
found=$(awk '
  FNR == 1 { depth = 0; blocks = 0; pre = ""; in_comment = 0 }
  # Braces and statements of a stretch of code: the kind of each block opened.
  function scan(text,    i, c) {
    for (i = 1; i <= length(text); ++i) {
      c = substr(text, i, 1)
      if (c == "{") {
        kind[FILENAME, ++depth] = (pre ~ /(namespace[ \t]*[A-Za-z0-9_:]*|extern[ \t]*"")[ \t]*$/) ? "namespace" : "block"
        if (kind[FILENAME, depth] == "block") ++blocks
        pre = ""
      } else if (c == "}") {
        if (depth > 0 && kind[FILENAME, depth] == "block") --blocks
        if (depth > 0) --depth
        pre = ""
      } else if (c == ";") {
        pre = ""
      } else {
        pre = pre c
      }
    }
    pre = pre " "
  }
  {
    line = $0
    # Block comments, across lines.
    if (in_comment) {
      if (index(line, "*/") == 0) next
      line = substr(line, index(line, "*/") + 2); in_comment = 0
    }
    while (match(line, /\/\*/)) {
      rest = substr(line, RSTART + 2)
      if (index(rest, "*/") == 0) { line = substr(line, 1, RSTART - 1); in_comment = 1; break }
      line = substr(line, 1, RSTART - 1) " " substr(rest, index(rest, "*/") + 2)
    }
    sub(/\/\/.*/, "", line)
    gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
    gsub(/'"'"'([^'"'"'\\]|\\.)*'"'"'/, "0", line)
    if (line ~ /^[ \t]*#/) next
    if (match(line, /(^|[^A-Za-z0-9_])using[ \t]+namespace[^A-Za-z0-9_]/)) {
      scan(substr(line, 1, RSTART))
      if (blocks == 0) print FILENAME ":" FNR ": " $0
      scan(substr(line, RSTART + 1))
    } else {
      scan(line)
    }
  }
' "${headers[@]}")

if [[ -n $found ]]; then
  echo "$found"
  echo "$(wc -l <<<"$found") using-directive(s) at namespace scope in headers: name the namespace instead"
  exit 1
fi
echo "no header of src/ has a using-directive at namespace scope (${#headers[@]} headers)"
