#pragma once

// Per-app routing over the settings document: the outbounds a program may be sent to, whether a
// rule's outbound still exists, the rules in their shown order, and the writes, each followed by
// one debounced core setup so that the running core gets the new rules.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/app_state.h"
#include "models/record.h"

namespace vusk {

namespace state {
class Container;
}

struct RoutingNode {
  std::string name;
  std::string type;
  bool operator==(const RoutingNode&) const = default;
};

struct RoutingTargets {
  // Group names in list order, each once, then DIRECT and REJECT unless a group bears the name.
  std::vector<std::string> targets;
  // Plain nodes usable in a rule: first occurrence in group order, no group or built-in names,
  // no commas, no surrounding spaces, not empty.
  std::vector<RoutingNode> nodes;
};
RoutingTargets routingTargets(const std::vector<Group>& groups);

// True when groups are loaded and the target is neither a built-in outbound, nor a group, nor a
// member of one (renamed or removed by a subscription update).
bool isRoutingTargetGone(const std::string& target, const std::vector<Group>& groups);

// Process name -> label of the installed applications ({"packageName", "label"} entries): every
// application whose trimmed label is not empty and differs from its name.
TextMap<std::string> installedAppLabels(const std::vector<Json>& packages);

// The rules sorted by process name, comparing code units (upper case before lower case).
std::vector<std::pair<std::string, std::string>> sortedAppRoutingRules(
    const TextMap<std::string>& rules);

// Replaces the rules and schedules one core setup; an equal map changes nothing and schedules
// nothing. True when it changed.
bool saveAppRoutingRules(state::Container& container, const TextMap<std::string>& rules,
                         const std::function<void()>& scheduleCoreSetup);
// Sets (a target) or removes (none or an empty target) the rule of one process through
// saveAppRoutingRules.
bool setAppRoutingTarget(state::Container& container, const std::string& process,
                         const std::optional<std::string>& target,
                         const std::function<void()>& scheduleCoreSetup);

}  // namespace vusk
