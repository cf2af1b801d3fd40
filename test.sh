#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test: the dev preset (all tests, then the
# user journeys), the fuzz targets for a minute each, then the asan preset (ASan + UBSan) for the
# tests that need no UI.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/deps.sh
JOBS=$(nproc)
# The sanitizer build's heaviest translation units need about 1.5 GB each: keep the job count
# within the memory the machine has free, so a small runner does not kill the compiler.
MEM_KB=$(awk '/MemAvailable/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
if [ "${MEM_KB:-0}" -gt 0 ]; then
  MEM_JOBS=$((MEM_KB / 1500000))
  [ "$MEM_JOBS" -lt 1 ] && MEM_JOBS=1
  [ "$MEM_JOBS" -lt "$JOBS" ] && JOBS=$MEM_JOBS
fi

# Disk. A runner starts with an empty compiler cache, which then only takes room (up to 5 GB), so
# on a disk with less than 40 GB free the cache is off. A preset's tree is removed once its tests
# passed when the next stage would not fit beside it (a developer's machine with room keeps every
# tree for incremental builds). The sanitiser tree needs about 12 GB, the fuzz tree 1 GB.
free_kb() { df -Pk . | awk 'NR == 2 {print $4}'; }
drop_if_short() { # <needed GB> <trees...>
  local need_kb=$(($1 * 1024 * 1024))
  shift
  if [ "$(free_kb)" -lt "$need_kb" ]; then
    for tree in "$@"; do
      echo "== $(($(free_kb) / 1024)) MB free: removing build/$tree"
      rm -rf "build/$tree"
    done
  fi
}
echo "== free disk: $(($(free_kb) / 1024)) MB"
if [ "$(free_kb)" -lt $((40 * 1024 * 1024)) ] && [ -z "${CCACHE_DISABLE:-}" ]; then
  echo "== less than 40 GB free: compiler cache off"
  export CCACHE_DISABLE=1
fi

echo "== dev build"
cmake --preset dev
cmake --build --preset dev -j "$JOBS"
echo "== dev tests"
ctest --preset dev -j "$JOBS" -LE journey
# Every gallery page in the four languages at 900x680 and 380x400, walked for what is out of
# reach, cut, faint or off-screen; a finding neither list under tools/gallery/check/ names fails.
echo "== gallery layout check"
scripts/gallery_check.sh build/dev
# The user journeys drive the whole client with real-time step limits: they run once the rest
# is done, so a loaded machine does not stretch their waits.
echo "== user journeys"
ctest --preset dev -j "$JOBS" -L journey

drop_if_short 8 dev

echo "== fuzzing (clang, libFuzzer + ASan + UBSan)"
FUZZ_BUILD_JOBS="$JOBS" scripts/fuzz.sh
drop_if_short 20 dev fuzz

echo "== asan build"
cmake --preset asan
cmake --build --preset asan -j "$JOBS"
echo "== asan tests (no UI)"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --preset asan -j "$JOBS"
