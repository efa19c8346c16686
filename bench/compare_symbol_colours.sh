#!/usr/bin/env bash
# The performance notes' table of the colours in 256 and 16: for each way of
# drawing the symbols (libchafa's canvas with its options, or the encoder),
# how many of 30 frames of each part (every twelfth of a headless run's)
# pass terminal_check faces: each colour that fills two whole cells has a
# look of its own, in the glenz part a magenta one.
#
#   compare_symbol_colours.sh BUILD_DIR   (build/release: kalvorin, terminal_check, terminal_colour_variants)
#
# VARIANTS, where set, names the ways to compare (terminal_colour_variants.cpp
# says what the names hold).
set -uo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/kalvorin" --headless --dump-frames "$out/frames" >/dev/null || exit 1
for colours in 256 16; do
  for variant in ${VARIANTS:-rgb din99d rgb-nopre din99d-nopre rgb-ordered din99d-ordered rgb-diffusion rgb-median \
                 din99d-stipple-nopre rgb-fgonly din99d-fill-nopre encoder}; do
    line="$colours colours, $variant:"
    for part in solid:0:359 glenz:360:719; do
      IFS=: read -r name first last <<<"$part"
      rm -rf "$out/captures" && mkdir "$out/captures"
      "$build/terminal_colour_variants" "$out/frames" "$variant" "$colours" "$first" "$last" 12 "$out/captures" || exit 1
      passed=0 total=0
      for capture in "$out/captures"/capture-*.txt; do
        frame=${capture##*capture-}; frame=$((10#${frame%.txt}))
        total=$((total + 1))
        "$build/terminal_check" faces "$capture" "$out/frames" "$frame" "$frame" 0 0 67 25 "$name" >/dev/null 2>&1 &&
          passed=$((passed + 1))
      done
      line+=" $name $passed/$total"
    done
    echo "$line"
  done
done
