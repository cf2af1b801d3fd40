#pragma once

// The built-in API proxy: the app's own panel requests can be carried by the running core
// through one SOCKS listener on loopback ("__vusk_api_inbound__") protected by credentials only
// the app knows. The listener goes through up to four hidden built-in nodes from the remote
// configuration (joined by a hidden url-test group when there are two or more), else through the
// first visible group of the user's subscription.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_config/config_value.h"
#include "models/enums.h"

namespace vusk {

inline constexpr std::string_view kApiInboundName = "__vusk_api_inbound__";
inline constexpr std::string_view kApiGroupName = "__vusk_api_group__";
inline constexpr std::string_view kApiFallbackName = "__vusk_api_fallback__";
inline constexpr std::string_view kApiCheckUrl = "https://www.gstatic.com/generate_204";
inline constexpr int kMaxBuiltInApiNodes = 4;

// The listener's user name (12 lower-case hex digits) and password (32).
struct ApiInboundCredentials {
  std::string username;
  std::string password;
  bool operator==(const ApiInboundCredentials&) const = default;
};

// What the last run left behind, for the panel connection and the remote-configuration watcher.
struct BuiltInApiProxyState {
  std::vector<std::string> badEntries;          // "第<j>个: <reason>"
  std::optional<std::string> lastApiProxyText;  // the text the last reset was given
  bool lastConfigHasApiInbound = false;
  std::optional<int> apiInboundPortInConfig;  // the port of the last listener written
};
// The process-wide values (UI thread only).
BuiltInApiProxyState& builtInApiProxyState();

// The name of the hidden node number n (1-based): "__vusk_api_fallback__",
// "__vusk_api_fallback_2__".
std::string builtInApiNodeName(int n);

// Resets the hidden entries and injects them again. `text`: none when the remote configuration
// is missing or not ready, "" when it has no node-style text. `port`: the API inbound port.
bool resetBuiltInApiProxy(ConfigValue& config, const std::optional<std::string>& text,
                          const ApiInboundCredentials& credentials, int port);
bool injectBuiltInApiProxy(ConfigValue& config, const std::optional<std::string>& text,
                           const ApiInboundCredentials& credentials, int port);
bool addApiInboundListener(ConfigValue& config, const ApiInboundCredentials& credentials, int port);
void logBadBuiltInApiNodes(const LineLog& log = appLogSink());

// The remote configuration's API-proxy text, trimmed, when it is node-style ("{" ... "}"), else "".
std::string builtInApiProxyJson(const std::optional<std::string>& remoteText);
// None when no remote configuration exists or it is not ready; else builtInApiProxyJson.
std::optional<std::string> builtInApiProxyNodesOrNull(bool remoteExists, ConfigAccessorState state,
                                                      const std::optional<std::string>& remoteText);

bool hasApiInboundListener(const ConfigValue& config);
std::optional<std::string> firstVisibleUserGroup(const ConfigValue& config);
void stripBuiltInApiEntries(ConfigValue& config);
std::vector<std::string> splitNodeObjects(std::string_view text);
ConfigValue toPlainValue(const ConfigValue& value);
std::string builtInApiNodeProblem(const ConfigValue& node);
// Adds "^<escaped name>$" to the exclude-filter of a group that includes all proxies.
void excludeFromIncludeAllGroup(ConfigValue& group, const std::string& nodeName);
std::string escapeRegex(std::string_view text);

}  // namespace vusk
