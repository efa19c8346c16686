#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, replays the crash inputs kept in
# fuzz/regressions/, then runs every target for FUZZ_SECONDS (default 60)
# starting from its seed corpus in fuzz/corpus/, and prints the figures.
# The targets run side by side, as many at a time as there are cores: each
# one is built, replayed and fuzzed on one core of its own.
#
#   tools/fuzz.sh                      every target, a minute each
#   FUZZ_SECONDS=3600 tools/fuzz.sh quad span
#   FUZZ_JOBS=2                        how many targets at a time (default: nproc)
#   FUZZ_BUILD=build/fuzz              where binaries, corpora and crashes go
#   FUZZ_FLAGS=...                     more compiler flags
#
# The corpus a run grows is kept in $FUZZ_BUILD/corpus/TARGET and used again
# by the next run; the seeds in the repository are never written. A crash is
# saved as $FUZZ_BUILD/crashes/TARGET-crash-...; copy it into
# fuzz/regressions/TARGET/ once it is fixed, so it is replayed on every run.
# Exit status: 0 when no target found anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-build/fuzz}
cxx=${FUZZ_CXX:-}
if [[ -z "$cxx" ]]; then
  for candidate in clang++-14 clang++; do
    if command -v "$candidate" >/dev/null 2>&1; then cxx=$candidate; break; fi
  done
fi
if [[ -z "$cxx" ]]; then
  echo "fuzz: no clang++ (install clang and libclang-rt-14-dev)" >&2
  exit 1
fi

all_targets=(quad span geometry key_script command_line run)
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=("${all_targets[@]}")

