#!/usr/bin/env bash
# The web page's tests (page.test.mjs, settings.test.mjs, study.test.mjs) in Debian's chromium, driven by
# playwright-core as tests/front_ends/browser/package-lock.json pins it (installed with
# npm ci into the build folder; no browser is downloaded), and its MP4
# muxer's in node (mp4_muxer.test.mjs). The recordings are read back by
# kalvorin_mp4_check, built beside KALVORIN by the host build.
#
#   run.sh PAGE.html KALVORIN
#
# A missing node, npm, chromium or checker fails the tests.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
page=$(realpath "$1") kalvorin=$(realpath "$2")
out=$(dirname "$(dirname "$page")")/browser-tests

fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -f $page ]] || fail "no page at $1 (make web builds it)"
command -v node >/dev/null || fail "node is missing (Node.js 20 or later, with npm)"
command -v npm >/dev/null || fail "npm is missing"
node_major=$(node -p 'process.versions.node.split(".")[0]')
((node_major >= 20)) || fail "node $(node --version) is too old: the tests need 20 or later"
chromium=${KALVORIN_CHROMIUM:-$(command -v chromium || true)}
[[ -n $chromium && -x $chromium ]] || fail "chromium is missing (Debian's chromium package; make check installs it)"
font=
for dir in /usr/share/consolefonts /usr/share/kbd/consolefonts /usr/lib/kbd/consolefonts; do
  [[ -f $dir/default8x16.psf.gz ]] && { font=$dir/default8x16.psf.gz; break; }
done
[[ -n $font ]] || fail "the console font default8x16.psf.gz is missing (Debian's console-data package)"
mp4_check=$(dirname "$kalvorin")/kalvorin_mp4_check
[[ -x $mp4_check ]] || fail "no MP4 checker at $mp4_check (the host build makes it where libavformat-dev, libavcodec-dev," \
  "libswscale-dev and libavutil-dev are installed: tools/packages/test.txt)"

rm -rf "$out/frames" "$out/kept"
mkdir -p "$out/node" "$out/kept"
cp "$here/package.json" "$here/package-lock.json" "$here"/*.mjs "$out/node/"
(cd "$out/node" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) || fail "npm ci failed"

"$kalvorin" --headless --dump-frames "$out/frames" || fail "the headless run failed"
rm -f "$out/share.mp4"
"$kalvorin" --headless --record "$out/share.mp4" || fail "the headless share copy failed"

cd "$out/node"
KALVORIN_PAGE=$page KALVORIN_FRAMES=$out/frames KALVORIN_FONT=$font KALVORIN_TITLE=$here/../../support/expected_title.h \
KALVORIN_CHROMIUM=$chromium KALVORIN_OUT=$out/kept KALVORIN_MP4_CHECK=$mp4_check KALVORIN_BINARY=$kalvorin \
KALVORIN_SHARE=$out/share.mp4 \
KALVORIN_MUXER=$here/../../../src/front_ends/browser/mp4_muxer.js \
  exec node --test --test-concurrency=1 --test-reporter=tap page.test.mjs settings.test.mjs study.test.mjs mp4_muxer.test.mjs
