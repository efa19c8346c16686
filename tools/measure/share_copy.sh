#!/usr/bin/env bash
# The headless share copy (--record FILE.mp4) as players show it: every frame
# of the default run against the frame --dump-frames writes, enlarged 4
# times (PSNR, worst frame and median), as Debian's chromium plays it in a
# <video> read back through a canvas, and as ffmpeg's default conversion to
# RGB makes it (where ffmpeg is installed); and how long each took.
# docs/recording.md ("The shape") gives the figures.
#
#   tools/measure/share_copy.sh KALVORIN [CHROMIUM]
#
# KALVORIN is the executable (build/release/kalvorin). playwright-core is
# installed from tests/front_ends/browser/package-lock.json into the build
# folder beside it (npm ci; no browser is downloaded).
set -euo pipefail
here=$(cd "$(dirname "$0")/../../tests/front_ends/browser" && pwd)
kalvorin=$(realpath "$1")
chromium=${2:-$(command -v chromium)}
node_dir=$(dirname "$kalvorin")/measure-share-node
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

mkdir -p "$node_dir"
cp "$here/package.json" "$here/package-lock.json" "$here"/*.mjs "$node_dir/"
(cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
"$kalvorin" --headless --dump-frames "$out/frames"
"$kalvorin" --headless --record "$out/share.mp4"
echo "share copy: $(stat -c %s "$out/share.mp4") bytes"
cd "$node_dir"
node measure_share.mjs "$out/share.mp4" "$out/frames" "$chromium"
