#pragma once

// Removal of the nodes the core would refuse, with everything that named them repaired, so that
// one bad subscription entry does not make the core reject the whole configuration.

#include <optional>
#include <string>
#include <string_view>

#include "core_config/config_value.h"

namespace vusk {

// Drops every node that validateProxyNode refuses and every node that dials through a dropped
// one (repeatedly), and every relay group one of whose hops is gone (a chain is never cut
// short). Group members that name no node, group or built-in outbound and `use` entries that
// name no provider are removed too, one log line each. Then it fills emptied groups, rewrites or
// drops rules and sub-rules aimed at dropped or missing names (a MATCH rule is pointed at a
// fallback group, or REJECT), and cleans tunnels, DNS server carriers and provider settings.
// When no real node would remain and no proxy provider can supply nodes, the map is left as it
// is so the core reports the real error. One summary line goes to the log.
void dropRejectedNodes(ConfigValue& config, const LineLog& log = appLogSink());

// Percent-decoding of a URI component; none for a malformed escape or invalid UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace vusk
