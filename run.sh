#!/usr/bin/env bash
# Installs what the build needs, builds, starts the local stand-in peers (core, chat services,
# image host, geo-IP service, panel, object storage) on loopback and then the client. Under
# Xvfb when there is no display.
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

# Local peers: each script in scripts/run.d/ starts one and exports what the client needs.
if [[ -d scripts/run.d ]]; then
  for hook in scripts/run.d/*.sh; do
    [[ -e "$hook" ]] || continue
    # shellcheck source=/dev/null
    source "$hook"
  done
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec_prefix=(xvfb-run -a -s "-screen 0 1280x900x24")
else
  exec_prefix=()
fi
set +e
"${exec_prefix[@]}" "$BIN/Vusk" "$@"
code=$?
set -e
exit $code
