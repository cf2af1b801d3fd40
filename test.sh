#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test: the dev preset (all tests), then
# the asan preset (ASan + UBSan) for the tests that need no UI.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/deps.sh
JOBS=$(nproc)

echo "== dev build"
cmake --preset dev
cmake --build --preset dev -j "$JOBS"
echo "== dev tests"
ctest --preset dev -j "$JOBS"

echo "== asan build"
cmake --preset asan
cmake --build --preset asan -j "$JOBS"
echo "== asan tests (no UI)"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --preset asan -j "$JOBS"
