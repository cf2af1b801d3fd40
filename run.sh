#!/usr/bin/env bash
# Installs what the build needs, builds, starts the local stand-in peers (core, chat services,
# image host, geo-IP service, panel, object storage, and a notification area where the desktop
# has none) on loopback and then the client. On a virtual X display of its own (Xvfb) when
# there is no display.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/deps.sh xvfb xauth
cmake --preset dev
cmake --build --preset dev -j "$(nproc)"

BIN="$PWD/build/dev/bin"
export VUSK_RUN_ROOT="${VUSK_RUN_ROOT:-$PWD/build/run}"
export VUSK_PLATFORM_ROOT="${VUSK_PLATFORM_ROOT:-$VUSK_RUN_ROOT/platform}"
mkdir -p "$VUSK_RUN_ROOT" "$VUSK_PLATFORM_ROOT"

PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# No display: a virtual one for the client and the stand-in tray's panel (DISPLAY tells it, for
# a picture of the screen: DISPLAY=:N import -window root shot.png).
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  rm -f "$VUSK_RUN_ROOT/display"
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$VUSK_RUN_ROOT/display" \
    2>"$VUSK_RUN_ROOT/xvfb.log" &
  PIDS+=("$!")
  for ((i = 0; i < 100; i++)); do
    [[ -s "$VUSK_RUN_ROOT/display" ]] && break
    sleep 0.1
  done
  if [[ ! -s "$VUSK_RUN_ROOT/display" ]]; then
    echo "run: Xvfb did not start; see $VUSK_RUN_ROOT/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -1 "$VUSK_RUN_ROOT/display")"
  echo "run: virtual display $DISPLAY"
fi

# Local peers: each script in scripts/run.d/ starts one and exports what the client needs.
if [[ -d scripts/run.d ]]; then
  for hook in scripts/run.d/*.sh; do
    [[ -e "$hook" ]] || continue
    # shellcheck source=/dev/null
    source "$hook"
  done
fi

set +e
"$BIN/Vusk" "$@"
code=$?
set -e
exit $code
