#!/usr/bin/env bash
# Writes the manual page kalvorin.1 from what `kalvorin --help` prints, so
# that the page says what the program says: the usage lines as SYNOPSIS,
# the paragraph after them as DESCRIPTION, each paragraph of options as a
# subsection of OPTIONS (its heading, or else its first option's name, each
# option with its text, the notes in between), the other paragraphs as they are, and "Exit codes: N what;
# ..." as EXIT STATUS. Only NAME, FILES, the MS-DOS program's section and
# SEE ALSO are written here. CMake runs it after linking kalvorin.
#
#   tools/man/manpage.sh OUT KALVORIN DOCDIR SHAREDIR [FILE...]
#
# DOCDIR is where the README, HACKING.md and docs/ are installed; FILEs are the names
# of the files installed in SHAREDIR (the package's index.html,
# KALVORIN.EXE, BREAKKEY.COM), none by default.
set -euo pipefail
out=$1 kalvorin=$2 docdir=$3 sharedir=$4
shift 4
shared=("$@")

help=$("$kalvorin" --help)
version=$("$kalvorin" --version)
version=${version#kalvorin }

# esc TEXT: TEXT as roff text: backslashes, minus signs that stay ASCII
# when rendered (and are never broken across lines), quotes, and a dot or
# quote at the start of a line.
esc() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/'/\\\\(aq/g" -e 's/`/\\(ga/g' -e 's/^[.]/\\\&./'; }

{
  printf '.TH KALVORIN 1 "" "kalvorin %s" "User Commands"\n' "$version"
  echo '.nh'
  echo '.ad l'
  echo '.SH NAME'
  echo 'kalvorin \- a small 1990s PC demo: a text title screen, then a cube rotating in 320x200 with 256 colours'
  awk '
    function flush_item() {
      if (tag != "") { print ".TP"; print tag_roff(tag); if (text != "") print text }
      else if (note != "") { print ".PP"; print note }
      tag = ""; text = ""; note = ""
    }
    function tag_roff(t,   words, n, i, r) {
      n = split(t, words, " ")
      r = ""
      for (i = 1; i <= n; i++) {
        r = r (i > 1 ? " " : "") (words[i] ~ /^\\-/ ? "\\fB" : "\\fI") words[i] "\\fR"
      }
      return r
    }
    function add(s, t) { return s == "" ? t : s "\n" t }
    # A paragraph of --help, in lines[1..n].
    function paragraph(   i, line, heading, has_options, codes, k, parts, m) {
      count++
      if (count == 1) {                      # the usage lines
        print ".SH SYNOPSIS"; print ".nf"
        for (i = 1; i <= n; i++) {
          line = lines[i]
          if (i == 1) sub(/^usage: /, "", line); else sub(/^       /, "", line)
          print line
        }
        print ".fi"
        return
      }
      if (count == 2) {
        print ".SH DESCRIPTION"
        for (i = 1; i <= n; i++) print lines[i]
        print ".SH OPTIONS"
        return
      }
      if (lines[1] ~ /^Exit codes: /) {
        codes = lines[1]
        for (i = 2; i <= n; i++) codes = codes " " lines[i]
        sub(/^Exit codes: /, "", codes)
        sub(/\.$/, "", codes)
        m = split(codes, parts, /; /)
        exit_status = ".SH \"EXIT STATUS\""
        for (k = 1; k <= m; k++) {
          if (match(parts[k], /^[0-9]+ /)) {
            exit_status = exit_status "\n.TP\n.B " substr(parts[k], 1, RLENGTH - 1) "\n" substr(parts[k], RLENGTH + 1)
          } else {
            exit_status = exit_status "\n.PP\n" parts[k]
          }
        }
        return
      }
      has_options = 0
      for (i = 1; i <= n; i++) if (lines[i] ~ /^  \\-/) has_options = 1
      if (!has_options) {
        print ".PP"
        for (i = 1; i <= n; i++) print lines[i]
        return
      }
      heading = ""
      for (i = 1; i <= n && lines[i] !~ /^ /; i++) heading = heading (heading == "" ? "" : " ") lines[i]
      if (heading == "") {                   # named after its first option
        heading = lines[i]; sub(/^  (\\-)+/, "", heading); sub(/ .*/, "", heading)
        heading = toupper(substr(heading, 1, 1)) substr(heading, 2)
      }
      sub(/:$/, "", heading)
      print ".SS \"" heading "\""
      tag = ""; text = ""; note = ""
      for (; i <= n; i++) {
        line = lines[i]
        if (line ~ /^  \\-/) {                # an option: its name, 2 spaces or more, its text
          flush_item()
          sub(/^  /, "", line)
          if (match(line, /   *[^ ]/)) {
            tag = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH - 1)
          } else {
            tag = line; text = ""
          }
        } else if (line ~ /^   /) {           # more of the option or the note
          sub(/^ +/, "", line)
          if (tag != "") text = add(text, line); else note = add(note, line)
        } else {                              # a note under the options
          sub(/^ +/, "", line)
          if (tag != "") flush_item()
          note = add(note, line)
        }
      }
      flush_item()
    }
    /^$/ { if (n > 0) paragraph(); n = 0; next }
    { lines[++n] = $0 }
    END {
      if (n > 0) paragraph()
      if (exit_status != "") print exit_status
    }
  ' < <(esc <<<"$help")

  echo '.SH FILES'
  echo '.TP'
  echo "$docdir/README.md" | esc | sed 's/^/.I /'
  echo 'What it is, how to build, install and test it, the keys, the options and'
  echo 'the exit codes, with a link to the page of each place it runs.'
  echo '.TP'
  echo "$docdir/docs/" | esc | sed 's/^/.I /'
  echo 'A page for each place it runs, with every option and key in detail:'
  echo 'window.md, terminal.md, web.md, dos.md (the MS\-DOS program), recording.md'
  echo '(headless runs, the frames, the GIF and the MP4) and study.md; then'
  echo 'glossary.md, compatibility.md (what is exact and what differs) and'
  echo 'performance.md (the figures).'
  echo '.TP'
  echo "$docdir/HACKING.md" | esc | sed 's/^/.I /'
  echo 'Working on it: the layers, a new front end, the tests, measuring.'
  dos=0
  for name in "${shared[@]}"; do
    echo '.TP'
    echo "$sharedir/$name" | esc | sed 's/^/.I /'
    case $name in
      index.html) echo 'The web page: the same demo in one HTML file that fetches nothing; open it in' \
                       'a browser, or put it on any static web host.' ;;
      KALVORIN.EXE) dos=1; echo 'The MS\-DOS program (386 with a floating\-point unit, a VGA, real mode).' ;;
      BREAKKEY.COM) echo 'For DOSBox only: makes Ctrl+Pause the Ctrl\-Break of a PC'"\\(aq"'s BIOS.' ;;
      *) echo 'Part of the package.' ;;
    esac
  done
  if [[ $dos == 1 ]]; then
    echo '.SH MS\-DOS'
    echo 'The MS\-DOS program runs in DOSBox with its default configuration, BREAKKEY'
    echo 'first (DOSBox 0.74 has no key for Ctrl\-Break without it):'
    echo '.PP'
    echo '.nf'
    printf 'dosbox \\-c "mount c %s" \\-c "c:" \\-c "BREAKKEY" \\-c "KALVORIN" \\-c "exit"\n' "$(esc <<<"$sharedir")"
    echo '.fi'
  fi
  echo '.SH "SEE ALSO"'
  if [[ $dos == 1 ]]; then echo '.BR dosbox (1),'; fi
  echo "$docdir/README.md" | esc | sed 's/^/.I /'
} >"$out.tmp"
mv "$out.tmp" "$out"