core_sources() { ls src/demo/*.cpp src/display/*.cpp src/geometry/*.cpp src/raster/*.cpp src/scene/*.cpp; }
host_sources() {
  ls src/pc_emulated/*.cpp src/front_ends/headless/*.cpp \
     src/front_ends/common/{options,study_options,script,output_file,indexed_png,gif_recording,frames_folder,outputs,run_outputs}.cpp
}

# Sources, the input length libFuzzer may try, and extra libraries.
sources_of() {
  case $1 in
    quad | span) echo src/raster/quad.cpp src/display/span.cpp fuzz/fuzz_pc.cpp ;;
    geometry) echo src/geometry/rotate.cpp src/geometry/trig.cpp src/geometry/project.cpp \
                   src/geometry/rounding.cpp fuzz/fuzz_pc.cpp ;;
    key_script) echo src/front_ends/common/script.cpp src/pc_emulated/keys.cpp ;;
    command_line) echo src/front_ends/common/options.cpp src/front_ends/common/study_options.cpp \
                       src/front_ends/common/script.cpp src/pc_emulated/keys.cpp ;;
    run) echo $(core_sources) $(host_sources) ;;
    *) echo "fuzz: no target '$1' (targets: ${all_targets[*]})" >&2; return 1 ;;
  esac
}
max_len_of() {
  case $1 in
    quad) echo 17 ;; span) echo 8 ;; geometry) echo 16 ;; run) echo 512 ;; *) echo 4096 ;;
  esac
}
libraries_of() { [[ $1 == run ]] && echo "-lpng -lgif" || true; }

# Beyond undefined behaviour, the integer checks report every implicit
# conversion that changes a value and every signed overflow: each wrap has
# to be an explicit conversion. Unsigned arithmetic wraps by definition, so
# its two checks are left out.
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined,integer,float-divide-by-zero
       -fno-sanitize=unsigned-integer-overflow,unsigned-shift-base -fno-sanitize-recover=all
       -DKALVORIN_VERSION=\"fuzz\" -Isrc -I. ${FUZZ_FLAGS:-})
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Every target named must exist before any is started.
for target in "${targets[@]}"; do sources_of "$target" >/dev/null; done

jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ "$jobs" =~ ^[0-9]+$ ]] || ((jobs < 1)); then
  echo "fuzz: FUZZ_JOBS must be a whole number of at least 1, not '$jobs'" >&2
  exit 1
fi
((jobs > ${#targets[@]})) && jobs=${#targets[@]}

mkdir -p "$build/crashes" "$build/logs"

# One target: build, replay its kept crashes, fuzz. Run as a job of its own;
# leaves its line of the summary in $build/logs/TARGET.summary, what it found
# in TARGET.findings, and exits 1 when it found anything.
fuzz_target() {
  local target=$1 sources binary corpus log status runs time seeds kept coverage
  local summary_file="$build/logs/$target.summary" findings="$build/logs/$target.findings"
  rm -f "$summary_file" "$findings"
  sources=$(sources_of "$target")
  binary="$build/fuzz_$target"
  echo "fuzz: building $target"
  # shellcheck disable=SC2086,SC2046
  if ! "$cxx" "${flags[@]}" -o "$binary" "fuzz/fuzz_$target.cpp" $sources $(libraries_of "$target") \
       >"$build/logs/$target-build.log" 2>&1; then
    cat "$build/logs/$target-build.log" >"$findings"
    echo "$target: BUILD FAILED ($build/logs/$target-build.log)" >"$summary_file"
    return 1
  fi

  # Every crash found so far, replayed first.
  if compgen -G "fuzz/regressions/$target/*" >/dev/null; then
    echo "fuzz: replaying fuzz/regressions/$target"
    if ! "$binary" fuzz/regressions/"$target"/* >"$build/logs/$target-regressions.log" 2>&1; then
      {
        echo "fuzz: $target: a kept crash input fails again, see $build/logs/$target-regressions.log"
        tail -n 30 "$build/logs/$target-regressions.log"
      } >"$findings"
      echo "$target: REGRESSION" >"$summary_file"
      return 1
    fi
  fi

  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/logs/$target.log"
  echo "fuzz: running $target for ${seconds}s"
  status=0
  "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len="$(max_len_of "$target")" \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
    "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  stat() { grep -E "^stat::$1:" "$log" | tail -n 1 | awk '{print $2}' || true; }
  runs=$(stat number_of_executed_units)
  time=$(stat total_time_in_seconds)
  [[ -z "$time" ]] && time=$seconds
  seeds=$(find "fuzz/corpus/$target" -type f | wc -l)
  kept=$(find "$corpus" -type f | wc -l)
  coverage=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | sed -n 's/.*cov: \([0-9]*\).*/\1/p' || true)
  if [[ $status -ne 0 ]]; then
    {
      echo "fuzz: $target FOUND A PROBLEM (exit $status), see $log"
      grep -E "ERROR|SUMMARY|property broken|runtime error|Test unit written" "$log" | head -n 20 || true
    } >"$findings"
    echo "$target: FINDING after ${runs:-?} executions ($log)" >"$summary_file"
    return 1
  fi
  printf '%-13s %10s executions in %4ss, %4s seeds, corpus %5s, coverage %s, no findings\n' \
    "$target" "${runs:-?}" "$time" "$seeds" "$kept" "${coverage:-?}" >"$summary_file"
  echo "fuzz: $target done"
}

# Ctrl-C or a kill of the script ends the targets still running: each job
# and the compiler or fuzzer it runs.
pids=()
# shellcheck disable=SC2317  # called by the trap
stop_targets() {
  for pid in "${pids[@]}"; do
    pkill -TERM -P "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
  done
}
trap 'stop_targets; exit 130' INT TERM

started=$SECONDS
running=0
for target in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_target "$target" &
  pids+=($!)
  running=$((running + 1))
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
trap - INT TERM

summary=()
for target in "${targets[@]}"; do
  if [[ -s "$build/logs/$target.findings" ]]; then cat "$build/logs/$target.findings" >&2; fi
  if [[ -s "$build/logs/$target.summary" ]]; then
    summary+=("$(cat "$build/logs/$target.summary")")
  else
    summary+=("$target: NO RESULT (see $build/logs/)")
    failed=1
  fi
done

echo
echo "fuzz summary ($cxx; AddressSanitizer, UndefinedBehaviorSanitizer and the integer checks; ${seconds}s a target," \
     "$jobs at a time, $((SECONDS - started))s in all):"
printf '  %s\n' "${summary[@]}"
exit $failed
