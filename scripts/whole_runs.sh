#!/usr/bin/env bash
# Runs every test program without a UI of a build once as a whole, one process per program,
# several side by side, in the environment ctest gives each case (offscreen, the stand-in peers'
# folder, the sanitisers' options the caller exported).
#
#   scripts/whole_runs.sh <build folder> [jobs] [program...]
#
# The programs are the ones the configure step listed in <build folder>/whole_run_tests.txt.
# A program's output goes to <build folder>/whole_runs/<program>.log; any failure fails the
# script and shows the end of that log.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

BUILD=${1:?build folder}
JOBS=${2:-$(nproc)}
shift $(($# < 2 ? $# : 2))
PROGRAMS=("$@")
if [[ ${#PROGRAMS[@]} -eq 0 ]]; then
  mapfile -t PROGRAMS < <(grep -v '^$' "$BUILD/whole_run_tests.txt")
fi
OUT=$BUILD/whole_runs
rm -rf "$OUT"
mkdir -p "$OUT"
export QT_QPA_PLATFORM=offscreen VUSK_TESTBED_BIN="$PWD/$BUILD/bin"
# A whole run looks for what two cases do to each other (the address checks); leaks are each
# case's own and are checked case by case, where a report names the case that leaked.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# The limit of one whole program: the longest ones run their cases one after another.
LIMIT=${WHOLE_RUN_LIMIT:-1500}

run_one() {
  local name=$1 started rc=0 left filter=()
  started=$(date +%s)
  # The cases tests/whole_run_open.txt names for this program stay out of its whole run.
  left=$(awk -v p="$name" '$1 == p {printf "%s%s", sep, $2; sep=":"}' tests/whole_run_open.txt)
  [[ -n $left ]] && filter=("--gtest_filter=-$left")
  timeout --kill-after=30 "$LIMIT" "$BUILD/bin/$name" --gtest_brief=1 "${filter[@]}" \
    >"$OUT/$name.log" 2>&1 || rc=$?
  echo "$rc $(($(date +%s) - started)) $name" >"$OUT/$name.status"
}
export -f run_one
export BUILD OUT LIMIT

printf '%s\n' "${PROGRAMS[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$1"' _ {}

failed=0
for name in "${PROGRAMS[@]}"; do
  read -r rc seconds _ <"$OUT/$name.status"
  if [[ $rc -eq 0 ]]; then
    echo "ok   $name (${seconds} s)"
  else
    failed=1
    echo "FAIL $name: exit $rc after ${seconds} s (log: $OUT/$name.log)"
    tail -40 "$OUT/$name.log"
  fi
done
exit "$failed"
