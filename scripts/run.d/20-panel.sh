# Sourced by ./run.sh: starts the stand-in panel and the object storage for the remote
# configuration on loopback, with a demo account, and points the client's settings at them.
# Uses BIN, VUSK_RUN_ROOT and PIDS from run.sh. Overridable: VUSK_PANEL_FLAVOUR (xboard |
# v2board), VUSK_DEMO_EMAIL, VUSK_DEMO_PASSWORD, VUSK_XOR_KEY.

_tb_dir="$VUSK_RUN_ROOT/testbed"
mkdir -p "$_tb_dir"
rm -f "$_tb_dir/panel.env" "$_tb_dir/storage.env"

_tb_wait_for() {  # file, process id, name
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s "$1" ]] && return 0
    if ! kill -0 "$2" 2>/dev/null; then
      echo "[testbed] $3 did not start; see ${1%.env}.log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "[testbed] $3 did not get ready in time; see ${1%.env}.log" >&2
  return 1
}

export VUSK_XOR_KEY="${VUSK_XOR_KEY:-vusk-testbed-shared-key}"
_tb_email="${VUSK_DEMO_EMAIL:-demo@vusk.test}"
_tb_password="${VUSK_DEMO_PASSWORD:-vusk-demo-pass}"

"$BIN/VuskPanel" --flavour "${VUSK_PANEL_FLAVOUR:-xboard}" --names "panel-a.test,localhost" \
  --email "$_tb_email" --password "$_tb_password" --xor-key "$VUSK_XOR_KEY" \
  --ca-out "$_tb_dir/panel-ca.pem" --ready-file "$_tb_dir/panel.env" \
  >"$_tb_dir/panel.log" 2>&1 &
PIDS+=("$!")
_tb_wait_for "$_tb_dir/panel.env" "$!" VuskPanel
# shellcheck source=/dev/null
source "$_tb_dir/panel.env"

"$BIN/VuskObjectStorage" --xor-key "$VUSK_XOR_KEY" --panel-type "$PANEL_TYPE" \
  --panel-url "$PANEL_HTTP_URL" --api-prefix "$PANEL_API_PREFIX" \
  --ready-file "$_tb_dir/storage.env" ${VUSK_STORAGE_CONTACT:+--contact "$VUSK_STORAGE_CONTACT"} \
  ${VUSK_STORAGE_IMAGE_KEY:+--image-key "$VUSK_STORAGE_IMAGE_KEY"} >"$_tb_dir/storage.log" 2>&1 &
PIDS+=("$!")
_tb_wait_for "$_tb_dir/storage.env" "$!" VuskObjectStorage
# shellcheck source=/dev/null
source "$_tb_dir/storage.env"

export VUSK_PANEL_URL="$PANEL_HTTP_URL"
export VUSK_PANEL_HTTPS_URL="$PANEL_HTTPS_URL"  # certificate for panel-a.test and localhost
export VUSK_PANEL_TYPE="$PANEL_TYPE"
export VUSK_PANEL_API_PREFIX="$PANEL_API_PREFIX"
export VUSK_PANEL_CA_FILE="$PANEL_CA_FILE"
export VUSK_REMOTE_CONFIG_URL="$STORAGE_PLAIN_URL"
export VUSK_REMOTE_CONFIG_URLS="$STORAGE_PLAIN_URL,$STORAGE_ENC_URL"

echo "[testbed] panel ($PANEL_TYPE): $PANEL_HTTP_URL$PANEL_API_PREFIX, $PANEL_HTTPS_URL$PANEL_API_PREFIX"
echo "[testbed] remote configuration: $STORAGE_PLAIN_URL (enciphered: $STORAGE_ENC_URL)"
echo "[testbed] demo account: $_tb_email / $_tb_password"
unset -f _tb_wait_for
