#pragma once

// The last change to the core's configuration before it reaches the disk, made on every launch:
// the controller where the client will look for it and with this launch's secret, node names
// that never shadow built-in targets or groups and are unique, workable TUN, DNS and sniffer
// minimums when TUN is on or the core runs through the helper, and DNS bootstrap resolvers.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_config/config_value.h"

namespace vusk {

// The names no node may carry (compared exactly).
const std::vector<std::string>& builtInTargetNames();

// Resolver settings of the minimums (defaults are public DoH / plain resolvers; replaceable for
// deployments that must use others).
struct CoreStartDefaults {
  // DNSPod first, AliDNS second.
  std::vector<std::string> dohNameservers = {"https://doh.pub/dns-query",
                                             "https://dns.alidns.com/dns-query"};
  // The two domains Windows' connectivity indicator probes: connect-test first, NCSI second.
  std::vector<std::string> connectivityDomains = {"msftconnecttest.com", "msftncsi.com"};
};
const CoreStartDefaults& coreStartDefaults();

struct CoreStartInputs {
  std::optional<std::string> pipeName;
  std::optional<std::string> pipeSddl;
  int controllerPort = 0;
  std::string secret;
  bool tunEnabled = false;
  bool viaHelper = false;
};

// The top-level keys a launch writes otherwise than the configuration holds them: each key of
// `set` stands where the configuration's own stood (after its keys when it is new), each key
// of `removed` is left out. A launch writes them as it writes the file, so a large
// configuration is not copied to change a few of its keys.
struct TopLevelChanges {
  ConfigValue set = ConfigValue::object();
  std::vector<std::string> removed;

  bool removes(std::string_view key) const;
  // The value the changed configuration holds under a top-level key; null when none.
  const ConfigValue* valueIn(const ConfigValue& config, std::string_view key) const;
};
// The configuration with the changes made, as a map of its own.
ConfigValue withTopLevelChanges(const ConfigValue& config, const TopLevelChanges& changes);

// The patch of one launch as the top-level keys it changes; the input is never modified and
// only the entries the patch changes are made anew. Never throws for odd shapes of the map.
TopLevelChanges coreStartChanges(const ConfigValue& config, const CoreStartInputs& in,
                                 const CoreStartDefaults& defaults = coreStartDefaults());
// The patched configuration as a new map: the configuration with coreStartChanges made.
ConfigValue patchConfigForCoreStart(const ConfigValue& config, const CoreStartInputs& in,
                                    const CoreStartDefaults& defaults = coreStartDefaults());
inline ConfigValue patchConfigForCoreStart(const ConfigValue& config,
                                           const std::optional<std::string>& pipeName,
                                           const std::optional<std::string>& pipeSddl,
                                           int controllerPort, const std::string& secret,
                                           bool tunEnabled, bool viaHelper) {
  return patchConfigForCoreStart(
      config, CoreStartInputs{pipeName, pipeSddl, controllerPort, secret, tunEnabled, viaHelper});
}

// Renames nodes named like a built-in target or a group, and repeated node names, to
// "<name> (n)"; groups that listed a repeated name list all its renamed forms.
void renameClashingNodes(ConfigValue& config);

inline constexpr std::string_view kRunningConfigFileName = "running_config.yaml";

// Writes the patched map as JSON text (which the core reads as YAML) to
// "<coreHome>/running_config.yaml": a fresh owner-only file, flushed and renamed into place, so
// the core never reads a half-written file and nobody else reads the secret or the inbound
// credentials. On a file-system error the file is deleted and written once more. Gives the
// path; throws std::runtime_error when the second write fails too.
std::filesystem::path writeRunningConfig(const std::filesystem::path& coreHome,
                                         const ConfigValue& patched,
                                         const LineLog& log = appLogSink());

// The default DNS block written when a launch needs one and the map has none.
ConfigValue defaultCoreStartDns(const CoreStartDefaults& defaults = coreStartDefaults());
ConfigValue defaultCoreStartSniffer();

}  // namespace vusk
