#!/usr/bin/env bash
# Writes the web page: page.html with page.css and the page's script put in
# it and the WebAssembly put in the script gzip-compressed (by zopfli, which
# makes the smallest gzip stream; the page unpacks it with
# DecompressionStream) and as base64, so that the page is one file that works
# from any static server and straight from disk. Its Content Security Policy
# allows only that style and that script (by their SHA-256), the compiling of
# WebAssembly, and images from the page itself (the screenshots): nothing is
# fetched, from anywhere.
#
#   assemble.sh SOURCE_DIR KALVORIN.wasm OUT/index.html SCRIPT.js...
#
# The script is the SCRIPT.js files one after the other, in the order given,
# each in SOURCE_DIR unless its path is absolute (the build gives the
# constants written from the C++ headers, page_constants.js, then
# mp4_muxer.js, page_png.js, page_recording.js, page_study.js, and page.js, which uses the
# others' kalvorinConstants, kalvorinMp4, kalvorinPageRecording and
# kalvorinPageStudy).
set -euo pipefail
shopt -u patsub_replacement 2>/dev/null || true  # a '&' in a replacement is a '&'
(($# >= 4)) || { echo "usage: assemble.sh SOURCE_DIR KALVORIN.wasm OUT/index.html SCRIPT.js..." >&2; exit 2; }
source_dir=$1 wasm=$2 out=$3
shift 3

sha256_base64() {  # the SHA-256 of its argument, base64 as CSP writes it
  local hex
  hex=$(printf '%s' "$1" | sha256sum | cut -d' ' -f1)
  # shellcheck disable=SC2059
  printf "$(sed 's/../\\x&/g' <<<"$hex")" | base64 -w0
}

html=$(<"$source_dir/page.html")
css=$(<"$source_dir/page.css")
js=
for part in "$@"; do
  [[ $part == /* ]] || part=$source_dir/$part
  js+=${js:+$'\n'}$(<"$part")
done
command -v zopfli >/dev/null || { echo "assemble.sh: zopfli is missing (Debian's zopfli package)" >&2; exit 1; }
wasm_base64=$(zopfli --i15 -c "$wasm" | base64 -w0)
[[ $html == *@CSP@* && $html == *@CSS@* && $html == *@SCRIPT@* && $js == *@WASM_BASE64@* ]] || {
  echo "assemble.sh: page.html or page.js lacks a placeholder" >&2
  exit 1
}
js=${js/@WASM_BASE64@/$wasm_base64}
csp="default-src 'none'; script-src 'sha256-$(sha256_base64 "$js")' 'wasm-unsafe-eval'; style-src 'sha256-$(sha256_base64 "$css")'; img-src data: blob:; base-uri 'none'; form-action 'none'"
html=${html/@CSP@/$csp}
html=${html/@CSS@/$css}
html=${html/@SCRIPT@/$js}

mkdir -p "$(dirname "$out")"
printf '%s\n' "$html" >"$out.tmp"
mv "$out.tmp" "$out"
