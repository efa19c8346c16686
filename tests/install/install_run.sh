#!/usr/bin/env bash
# `make install` into a temporary prefix (the cmake --install that it runs):
# the installed executable runs from there, and the documents are beside it.
#
#   install_run.sh BUILD_DIR VERSION
set -uo pipefail
build=$1 version=$2

prefix=$(mktemp -d /tmp/kalvorin-install-XXXXXX) || exit 1
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; fail "cmake --install failed"; }
rm -f "$prefix.log"
kalvorin=$prefix/bin/kalvorin
[[ -x "$kalvorin" ]] || fail "no executable at $kalvorin"
[[ $("$kalvorin" --version) == "kalvorin $version" ]] || fail "the installed kalvorin --version says '$("$kalvorin" --version)'"
# It needs nothing from the build folder: a headless run from elsewhere.
(cd / && "$kalvorin" --headless --record /dev/stdout | head -c 6 >"$prefix/signature") 2>/dev/null
[[ $(cat "$prefix/signature") == GIF89a ]] || fail "the installed kalvorin did not record a GIF"
[[ -f "$prefix/share/doc/kalvorin/README.md" ]] || fail "README.md is not in share/doc/kalvorin"
echo "installed and ran from $prefix"
