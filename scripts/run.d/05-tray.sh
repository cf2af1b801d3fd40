# Sourced by ./run.sh: gives the client a notification area, as most desktops have one. A
# session without a bus gets a session bus of the run's own; a bus whose desktop shows no tray
# (no status-notifier watcher on it, as on a bare X server) gets the stand-in tray, which shows
# its icons in a small panel at the screen's top right edge. A desktop's own tray is left alone.
# Uses BIN, VUSK_RUN_ROOT and PIDS from run.sh.

_tray_dir="$VUSK_RUN_ROOT/testbed"
mkdir -p "$_tray_dir"
rm -f "$_tray_dir/tray.env"

if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  if _bus="$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>"$_tray_dir/bus.log")"; then
    export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$_bus")"
    PIDS+=("$(sed -n 2p <<<"$_bus")")
    echo "[testbed] session bus: $DBUS_SESSION_BUS_ADDRESS"
  else
    echo "[testbed] no session bus could be started (is dbus-daemon installed?); no tray" >&2
  fi
fi

if [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  _owner="$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null || true)"
  if [[ "$_owner" == *"boolean true"* ]]; then
    echo "[testbed] tray: the desktop's own"
  else
    "$BIN/VuskTrayHost" --ready-file "$_tray_dir/tray.env" >"$_tray_dir/tray.log" 2>&1 &
    PIDS+=("$!")
    _tray_pid="$!"
    for ((_i = 0; _i < 100; _i++)); do
      [[ -s "$_tray_dir/tray.env" ]] && break
      kill -0 "$_tray_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [[ -s "$_tray_dir/tray.env" ]]; then
      echo "[testbed] tray: stand-in notification area (VuskTrayHost)"
    else
      echo "[testbed] VuskTrayHost did not start; see $_tray_dir/tray.log" >&2
    fi
  fi
fi
unset _tray_dir _tray_pid _bus _owner _i
