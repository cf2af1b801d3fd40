# Sourced by ./run.sh: starts the stand-in geo-IP service on loopback and points the client's
# egress lookups (the home page's exit-country line and the plan guard's egress probe) at it
# instead of the public geo-IP services: the client's VUSK_GEOIP_URL names it. It listens on
# 127.0.0.2, so that while connected the lookup goes through the core's proxy port (the client
# asks 127.0.0.1 directly). It answers the caller's own address in Germany, a country none of
# the demo nodes names, so the line shows whichever node is chosen. Without this step the client
# asks the public services.
# Uses BIN, VUSK_RUN_ROOT and PIDS from run.sh.

_geo_dir="$VUSK_RUN_ROOT/testbed"
mkdir -p "$_geo_dir"
rm -f "$_geo_dir/geoip.env"

"$BIN/VuskGeoIp" --host 127.0.0.2 --country DE --ready-file "$_geo_dir/geoip.env" \
  >"$_geo_dir/geoip.log" 2>&1 &
PIDS+=("$!")
_geo_pid="$!"
for ((_i = 0; _i < 100; _i++)); do
  [[ -s "$_geo_dir/geoip.env" ]] && break
  kill -0 "$_geo_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -s "$_geo_dir/geoip.env" ]]; then
  # shellcheck source=/dev/null
  source "$_geo_dir/geoip.env"
  export VUSK_GEOIP_URL="$GEOIP_URL"
  echo "[testbed] geo-IP: $GEOIP_URL"
else
  echo "[testbed] VuskGeoIp did not start; see $_geo_dir/geoip.log" >&2
fi
unset _geo_dir _geo_pid _i
