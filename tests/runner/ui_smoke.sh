#!/usr/bin/env bash
# The client as the user starts it, offscreen: the stand-in peers of ./run.sh, then Vusk. It must
# get to its first frame, read the remote configuration from the stand-in object storage, show
# the sign-in route, answer
# a second start (which exits 0 and hands its link to the running client), and end with code 0 on
# SIGTERM with no stand-in core of its own left running; then, signed in, run its core and stop
# it on the way out of a SIGTERM.
# Usage: ui_smoke.sh <bin folder> <source folder>
set -uo pipefail
BIN="$1"
SRC="$2"
WORK="$(mktemp -d)"
PIDS=()
VUSK_PID=""
# The socket folders of a platform root too deep for socket addresses: the system's temporary
# folder holds them, named after a 64-bit FNV-1a hash of the root (as the platform layer names
# them), outside $WORK.
pipe_folders_outside() {
  python3 - "$1" <<'PY'
import sys
h = 1469598103934665603
for c in sys.argv[1].encode():
    h = ((h ^ c) * 1099511628211) % (1 << 64)
for kind in ("vusk-pipe-", "vusk-pipe-admin-"):
    print("/tmp/%s%016x" % (kind, h))
PY
}
cleanup() {
  [[ -n "$VUSK_PID" ]] && kill -KILL "$VUSK_PID" 2>/dev/null
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  local folder
  while read -r folder; do rm -rf "$folder"; done < <(pipe_folders_outside "$WORK/run/platform")
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$WORK"/tmp/*-boot-diagnostics-*.log "$WORK/vusk.out" "$APP_LOG"; do
    [[ -f "$f" ]] && { echo "---- $f" >&2; tail -40 "$f" >&2; }
  done
  exit 1
}

export HOME="$WORK/home" TEMP="$WORK/tmp" TMP="$WORK/tmp"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export VUSK_RUN_ROOT="$WORK/run" VUSK_PLATFORM_ROOT="$WORK/run/platform"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
mkdir -p "$HOME" "$TEMP" "$VUSK_PLATFORM_ROOT"
APP_LOG="$VUSK_PLATFORM_ROOT/AppData/vusk-logs/vusk.log"

cd "$SRC" || exit 1
for hook in scripts/run.d/*.sh; do
  # shellcheck source=/dev/null
  source "$hook" || fail "peer script $hook"
done

# Ticket pictures go to the stand-in image host: the remote configuration carries its key, and
# an upload with that key gets the picture's address.
[[ -n "${VUSK_IMAGE_HOST_URL:-}" ]] || fail "the image host did not start"
curl -s "$STORAGE_PLAIN_URL" | grep -qE "\"imgbb_api_key\": ?\"$VUSK_STORAGE_IMAGE_KEY\"" ||
  fail "the remote configuration lacks the image host's key"
curl -s -X POST --data-urlencode "image=$(printf 'vusk-picture' | base64)" \
  "$VUSK_IMAGE_HOST_URL/1/upload?key=$VUSK_STORAGE_IMAGE_KEY" | grep -qF '"success":true' ||
  fail "an upload to the image host"

# Signed out, the window shows the sign-in route (checked inside the client's own process).
"$BIN/test_runner_process" --gtest_also_run_disabled_tests \
  --gtest_filter=RunnerProcess.DISABLED_SignedOutTheClientShowsTheSignInRoute \
  >"$WORK/route.out" 2>&1 || { cat "$WORK/route.out" >&2; fail "the sign-in route"; }
grep -q "1 test.*PASSED\|PASSED.*1 test" "$WORK/route.out" || { cat "$WORK/route.out" >&2; fail "the route case did not run"; }

# Sends SIGTERM to the client and expects it to end within 20 s with exit 0; $1 leads the
# failure texts.
terminate_client() {
  local what="$1" code i
  kill -TERM "$VUSK_PID"
  for ((i = 0; i < 200; i++)); do
    kill -0 "$VUSK_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$VUSK_PID" 2>/dev/null && fail "${what}still running 20 s after SIGTERM"
  wait "$VUSK_PID"
  code=$?
  VUSK_PID=""
  [[ $code -eq 0 ]] || fail "${what}SIGTERM ended the client with $code, not 0"
}

"$BIN/Vusk" >"$WORK/vusk.out" 2>&1 &
VUSK_PID=$!
BOOT_LOG="$TEMP/vusk-boot-diagnostics-$VUSK_PID.log"

wait_for() {  # file, text, seconds
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    kill -0 "$VUSK_PID" 2>/dev/null || fail "the client ended while waiting for \"$2\""
    sleep 0.1
  done
  fail "no \"$2\" in $1 within $3 s"
}

wait_for "$BOOT_LOG" "main:after-runApp" 60
wait_for "$BOOT_LOG" "main:first-frame-rasterized" 60
wait_for "$WORK/vusk.out" "[RemoteConfigManager] ✅ 主源成功" 30
wait_for "$APP_LOG" "initAppLinksListen" 30

# A second start with a link: exits 0 at once, and the running client hears the link.
timeout 20 "$BIN/Vusk" "tolviclient://install-config?url=https%3A%2F%2Fpanel-a.test%2Fsub" \
  >"$WORK/second.out" 2>&1
code=$?
[[ $code -eq 0 ]] || fail "second start exited $code"
wait_for "$APP_LOG" "onAppLink: tolviclient://" 10

terminate_client ""
# Only a core of this run's own platform root counts.
core_running() { pgrep -f -- "VuskCore.*$VUSK_PLATFORM_ROOT" | grep -q .; }
core_running && fail "a stand-in core of this run is still running"

# Signed in (the demo account's sign-in at the stand-in panel, stored as the client keeps it),
# the client starts its core; SIGTERM takes the quit road, which stops the core, and ends with 0.
login="$(curl -s -X POST -H 'Content-Type: application/json' \
  -d "{\"email\":\"${VUSK_DEMO_EMAIL:-demo@vusk.test}\",\"password\":\"${VUSK_DEMO_PASSWORD:-vusk-demo-pass}\"}" \
  "$PANEL_HTTP_URL$PANEL_API_PREFIX/passport/auth/login")"
[[ "$login" =~ \"auth_data\":\"([^\"]+)\" ]] || fail "no sign-in at the stand-in panel: $login"
VUSK_SMOKE_TOKEN="${BASH_REMATCH[1]}" VUSK_SMOKE_PLATFORM_ROOT="$VUSK_PLATFORM_ROOT" \
  "$BIN/test_runner_process" --gtest_also_run_disabled_tests \
  --gtest_filter=RunnerProcess.DISABLED_TheSmokeRunsSignInIsStored \
  >"$WORK/token.out" 2>&1 || { cat "$WORK/token.out" >&2; fail "storing the sign-in"; }
grep -q "1 test.*PASSED\|PASSED.*1 test" "$WORK/token.out" || { cat "$WORK/token.out" >&2; fail "the sign-in case did not run"; }

"$BIN/Vusk" >"$WORK/vusk-signed-in.out" 2>&1 &
VUSK_PID=$!
for ((i = 0; i < 600; i++)); do
  core_running && break
  kill -0 "$VUSK_PID" 2>/dev/null || fail "the signed-in client ended before its core ran"
  sleep 0.1
done
core_running || fail "signed in, no stand-in core ran within 60 s"
terminate_client "signed in, "
core_running && fail "signed in, the stand-in core still runs after the client ended"
echo "ui smoke: ok"
