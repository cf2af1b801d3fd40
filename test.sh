#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test: the dev preset (all tests, ten
# rounds of the root-view cases in one process among them, then the user journeys), the fuzz
# targets for a minute each side by side, then the asan preset (ASan + UBSan) per case, and the
# programs without a UI once each as a whole. It ends with the time of each stage and the tests
# that could not run on this machine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# The disk's free KiB where the trees are.
free_kb() { df -Pk . | awk 'NR == 2 {print $4}'; }

# ---- stage times, printed at the end whatever the outcome ----
STAGE_NAMES=()
STAGE_TIMES=()
STAGE_FREE=()
stage_name=""
stage_started=0
stage() { # <name>: ends the running stage, starts the next
  local now
  now=$(date +%s)
  if [[ -n $stage_name ]]; then
    STAGE_NAMES+=("$stage_name")
    STAGE_TIMES+=($((now - stage_started)))
    STAGE_FREE+=("$(awk -v kb="$(free_kb)" 'BEGIN {printf "%.1f", kb / 1048576}')")
  fi
  stage_name=$1
  stage_started=$now
  [[ -n $1 ]] && echo "== $1"
  return 0
}

# ---- tests that could not run here ----
# No test is repeated: a test that fails, fails the run. A test that cannot run on this machine
# (a security suite that needs root, a case that needs a display or a service the machine lacks)
# skips with its reason; every such test is listed at the end, and in
# build/<preset>/skipped_tests.txt, so a skip is seen, not passed over.
SKIPPED=()
run_ctest() { # <preset> <ctest arguments...>
  local preset=$1 log
  shift
  log="build/$preset/ctest_$(date +%s%N).log"
  mkdir -p "build/$preset"
  local status=0
  ctest --preset "$preset" "$@" 2>&1 | tee "$log" || status=$?
  local name
  while IFS= read -r name; do
    [[ -n $name ]] || continue
    SKIPPED+=("$preset: $name")
    echo "$name" >>"build/$preset/skipped_tests.txt"
  done < <(awk '
    /\*\*\*Skipped/ && match($0, /Test +#[0-9]+: [^ ]+ /) {
      split(substr($0, RSTART, RLENGTH), part, ": ")
      name = part[2]; sub(/ +$/, "", name)
      print name
    }' "$log" | sort -u)
  return "$status"
}

kill_tree() { # <pid>: the process and everything it started
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}

finish() {
  local rc=$?
  # A build still running behind a failed stage ends with the run.
  if [[ -n ${BEHIND_PID:-} ]] && kill -0 "$BEHIND_PID" 2>/dev/null; then
    kill_tree "$BEHIND_PID"
    # Its group may be held (the journeys' stage): a held process takes the signal once let go.
    kill -TERM -- "-$BEHIND_PID" 2>/dev/null || true
    kill -CONT -- "-$BEHIND_PID" 2>/dev/null || true
  fi
  if [[ -n ${WHOLE_PID:-} ]] && kill -0 "$WHOLE_PID" 2>/dev/null; then kill_tree "$WHOLE_PID"; fi
  stage ""
  echo "== stage times (and the disk's free GB at each stage's end)"
  local i
  for i in "${!STAGE_NAMES[@]}"; do
    printf '%-40s %4d:%02d %7s GB\n' "${STAGE_NAMES[$i]}" $((STAGE_TIMES[i] / 60)) \
      $((STAGE_TIMES[i] % 60)) "${STAGE_FREE[$i]}"
  done
  if [[ ${#SKIPPED[@]} -gt 0 ]]; then
    echo "== skipped (each one's output says why: a suite that needs root, a display or a service this machine lacks)"
    printf '  %s\n' "${SKIPPED[@]}"
  else
    echo "== no test was skipped"
  fi
  exit "$rc"
}
trap finish EXIT

# CI (CI=true, as hosted runners set it) treats a compiler warning as an error in the dev build
# and in the sanitiser build, which is optimised (-O1) and so shows the optimiser's warnings.
WERROR=OFF
[[ ${CI:-} == true ]] && WERROR=ON

stage "dependencies"
scripts/deps.sh
JOBS=$(nproc)
# The sanitizer build's heaviest translation units (a batch of eight test files) need about 2 GB
# each: keep the job count within the memory the machine has free, so a small runner does not
# kill the compiler.
MEM_KB=$(awk '/MemAvailable/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
if [ "${MEM_KB:-0}" -gt 0 ]; then
  MEM_JOBS=$((MEM_KB / 2200000))
  [ "$MEM_JOBS" -lt 1 ] && MEM_JOBS=1
  [ "$MEM_JOBS" -lt "$JOBS" ] && JOBS=$MEM_JOBS
fi

# Disk and the compiler cache. A CI runner starts with an empty cache, and the three trees share
# no object, so there the cache gives no hit and only costs the time to store its objects and the
# room (up to 5 GB): under CI it is off, and on a disk with less than 40 GB free too. A preset's
# tree is removed once its tests passed when the next stage would not fit beside it (a
# developer's machine with room keeps every tree for incremental builds). The room each needs,
# measured with a margin: the sanitiser tree ASAN_GB, the fuzz tree FUZZ_GB, and what the dev
# tree's tests and layout check write into it DEV_RUN_GB.
ASAN_GB=16
FUZZ_GB=1
DEV_RUN_GB=2
need_room() { # <GB> <what>: stops the run with the reason when the disk has less free
  if [ "$(free_kb)" -lt $(($1 * 1024 * 1024)) ]; then
    echo "== the $2 needs $1 GB free; the disk has $(($(free_kb) / 1024)) MB"
    return 1
  fi
}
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
if [ -z "${CCACHE_DISABLE:-}" ]; then
  if [[ ${CI:-} == true ]]; then
    echo "== CI: compiler cache off"
    export CCACHE_DISABLE=1
  elif [ "$(free_kb)" -lt $((40 * 1024 * 1024)) ]; then
    echo "== less than 40 GB free: compiler cache off"
    export CCACHE_DISABLE=1
  fi
fi

rm -f build/dev/skipped_tests.txt build/asan/skipped_tests.txt
stage "dev build"
cmake --preset dev -DVUSK_WERROR="$WERROR"
cmake --build --preset dev -j "$JOBS"
# From here on the two sanitiser trees (fuzz, then asan) build behind the remaining dev stages,
# at a lower priority, when the disk holds every tree at once: the tests (the long gallery and
# root-view ones most) and the layout check leave cores idle while they wait, and the fuzz
# targets run for a fixed time, so the build takes the cores they leave. It is held while the journeys run (their steps
# have real-time limits).
BEHIND_PID=""
BEHIND_LOG=build/behind_build.log
rm -f build/.fuzz_built build/.asan_built
build_behind() {
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1
  local rc=0
  # The compilers run at idle priority: they get only the processor time the tests leave,
  # however busy the rest of the machine is (a limit on the machine's load would also stop them
  # for work that is not ours). Their memory is not so shared: the job count leaves 6 GB of what
  # is free now to the stages in front (the layout check sizes itself to what it finds free).
  local idle=(chrt --idle 0)
  "${idle[@]}" true 2>/dev/null || idle=(nice -n 19)
  local jobs kb
  kb=$(awk '/MemAvailable/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
  jobs=$(((kb - 6 * 1024 * 1024) / 2200000))
  [ "$jobs" -gt "$JOBS" ] && jobs=$JOBS
  [ "$jobs" -lt 1 ] && jobs=1
  echo "== building behind with $jobs jobs"
  { cmake --preset fuzz >/dev/null && "${idle[@]}" cmake --build --preset fuzz -j "$jobs"; } || rc=$?
  echo "$rc" >build/.fuzz_built
  rc=0
  { cmake --preset asan -DVUSK_WERROR="$WERROR" >/dev/null &&
    "${idle[@]}" cmake --build --preset asan -j "$jobs"; } || rc=$?
  echo "$rc" >build/.asan_built
}
wait_behind() { # <tree>: waits for its build behind and fails when it failed
  [[ -n $BEHIND_PID ]] || return 0
  while [[ ! -f build/.$1_built ]]; do
    if ! kill -0 "$BEHIND_PID" 2>/dev/null && [[ ! -f build/.$1_built ]]; then
      echo "the $1 build behind ended without a result"; tail -40 "$BEHIND_LOG"; return 1
    fi
    sleep 2
  done
  if [[ $(cat "build/.$1_built") != 0 ]]; then
    echo "the $1 build failed:"; grep -E 'FAILED|error' "$BEHIND_LOG" | head -20; tail -40 "$BEHIND_LOG"
    return 1
  fi
}
if [ "$(free_kb)" -ge $(((ASAN_GB + FUZZ_GB + DEV_RUN_GB) * 1024 * 1024)) ]; then
  echo "== the fuzz and asan trees build behind (log: $BEHIND_LOG)"
  # A process group of its own (job control on for the start), so the whole build can be held
  # and let go at once.
  set -m
  build_behind >"$BEHIND_LOG" 2>&1 &
  BEHIND_PID=$!
  set +m
fi
hold_behind() { [[ -z $BEHIND_PID ]] || kill -STOP -- "-$BEHIND_PID" 2>/dev/null || true; }
release_behind() { [[ -z $BEHIND_PID ]] || kill -CONT -- "-$BEHIND_PID" 2>/dev/null || true; }

# The dev tests, with the still-client bench among them (scripts/still_client_bench.sh; its table
# is in build/dev/still_client_bench.table, the whole output in build/dev/still_client_bench.log).
stage "dev tests"
run_ctest dev -j "$JOBS" -LE journey
cat build/dev/still_client_bench.table 2>/dev/null || true
# Every gallery page in the four languages at 900x680 and 380x400, light and dark, walked for
# what is out of reach, cut, faint, too small, of two faces or off-screen; a finding neither
# list under tools/gallery/check/ names fails.
stage "gallery layout check"
scripts/gallery_check.sh build/dev
# The user journeys drive the whole client with real-time step limits: they run once the rest
# is done, so a loaded machine does not stretch their waits.
stage "user journeys"
hold_behind
run_ctest dev -j "$JOBS" -L journey
release_behind
# The fuzz targets run for a fixed time.
stage "fuzzing"
wait_behind fuzz
FUZZ_BUILD_JOBS="$JOBS" scripts/fuzz.sh
if [[ -z $BEHIND_PID ]]; then
  drop_if_short "$ASAN_GB" dev fuzz
  need_room "$ASAN_GB" "sanitiser build"
fi

stage "asan build"
if [[ -n $BEHIND_PID ]]; then
  wait_behind asan
  wait "$BEHIND_PID"
else
  cmake --preset asan -DVUSK_WERROR="$WERROR"
  cmake --build --preset asan -j "$JOBS"
fi
# Every program but the journeys, the gallery's and the OpenGL ones, per case: the shell, the
# screens and the UI kit offscreen too. ctest runs every case in a process of its own; a fault
# that needs two cases in one process (a coroutine of one case resuming in the next,
# process-wide state left behind) shows only when a program runs whole. Each program without a
# UI runs once so, a few side by side, beside the cases: the per-case run leaves about a third of
# the cores idle, and the longest whole program takes minutes on its own.
stage "asan tests (per case, and each program without a UI whole)"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
WHOLE_JOBS=$((JOBS / 4 > 0 ? JOBS / 4 : 1))
scripts/whole_runs.sh build/asan "$WHOLE_JOBS" >build/asan/whole_runs.log 2>&1 &
WHOLE_PID=$!
cases_rc=0
run_ctest asan -j "$JOBS" || cases_rc=$?
whole_rc=0
wait "$WHOLE_PID" || whole_rc=$?
echo "== each program without a UI, whole"
cat build/asan/whole_runs.log
[[ $cases_rc -eq 0 ]] || echo "== a case failed under the sanitisers (above)"
[[ $whole_rc -eq 0 ]] || echo "== a whole program failed under the sanitisers (above)"
[[ $cases_rc -eq 0 && $whole_rc -eq 0 ]]
