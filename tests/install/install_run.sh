#!/usr/bin/env bash
# `make install` into a temporary prefix (the cmake --install that it runs):
# the installed executable runs from there, and the manual page, the bash and
# zsh completions and the documents are beside it, every link of the
# documents leading to a file installed with them (tests/install/doc_links.sh);
# then `make uninstall` (tools/uninstall.sh) leaves no file behind, and no
# folder that the installation made, while a folder that was there before
# (share/man/man1, as on any system) stays, empty. The build's
# install_manifest.txt and install_folders.txt, which a real `make install`
# wrote and `make uninstall` needs, are put back as they were.
#
#   install_run.sh BUILD_DIR VERSION UNINSTALL
set -uo pipefail
build=$1 version=$2 uninstall=$3

prefix=$(mktemp -d /tmp/kalvorin-install-XXXXXX) || exit 1
records=("$build/install_manifest.txt" "$build/install_folders.txt")
for record in "${records[@]}"; do
  [[ -f $record ]] && cp -p "$record" "$prefix.$(basename "$record")"
done
restore() {
  rm -rf "$prefix"
  for record in "${records[@]}"; do
    kept=$prefix.$(basename "$record")
    if [[ -f $kept ]]; then mv "$kept" "$record"; else rm -f "$record"; fi
  done
}
trap restore EXIT
fail() { echo "FAIL: $*"; exit 1; }
rm -f "${records[@]}"
mkdir -p "$prefix/share/man/man1"

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; fail "cmake --install failed"; }
rm -f "$prefix.log"
kalvorin=$prefix/bin/kalvorin
[[ -x "$kalvorin" ]] || fail "no executable at $kalvorin"
[[ $("$kalvorin" --version) == "kalvorin $version" ]] || fail "the installed kalvorin --version says '$("$kalvorin" --version)'"
# It needs nothing from the build folder: a headless run from elsewhere.
(cd / && "$kalvorin" --headless --record /dev/stdout --format gif | head -c 6 >"$prefix/signature") 2>/dev/null
[[ $(cat "$prefix/signature") == GIF89a ]] || fail "the installed kalvorin did not record a GIF"
docdir=$prefix/share/doc/kalvorin
for file in README.md HACKING.md docs/window.md docs/terminal.md docs/web.md docs/dos.md docs/recording.md \
            docs/study.md docs/lesson.md docs/glossary.md docs/compatibility.md docs/performance.md; do
  [[ -f $docdir/$file ]] || fail "$file is not in share/doc/kalvorin"
done
# The README's links (and every other document's) work where they are installed.
bash "$(dirname "${BASH_SOURCE[0]}")/doc_links.sh" "$docdir" || fail "the installed documents' links lead nowhere"
[[ -f "$prefix/share/man/man1/kalvorin.1" ]] || fail "the manual page is not in share/man/man1"
completion=$prefix/share/bash-completion/completions/kalvorin
[[ -f $completion ]] || fail "the bash completion is not in share/bash-completion/completions"
cmp -s "$completion" <("$kalvorin" --completions bash) ||
  fail "the installed bash completion is not what the installed kalvorin --completions bash prints"
zsh_completion=$prefix/share/zsh/site-functions/_kalvorin
[[ -f $zsh_completion ]] || fail "the zsh completion is not in share/zsh/site-functions"
cmp -s "$zsh_completion" <("$kalvorin" --completions zsh) ||
  fail "the installed zsh completion is not what the installed kalvorin --completions zsh prints"
rm -f "$prefix/signature"
echo "installed and ran from $prefix"

"$uninstall" "$build" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; fail "uninstall failed"; }
rm -f "$prefix.log"
left=$(cd "$prefix" && find . -mindepth 1 | sort)
[[ $left == "$(printf '%s\n' ./share ./share/man ./share/man/man1)" ]] ||
  fail "uninstall left, beside the folders that were there before: $(grep -v -x -e ./share -e ./share/man -e ./share/man/man1 <<<"$left")"
echo "uninstalled: no file left under $prefix, and only the folders that were there before"
