# Stand-in proxy core. The client starts "VuskCore" itself from its own folder ($BIN) when no
# real core has been placed there, so there is nothing to start here; say which core will run.
if [[ -x "$BIN/VuskCore" ]]; then
  echo "run: proxy core = stand-in $BIN/VuskCore (place a real core there to replace it)"
else
  echo "run: no VuskCore in $BIN; the client will report the core as missing" >&2
fi
