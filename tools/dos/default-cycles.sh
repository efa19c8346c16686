#!/usr/bin/env bash
# What Debian's DOSBox does with KALVORIN.EXE as it comes, with its own
# default configuration (cycles=auto, core=auto; written to a fresh
# ~/.dosbox/dosbox-0.74-3.conf): the window's title (DOSBox's speed) at the
# DOS prompt, at the title screen, in each part and at the prompt again;
# DOSBox's share of a host core at the title screen and in each part; and
# each part's frames and missed refreshes (the measurement build,
# tools/dos/build.sh --frame-stats). Once as built, once without the
# start-up's switch to unreal mode (--no-unreal), the moment in protected
# mode that makes cycles=auto go to max.
#
#   tools/dos/default-cycles.sh [OUT_DIR]        (default build/dos-default)
#
# Each part is shown for SECONDS_PER_PART (default 6) seconds.
set -uo pipefail
set -m
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=measuring.sh
source "$here/tools/dos/measuring.sh"
out=${1:-$here/build/dos-default}
seconds=${SECONDS_PER_PART:-6}
need_tools dos-default-cycles dosbox Xvfb xdotool
rm -rf "$out"
mkdir -p "$out"
"$here/tools/dos/build.sh" --frame-stats "$out/as-built" >/dev/null
"$here/tools/dos/build.sh" --frame-stats --no-unreal "$out/no-unreal" >/dev/null
"$here/tools/dos/build.sh" --probe "$out/probe" >/dev/null

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; }
trap cleanup EXIT
start_virtual_display "$out" 1024x768

hz=$(getconf CLK_TCK)

# measure BUILD: one run of BUILD's KALVORIN.EXE, PROBE.EXE before it (a
# program that stays in real mode) and a PAUSE before and after.
measure() {
  local build=$1 dir="$out/run-$1" pid window before
  mkdir -p "$dir/c" "$dir/home"
  cp "$out/$build/KALVORIN.EXE" "$out/probe/PROBE.EXE" "$dir/c/"
  printf 'PROBE > NUL\r\nPAUSE\r\nKALVORIN > STATS.TXT\r\nPAUSE\r\n' >"$dir/c/RUN.BAT"
  HOME="$dir/home" SDL_AUDIODRIVER=dummy dosbox -c "mount c \"$dir/c\"" -c "c:" -c "RUN" -c "exit" \
    >"$dir/dosbox.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n1)
  title() { echo "$build, $1: $(xdotool getwindowname "$window" | sed 's/, Frameskip.*//')"; }
  share() {  # share STAGE: DOSBox's processor time over the next $seconds
    before=$(ticks "$pid")
    sleep "$seconds"
    echo "$build, $1: DOSBox takes $(( ($(ticks "$pid") - before) * 100 / (hz * seconds) ))% of a core"
  }
  sleep 2
  title "the prompt, after PROBE.EXE"
  xdotool windowfocus --sync "$window" key space
  sleep 1
  title "the title screen"
  share "the title screen"
  xdotool windowfocus --sync "$window" key Return
  share "solid"
  title "solid"
  xdotool windowfocus --sync "$window" key space
  share "glenz"
  title "glenz"
  xdotool windowfocus --sync "$window" key space
  sleep 1
  title "the prompt again"
  xdotool windowfocus --sync "$window" key space
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  sed "s/^/$build, /" "$dir/c/STATS.TXT" | tr -d '\r'
}

measure as-built
measure no-unreal
