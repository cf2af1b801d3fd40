# Sourced by ./run.sh before the panel: starts the stand-in image host on loopback and points
# the ticket pictures' uploads at it: the client's VUSK_IMAGE_HOST_URL names the host, and the
# remote configuration served next carries its upload key (VUSK_IMAGE_HOST_KEY overrides it).
# Without this step the client keeps its built-in host.
# Uses BIN, VUSK_RUN_ROOT and PIDS from run.sh.

_img_dir="$VUSK_RUN_ROOT/testbed"
mkdir -p "$_img_dir"
rm -f "$_img_dir/image-host.env"
_img_key="${VUSK_IMAGE_HOST_KEY:-vusk-testbed-image-key}"

"$BIN/VuskImageHost" --key "$_img_key" --ready-file "$_img_dir/image-host.env" \
  >"$_img_dir/image-host.log" 2>&1 &
PIDS+=("$!")
_img_pid="$!"
for ((_i = 0; _i < 100; _i++)); do
  [[ -s "$_img_dir/image-host.env" ]] && break
  kill -0 "$_img_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -s "$_img_dir/image-host.env" ]]; then
  # shellcheck source=/dev/null
  source "$_img_dir/image-host.env"
  export VUSK_IMAGE_HOST_URL="$IMAGE_HOST_URL"
  export VUSK_STORAGE_IMAGE_KEY="$_img_key"
  echo "[testbed] image host: $IMAGE_HOST_URL"
else
  echo "[testbed] VuskImageHost did not start; see $_img_dir/image-host.log" >&2
fi
unset _img_dir _img_key _img_pid _i
