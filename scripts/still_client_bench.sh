#!/usr/bin/env bash
# Runs a build's still-client bench on both renderers (the software scene graph offscreen, and
# OpenGL on a virtual display of its own) with the margin a busy machine needs, keeps its whole
# output beside the build, and prints its table, or all of it when a target is missed.
#
#   scripts/still_client_bench.sh <build folder>
#
# Every page that must draw nothing draws no frame and a page with a loop draws no faster than
# the display: frames are exact. On OpenGL a loop page's processor time stays within its target
# of the animated yardstick's, measured beside it in the same build at the same time, and the
# sign-in page's memory within its target of that yardstick's (the table prints each limit).
# BENCH_CPU_MARGIN, where set, multiplies the processor time's target (a developer's trial on a
# machine busy with other work). The table goes also to <build folder>/still_client_bench.table,
# for ./test.sh to print once the dev tests are done.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD=${1:?build folder}
LOG=$BUILD/still_client_bench.log
TABLE=$BUILD/still_client_bench.table
rm -f "$TABLE"
MARGIN=()
[[ -n ${BENCH_CPU_MARGIN:-} ]] && MARGIN=(--gate-margin "$BENCH_CPU_MARGIN")
(cd "$BUILD/bin" && exec ./bench_runner_idle "${MARGIN[@]}") >"$LOG" 2>&1
rc=$?
if [[ $rc -ne 0 ]]; then
  cat "$LOG"
  echo "the still-client bench missed a target or failed (exit $rc, above)"
  exit "$rc"
fi
grep -E '^(==|page|resident|a page with a loop|processor time gated|  .*: the yardstick beside it|.*(ok|MISSED)$)' "$LOG" \
  >"$TABLE" || true
cat "$TABLE"
