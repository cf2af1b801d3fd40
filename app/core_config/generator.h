#pragma once

// The configuration generator: the current profile's configuration and the user's settings
// become the map the core is started with, by a fixed sequence of rewrite steps. The result is
// handed on as SetupParams with the selections to restore, the test URL and the IPv6 intent.
// Everything the generator reads outside the profile reaches it through GeneratorEnv, read at
// the step that uses it.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core_config/api_proxy.h"
#include "core_config/config_value.h"
#include "core_config/ipv6_intent.h"
#include "core_config/proxy_chain.h"
#include "models/clash_config.h"
#include "models/config.h"
#include "models/enums.h"
#include "models/node_line.h"
#include "models/proxy_group.h"

namespace vusk {

class PreferencesStore;

namespace prefkey {
inline constexpr const char* kNodeLine = "node_line_v1";
}

// The remote configuration as the generator reads it.
struct GeneratorRemoteView {
  bool exists = false;  // a remote configuration object exists
  ConfigAccessorState state = ConfigAccessorState::uninitialized;
  std::map<std::string, std::string> geoDataUrls;  // key (mmdb, asn, geoip, geosite) -> URL
  std::vector<std::string> nodeLineKeep;           // "node_line_keep" entries
  std::optional<std::string> apiProxyText;         // the built-in API proxy text
  std::string configuredApiProxyUrl;               // the SOCKS URL form, when it is one
  std::vector<std::string> panelDomains;           // allowedPanelDomains()
  bool loaded() const { return exists && state == ConfigAccessorState::ready; }
};

struct DnsUpstreamChoice {
  DnsUpstreamMode mode = DnsUpstreamMode::auto_;
  std::string custom;
};

struct GeneratorEnv {
  // The profile's configuration map (an empty map when missing, empty or unreadable). A text
  // that is not YAML raises YamlParseError, which propagates.
  std::function<QCoro::Task<ConfigValue>(std::string profileId)> getProfileConfig;
  // Whether the machine has usable IPv6 (asked only when IPv6 is wanted).
  std::function<QCoro::Task<bool>()> detectIpv6Route;
  Ipv6IntentEnv ipv6;
  // App-wide settings, read at the step that uses them.
  std::function<QuicBlockMode()> quicMode;
  std::function<std::vector<std::string>()> fakeIpExclusions;
  std::function<bool()> useLocalDns;
  std::function<DnsUpstreamChoice()> dnsUpstream;
  std::function<QCoro::Task<std::optional<NodeLine>>()> readStoredNodeLine;
  std::function<GeneratorRemoteView()> remote;
  // The API inbound (port kept off the given ports; credentials made once).
  std::function<QCoro::Task<int>(std::set<int>)> ensureUniqueApiInboundPort;
  std::function<QCoro::Task<ApiInboundCredentials>()> apiInboundCredentials;
  std::function<QCoro::Task<ProxyChainConfig>()> loadProxyChainForBuild;
  // The profiles folder (provider caches go under "providers/_shared") and the core's home
  // (the only place a provider's own absolute path may point into).
  std::filesystem::path profilesDirectory;
  std::filesystem::path coreHome;
  // The applied-rules summary state.
  std::function<void(QuicEffective)> publishRulesSummary;
  std::optional<std::string> ownExecutableName;
  LineLog log = appLogSink();
};

struct Ipv6IntentHolder {
  std::optional<bool> value;
};

QCoro::Task<ConfigValue> generateCoreConfig(Config config, std::shared_ptr<Ipv6IntentHolder> holder,
                                            ClashConfig clashConfig, GeneratorEnv env);
QCoro::Task<SetupParams> buildSetupParams(Config config, ClashConfig clashConfig, GeneratorEnv env);

inline const ConfigValue& setupParamsConfig(const SetupParams& params) { return params.config; }
TextMap<std::string> dropSmartGroupSelections(const TextMap<std::string>& selectedMap,
                                              const ConfigValue& config);

// Reads "node_line_v1"; none for a missing, empty or unreadable value. `parse` checks the
// {"name", "host"} object (the panel's node-line reader).
QCoro::Task<std::optional<NodeLine>> readStoredNodeLine(
    PreferencesStore& prefs, std::function<std::optional<NodeLine>(const Json&)> parse);

std::filesystem::path proxyProviderCachePath(const std::filesystem::path& profilesDirectory,
                                             const std::string& url);
std::filesystem::path ruleProviderCachePath(const std::filesystem::path& profilesDirectory,
                                            const std::string& url);

// A provider's own "path" may not climb out ("..") and, when absolute, must lie inside the
// core's home, compared component by component.
bool isConfinedProviderPath(const std::string& path, const std::filesystem::path& coreHome);

void prependPanelDirectRules(ConfigValue& config, const GeneratorRemoteView& remote,
                             const std::optional<std::string>& executableName,
                             const LineLog& log = appLogSink());
std::optional<std::string> ownExecutableName(const std::string& executablePath);

// The "hosts" entries of the settings: a value with two or more pieces split on "[, ;]+"
// becomes a list, else it stays the text it was.
ConfigValue splitHostsValue(const std::string& value);

}  // namespace vusk
