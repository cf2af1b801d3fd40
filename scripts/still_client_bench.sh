#!/usr/bin/env bash
# Runs a build's still-client bench on both renderers (the software scene graph offscreen, and
# OpenGL on a virtual display of its own) with the margin a busy machine needs, keeps its whole
# output beside the build, and prints its table, or all of it when a target is missed.
#
#   scripts/still_client_bench.sh <build folder>
#
# Every page that must draw nothing draws no frame and a page with a loop draws no faster than
# the display: frames are exact. On OpenGL a page's processor time stays within
# BENCH_CPU_MARGIN (default 4) times its target, since a debug build on a loaded runner is slower
# than the release build the targets are for; memory is printed only. The table goes also to
# <build folder>/still_client_bench.table, for ./test.sh to print once the dev tests are done.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD=${1:?build folder}
LOG=$BUILD/still_client_bench.log
TABLE=$BUILD/still_client_bench.table
rm -f "$TABLE"
(cd "$BUILD/bin" && exec ./bench_runner_idle --gate-margin "${BENCH_CPU_MARGIN:-4}") >"$LOG" 2>&1
rc=$?
if [[ $rc -ne 0 ]]; then
  cat "$LOG"
  echo "the still-client bench missed a target or failed (exit $rc, above)"
  exit "$rc"
fi
grep -E '^(==|page|resident|a page with a loop|  .*: the yardstick beside it|.*(ok|MISSED)$)' "$LOG" \
  >"$TABLE" || true
cat "$TABLE"
