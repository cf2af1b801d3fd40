#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan + UBSan) and runs every fuzz target (fuzz/<name>/,
# executable fuzz_<name>) for a bounded time from its checked-in corpus, all at once.
#
#   scripts/fuzz.sh [seconds per target, default 60] [name...]
#
# New inputs go to build/fuzz/fuzz_runs/<name>/corpus (never into the source tree) and a crashing
# input to build/fuzz/fuzz_runs/<name>/artifacts/, so it can be replayed with
# `build/fuzz/bin/fuzz_<name> <file>`. Any crash, leak, sanitizer report, slow input or other
# non-zero exit fails the script. FUZZ_BUILD_JOBS sets the build's job count (default: all cores).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

SECONDS_EACH=60
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  SECONDS_EACH=$1
  shift
fi
NAMES=("$@")
if [[ ${#NAMES[@]} -eq 0 ]]; then
  for dir in fuzz/*/corpus; do
    name=${dir#fuzz/}
    NAMES+=("${name%/corpus}")
  done
fi

scripts/deps.sh
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1
started=$(date +%s)
echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

BIN=build/fuzz/bin
RUNS=build/fuzz/fuzz_runs
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

echo "== fuzzing ${NAMES[*]} for ${SECONDS_EACH} s each"
declare -A pids
for name in "${NAMES[@]}"; do
  [[ -x $BIN/fuzz_$name && -d fuzz/$name/corpus ]] || { echo "no fuzz target $name"; exit 1; }
  work=$RUNS/$name
  rm -rf "$work/artifacts"
  mkdir -p "$work/corpus" "$work/artifacts"
  # -len_control=0: mutate the seeds at their full size from the start. The seeds are whole
  # requests and documents; the default length ramp would cut them short for most of a minute.
  args=(-max_total_time="$SECONDS_EACH" -len_control=0 -timeout=30 -rss_limit_mb=3072
        -print_final_stats=1 -artifact_prefix="$work/artifacts/")
  [[ -f fuzz/$name/dict ]] && args+=(-dict="fuzz/$name/dict")
  # The build's folder first: libFuzzer writes what it finds into the first folder only.
  "$BIN/fuzz_$name" "${args[@]}" "$work/corpus" "fuzz/$name/corpus" >"$work/log" 2>&1 &
  pids[$name]=$!
done

failed=()
for name in "${NAMES[@]}"; do
  if wait "${pids[$name]}"; then
    stats=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$RUNS/$name/log" | tail -1 || true)
    echo "ok   $name: ${stats:-done}"
  else
    failed+=("$name")
    echo "FAIL $name (log: $RUNS/$name/log, inputs: $RUNS/$name/artifacts/)"
    grep -E 'ERROR|SUMMARY|fuzz_'"$name"':|Test unit written' "$RUNS/$name/log" | head -20 || true
  fi
done
echo "== fuzzing took $(($(date +%s) - started)) s"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
