#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ (the fuzz preset: clang,
# AddressSanitizer, UndefinedBehaviorSanitizer and the integer checks),
# replays the crash inputs kept in fuzz/regressions/, then runs every target
# for FUZZ_SECONDS (default 60) starting from its seed corpus in fuzz/corpus/,
# and prints the figures. The targets are built first, FUZZ_JOBS compilers
# at a time; then they run side by side, as many at a time as there are
# cores: each one is replayed and fuzzed on one core of its own.
#
#   tools/fuzz/run.sh                  every target, a minute each
#   FUZZ_SECONDS=3600 tools/fuzz/run.sh quad span
#   FUZZ_JOBS=2                        how many targets at a time (default: nproc)
#   FUZZ_BUILD=build/fuzz              where binaries, corpora and crashes go (the preset's folder)
#   FUZZ_CXX=clang++                   another clang (default clang++-14, as the preset)
#   FUZZ_FLAGS=...                     more compiler (and linker) flags
#
# The corpus a run grows is kept in $FUZZ_BUILD/corpus/TARGET and used again
# by the next run; the seeds in the repository are never written. A crash is
# saved as $FUZZ_BUILD/crashes/TARGET-crash-...; copy it into
# fuzz/regressions/TARGET/ once it is fixed, so it is replayed on every run.
# Exit status: 0 when no target found anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-build/fuzz}
preset_cxx=clang++-14  # CMakePresets.json's fuzz preset
cxx=${FUZZ_CXX:-}
if [[ -z "$cxx" ]]; then
  for candidate in "$preset_cxx" clang++; do
    if command -v "$candidate" >/dev/null 2>&1; then cxx=$candidate; break; fi
  done
fi
if [[ -z "$cxx" ]] || ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: no clang++ (install clang and libclang-rt-14-dev)" >&2
  exit 1
fi

# The targets of fuzz/CMakeLists.txt, in the summary's order, and the input
# length libFuzzer may try for each.
all_targets=(quad span geometry key_script command_line run terminal_keys terminal_answers study_settings)
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=("${all_targets[@]}")

max_len_of() {
  case $1 in
    quad) echo 17 ;; span) echo 8 ;; geometry) echo 16 ;; run) echo 512 ;; study_settings) echo 512 ;; *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Every target named must exist before any is started.
for target in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $target "* ]] || {
    echo "fuzz: no target '$target' (targets: ${all_targets[*]})" >&2
    exit 1
  }
done

jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ "$jobs" =~ ^[0-9]+$ ]] || ((jobs < 1)); then
  echo "fuzz: FUZZ_JOBS must be a whole number of at least 1, not '$jobs'" >&2
  exit 1
fi
build_jobs=$jobs
((jobs > ${#targets[@]})) && jobs=${#targets[@]}

mkdir -p "$build/crashes" "$build/logs"
for target in "${targets[@]}"; do
  rm -f "$build/logs/$target.summary" "$build/logs/$target.findings" "$build/logs/$target-build.log"
done

started=$SECONDS

# The build: the fuzz preset's, in $build (FUZZ_FLAGS as KALVORIN_FUZZ_FLAGS),
# then the targets named, all at once; when that fails, each alone, so that
# the summary tells which failed and the others still run.
if ! cmake --preset fuzz -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DKALVORIN_FUZZ_FLAGS="${FUZZ_FLAGS:-}" \
     >"$build/logs/configure.log" 2>&1; then
  cat "$build/logs/configure.log" >&2
  echo "fuzz: configuring the fuzz build in $build failed ($build/logs/configure.log)" >&2
  exit 1
fi
for target in "${targets[@]}"; do echo "fuzz: building $target"; done
if ! cmake --build "$build" -j "$build_jobs" --target "${targets[@]/#/fuzz_}" >"$build/logs/build.log" 2>&1; then
  for target in "${targets[@]}"; do
    if ! cmake --build "$build" -j "$build_jobs" --target "fuzz_$target" >"$build/logs/$target-build.log" 2>&1; then
      cat "$build/logs/$target-build.log" >"$build/logs/$target.findings"
      echo "$target: BUILD FAILED ($build/logs/$target-build.log)" >"$build/logs/$target.summary"
    fi
  done
fi

# One target: replay its kept crashes, fuzz. Run as a job of its own; leaves
# its line of the summary in $build/logs/TARGET.summary, what it found in
# TARGET.findings, and exits 1 when it found anything (or did not build).
fuzz_target() {
  local target=$1 binary corpus log status runs time seeds kept coverage
  local summary_file="$build/logs/$target.summary" findings="$build/logs/$target.findings"
  [[ -s $summary_file ]] && return 1  # BUILD FAILED
  binary="$build/fuzz_$target"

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
  printf '%-16s %10s executions in %4ss, %4s seeds, corpus %5s, coverage %s, no findings\n' \
    "$target" "${runs:-?}" "$time" "$seeds" "$kept" "${coverage:-?}" >"$summary_file"
  echo "fuzz: $target done"
}

# Ctrl-C or a kill of the script ends the targets still running: each job
# and the fuzzer it runs.
pids=()
# shellcheck disable=SC2317  # called by the trap
stop_targets() {
  for pid in "${pids[@]}"; do
    pkill -TERM -P "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
  done
}
trap 'stop_targets; exit 130' INT TERM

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
