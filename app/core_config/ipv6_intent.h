#pragma once

// The IPv6 intent for subscription nodes: when the current profile has nodes reachable only
// over IPv6 and the user never chose an IPv6 setting, IPv6 is switched on once, automatically.
// Whether the machine itself has usable IPv6 is decided afterwards by the route probe.

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core_config/config_value.h"
#include "foundation/preferences_store.h"

namespace vusk {

class Clock;
class PreferencesStore;

// (The user-choice key "ipv6_user_choice_v1" is prefkey::kIpv6UserChoice of the foundation.)
namespace prefkey {
inline constexpr const char* kIpv6LegacyGuideMigrated = "ipv6_legacy_guide_migrated_v1";
inline constexpr const char* kIpv6NodesGuideShown = "ipv6_nodes_guide_shown_v1";
}  // namespace prefkey

enum class HostFamily { ipv4, ipv6 };

// What the step reaches outside the map.
struct Ipv6IntentEnv {
  PreferencesStore* prefs = nullptr;
  // The registered switch-on action (sets ipv6 in the settings and saves them); empty until
  // the app controller registers it.
  std::function<QCoro::Task<void>()> switchOn;
  // Whether a connection session is up (lookups then go through the core: none are made).
  std::function<QCoro::Task<bool>()> isSessionConnected;
  // true / false, or none when the lookup ran out of time.
  std::function<QCoro::Task<std::optional<bool>>(std::string domain, HostFamily family)>
      lookupHasFamily;
  // The user-choice state holder (set to true by rememberIpv6UserChoice).
  std::function<void(bool)> setUserChoiceState;
  LineLog log = appLogSink();
};

// The process-wide switch-on action the app controller's creation installs (sets ipv6 in the
// core-configuration overrides and saves the preferences); empty while no controller exists.
// The step uses it when its environment brings no action of its own.
std::function<QCoro::Task<void>()>& enableIpv6Hook();

// True when it switched IPv6 on.
QCoro::Task<bool> autoEnableIpv6ForNodes(const ConfigValue& config, bool intent, Ipv6IntentEnv env);
QCoro::Task<void> rememberIpv6UserChoice(Ipv6IntentEnv env);

bool hasIpv6LiteralNode(const ConfigValue& config);
bool isIpv6Literal(const ConfigValue& value);
// At most 20 distinct lower-cased host names of the nodes (IP addresses left out).
std::vector<std::string> collectDomainServers(const ConfigValue& config);
QCoro::Task<bool> hasAaaaOnlyNode(const ConfigValue& config, Ipv6IntentEnv env);
QCoro::Task<std::optional<bool>> probeAaaaOnly(std::string domain, Ipv6IntentEnv env);

// The process-wide AAAA cache (sorted domains joined by "," -> answer); never cleared in use.
std::map<std::string, bool>& aaaaCache();

// The system resolver with a 2 s limit on the clock: true when an address of the family came
// back, false for none or a failure, none when the limit ran out.
QCoro::Task<std::optional<bool>> systemLookupHasFamily(std::string domain, HostFamily family,
                                                       Clock& clock);

}  // namespace vusk
