# Sourced by ./run.sh before the panel: starts the stand-in chat services on loopback, points
# the remote configuration's support chat at them (Chatwoot by default; VUSK_CHAT_CHANNEL picks
# chatwoot, salesmartly or crisp) and records the web-view runtime's per-user version in the
# stand-in registry, so the chat is offered in the app's panel.
# Uses BIN, VUSK_RUN_ROOT, VUSK_PLATFORM_ROOT and PIDS from run.sh.

_chat_dir="$VUSK_RUN_ROOT/testbed"
mkdir -p "$_chat_dir"
rm -f "$_chat_dir/chat.env"

"$BIN/VuskChat" --ca-out "$_chat_dir/chat-ca.pem" --ready-file "$_chat_dir/chat.env" \
  >"$_chat_dir/chat.log" 2>&1 &
PIDS+=("$!")
_chat_pid="$!"
for ((_i = 0; _i < 100; _i++)); do
  [[ -s "$_chat_dir/chat.env" ]] && break
  kill -0 "$_chat_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -s "$_chat_dir/chat.env" ]]; then
  # shellcheck source=/dev/null
  source "$_chat_dir/chat.env"
  export VUSK_CHAT_CA_FILE="$CHAT_CA_FILE"
  case "${VUSK_CHAT_CHANNEL:-chatwoot}" in
    salesmartly)
      export VUSK_STORAGE_CONTACT="{\"salesmartly_token\":\"$CHAT_URL/ss/chat.js\"}" ;;
    crisp)
      export VUSK_STORAGE_CONTACT="{\"crisp_website_id\":\"demo-site\",\"crisp_proxy_url\":\"$CHAT_URL/\"}" ;;
    *)
      export VUSK_STORAGE_CONTACT="{\"chatwoot_base_url\":\"$CHAT_URL\",\"chatwoot_website_token\":\"demo-token\"}" ;;
  esac
  echo "[testbed] chat services: $CHAT_URL (${VUSK_CHAT_CHANNEL:-chatwoot})"
else
  echo "[testbed] VuskChat did not start; see $_chat_dir/chat.log" >&2
fi

# The web-view runtime's version as its updater records it for the user ("pv" in the stand-in
# registry's per-user hive), kept when a hive already holds one.
mkdir -p "$VUSK_PLATFORM_ROOT/Registry"
python3 - "$VUSK_PLATFORM_ROOT/Registry/HKCU.json" <<'PY'
import json, os, sys
path = sys.argv[1]
key = "SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
try:
    with open(path, encoding="utf-8") as f:
        hive = json.load(f)
except (OSError, ValueError):
    hive = None
if not isinstance(hive, dict) or hive.get("format") != "vusk-registry-1":
    hive = {"format": "vusk-registry-1", "keys": {}}
keys = hive.setdefault("keys", {})
parts = key.split("\\")
for i in range(1, len(parts) + 1):
    prefix = "\\".join(parts[:i])
    if not any(k.lower() == prefix.lower() for k in keys):
        keys[prefix] = {}
name = next(k for k in keys if k.lower() == key.lower())
keys[name].setdefault("pv", {"type": "REG_SZ", "data": "120.0.2210.91"})
tmp = path + ".tmp"
with open(tmp, "w", encoding="utf-8") as f:
    json.dump(hive, f, indent=1)
    f.write("\n")
os.chmod(tmp, 0o600)
os.replace(tmp, path)
PY
unset _chat_dir _chat_pid _i
