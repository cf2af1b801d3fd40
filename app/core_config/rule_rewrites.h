#pragma once

// The rule edits the app makes on its own account: the QUIC decision (a block rule in front, the
// subscription's unconditional blocks removed, or the subscription followed) with its flag for
// the core, the per-app routing rules, the app's own direct rules for its panel traffic, the
// summary of how QUIC ends up treated, and the readers of the profile's override rules.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_config/config_value.h"
#include "core_config/rule_checks.h"
#include "models/config.h"
#include "models/enums.h"
#include "models/profile.h"

namespace vusk {

inline constexpr std::string_view kQuicBlockRule =
    "AND,((NETWORK,UDP),(DST-PORT,443),(NOT,((GEOIP,LAN,no-resolve)))),REJECT";
inline constexpr std::string_view kQuicBlockFlagKey = "vusk-block-quic";

// Upper-cased, spaces removed: the form every QUIC test reads.
std::string quicNormalForm(std::string_view rule);
// The top-level "(...)" items of a comma-separated list, or none when it is not such a list.
std::optional<std::vector<std::string>> splitTopLevelGroups(std::string_view text);
// AND of UDP and port 443 (at most one LAN exclusion), REJECT or REJECT-DROP.
bool isQuicBlockRule(std::string_view rule);
bool isPartialQuicReject(std::string_view rule);
bool hasPartialQuicReject(const ConfigValue& config);
bool mayCarryQuic(std::string_view normalText);
bool isQuicCarrier(std::string_view rule);
// A QUIC block rule before the first rule that could carry UDP 443.
bool hasLeadingQuicBlock(const ConfigValue* rules);
bool prependQuicBlockRule(ConfigValue& config);
int removeQuicBlockRules(ConfigValue& config);

QuicEffective applyQuicBlock(ConfigValue& config, QuicBlockMode mode,
                             const LineLog& log = appLogSink());
void writeQuicBlockFlag(ConfigValue& config, QuicBlockMode mode);
// userRules: the rules the app put in front (per-app routing rules, then override rules).
QuicEffective effectiveQuicState(QuicEffective state, const std::vector<std::string>& userRules);

// Per-app routing: "PROCESS-NAME,<process>,<target>" in sorted process order, targets checked.
using RouteDropReport = std::function<void(const std::string& process, const std::string& target)>;
std::vector<std::string> buildAppRoutingRules(const TextMap<std::string>& routes,
                                              const NameSet& targets,
                                              const RouteDropReport& onDrop);
void prependAppRoutingRules(ConfigValue& config, const TextMap<std::string>& routes,
                            const LineLog& log = appLogSink());
inline void prependAppRoutingRules(ConfigValue& config, const Config& settings,
                                   const LineLog& log = appLogSink()) {
  prependAppRoutingRules(config, settings.appRoutingRules, log);
}

// The app's own traffic to its panel hosts goes DIRECT.
std::vector<std::string> buildProcessDirectRules(const std::vector<std::string>& hosts,
                                                 const std::optional<std::string>& executableName);
int prependProcessDirectRules(ConfigValue& config, const std::vector<std::string>& hosts,
                              const std::optional<std::string>& executableName);
bool isValidIpv4Text(std::string_view h);
bool isValidIpv6Text(std::string_view h);
bool isSafeRuleWord(std::string_view w);

// Readers of the profile's script and override rules.
const Script* activeScript(const ScriptProps& scriptProps);
const std::vector<Rule>& activeOverrideRules(const OverrideRule& overrideRule);
std::vector<std::string> overrideRuleTexts(const OverrideData& overrideData);

}  // namespace vusk
