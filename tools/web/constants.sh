#!/usr/bin/env bash
# Writes the page's constants, the numbers and names its script shares with
# the C++, from the C++ headers, so that the script copies none by hand:
# every `inline constexpr` at namespace scope of each HEADER, as
#
#   const kalvorinConstants = Object.freeze({
#     page_key_typed: 1,
#     study_overlay_names: Object.freeze(["faces", "order", ...]),
#   });
#
# under its C++ name. A constant is a whole number as it is written (a sign,
# decimal or 0x digits, a suffix such as u: 1u), a string, or an array of
# strings (for an array of structures, each element's string); the script
# stops with an error at one it cannot read (an expression, a name), so
# that the page never gets a wrong value. The build puts the file first in
# the page's script (tools/web/assemble.sh).
#
#   constants.sh OUT.js HEADER...
set -euo pipefail
(($# >= 2)) || { echo "usage: constants.sh OUT.js HEADER..." >&2; exit 2; }
out=$1
shift
for header in "$@"; do [[ -f $header ]] || { echo "constants.sh: no header $header" >&2; exit 1; }; done

awk '
  function fail(message) { print "constants.sh: " FILENAME ": " message > "/dev/stderr"; failed = 1; exit 1 }
  # A whole number as C++ writes it, as JavaScript writes it; "" for anything else.
  function number(text,   t) {
    t = text
    gsub(/^[ ]+|[ ]+$/, "", t)
    gsub(/\047/, "", t)                  # digit separators
    if (t ~ /^-?(0[xX][0-9a-fA-F]+|[0-9]+)[uUlL]*$/) { sub(/[uUlL]+$/, "", t); return t }
    return ""
  }
  # The string literals of `text`, as a JavaScript list of them.
  function strings(text,   list, rest, literal) {
    list = ""
    rest = text
    while (match(rest, /"([^"\\]|\\.)*"/)) {
      literal = substr(rest, RSTART, RLENGTH)
      list = list (list == "" ? "" : ", ") literal
      rest = substr(rest, RSTART + RLENGTH)
    }
    return list
  }
  function emit(name, value) {
    if (name in seen) fail("two constants named " name)
    seen[name] = 1
    body = body "  " name ": " value ",\n"
  }
  # One statement: "inline constexpr TYPE a = 1, b = 2" or "inline constexpr TYPE name[] = {...}".
  function statement(text,   declarators, n, i, name, value, d, v) {
    gsub(/[ \t\n]+/, " ", text)
    sub(/^ /, "", text)
    if (text !~ /^inline constexpr /) return
    if (match(text, /[A-Za-z_][A-Za-z0-9_]*\[[A-Za-z0-9_: ]*\] ?= ?\{/)) {
      name = substr(text, RSTART, RLENGTH)
      sub(/\[.*/, "", name)
      value = strings(substr(text, RSTART + RLENGTH))
      if (value == "") fail(name " is an array of no strings")
      emit(name, "Object.freeze([" value "])")
      return
    }
    sub(/^inline constexpr /, "", text)
    # The declarators: from the first "name = ", split at the commas between them.
    if (!match(text, /[A-Za-z_][A-Za-z0-9_]* ?= ?/)) fail("cannot read: inline constexpr " text)
    text = substr(text, RSTART)
    n = split(text, declarators, /, ?/)
    for (i = 1; i <= n; i++) {
      d = declarators[i]
      if (!match(d, /^[A-Za-z_][A-Za-z0-9_]* ?= ?/)) fail("cannot read \"" d "\" (a string with a comma?)")
      name = d
      sub(/ ?=.*/, "", name)
      v = substr(d, RLENGTH + 1)
      if (v ~ /^"([^"\\]|\\.)*"$/) { emit(name, v); continue }
      value = number(v)
      if (value == "") fail(name " = " v ": not a whole number as it is written")
      emit(name, value)
    }
  }
  # The text of each file, its comments left out, cut into statements at the
  # semicolons outside strings and characters.
  FNR == 1 && NR > 1 { if (pending !~ /^[ \t\n]*$/) fail("ends inside a statement"); pending = "" }
  {
    line = $0
    out = ""
    quote = ""
    while (line != "") {
      c = substr(line, 1, 1)
      if (quote != "") {
        if (c == "\\") { out = out substr(line, 1, 2); line = substr(line, 3); continue }
        if (c == quote) quote = ""
        out = out c; line = substr(line, 2); continue
      }
      if (substr(line, 1, 2) == "//") break
      if (c == "\"" || (c == "\047" && (pending out) !~ /[0-9A-Fa-f]$/)) quote = c  # not a digit separator
      if (c == ";") { statement(pending out); pending = ""; out = ""; line = substr(line, 2); continue }
      if (c == "{" && (pending out) !~ /inline constexpr/) { pending = ""; out = ""; line = substr(line, 2); continue }
      if (c == "}" && (pending out) !~ /inline constexpr/) { pending = ""; out = ""; line = substr(line, 2); continue }
      out = out c; line = substr(line, 2)
    }
    pending = pending out "\n"
  }
  END {
    if (failed) exit 1
    printf "\"use strict\";\n// The numbers and names the page shares with the C++, written by the build\n"
    printf "// (tools/web/constants.sh) from its headers.\n"
    printf "const kalvorinConstants = Object.freeze({\n%s});\n", body
  }
' "$@" >"$out.tmp" || { rm -f "$out.tmp"; exit 1; }
mv "$out.tmp" "$out"
