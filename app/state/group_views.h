#pragma once

// Computed views over the controller's groups, the current profile's saved choices and the
// delay results: which node a group shows as selected, the node a card resolves to through
// nested groups, the node list of one group and the delay a card shows.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "models/app_state.h"
#include "models/screen_state.h"
#include "state/app_holders.h"

namespace vusk {

using DelayMap = TextMap<TextMap<std::optional<std::int64_t>>>;

// One entry of the delay map: a node's result under a test URL.
struct DelayKey {
  std::string url;
  std::string name;
  bool operator==(const DelayKey&) const = default;
};

// What one publication of the delay map changed: the entries of a batch of results, in the
// order they first changed, each once, or `whole` when the map was replaced (cleared). `serial`
// grows with every publication, so two batches touching the same entries still notify; lists
// map the names to rows and refresh only those (every row for `whole`).
struct DelayMapChanges {
  std::uint64_t serial = 0;
  std::vector<DelayKey> keys;
  bool whole = false;
  bool operator==(const DelayMapChanges&) const = default;
};

// The group's `now` ("" without one); a Smart group's only when it names one of its members.
std::string groupCurrentNode(const Group& group);
bool isAutoSelectGroupType(GroupType type);
// The node shown as selected in the group, given the user's saved choice ("" for none).
std::string effectiveGroupSelection(const Group& group, const std::string& saved);
const Group* findGroup(const std::vector<Group>& groups, const std::string& name);
// Follows a group name through nested groups to the node that carries the traffic; a loop of
// groups ends at the name that closes it.
ProxyCardState resolveProxyCard(const std::vector<Group>& groups,
                                const TextMap<std::string>& selectedMap, ProxyCardState start,
                                std::set<std::string>* visited = nullptr);
// The visible groups of a mode.
std::vector<Group> visibleGroups(const std::vector<Group>& groups, Mode mode);

// The node list of one visible group (search, hiding and ordering by delay).
struct NodeListInput {
  const Group* group = nullptr;  // the visible group, or null
  bool isGlobal = false;
  std::string query;  // lower-cased search text
  bool sortByDelay = false;
  bool hideTimeout = false;
  std::string testUrl;
  const std::vector<Group>* groups = nullptr;  // for resolving members that are groups
  const TextMap<std::string>* selectedMap = nullptr;
  const DelayMap* delays = nullptr;
  std::int64_t columns = 0;
};
ProxyGroupSelectorState proxyGroupNodeList(const NodeListInput& in);

// A positive delay shown as 30 % (at least 1); none, 0 and negative values unchanged.
std::optional<std::int64_t> shownDelay(std::optional<std::int64_t> raw);
// The raw delay of a node (after resolving groups) under a test URL.
std::optional<std::int64_t> rawDelayOf(const DelayMap& delays, const std::string& testUrl,
                                       const std::string& node);
// The raw delays under one test URL by node name, indexed once: the map keeps its entries in a
// list, so a large group reads them in one pass instead of one scan per member. The views point
// into `delays`, which must outlive the index.
using DelayIndex = std::unordered_map<std::string_view, std::optional<std::int64_t>>;
DelayIndex delayIndexOf(const DelayMap& delays, const std::string& testUrl);
// "Selector(A)", "Smart(Per connection)", or the type alone for a plain node.
std::string proxyDescription(const Proxy& proxy, const std::vector<Group>& groups,
                             const TextMap<std::string>& selectedMap,
                             const std::string& perConnectionText = "Per connection");

namespace holders {
// The entries the last published batch of delay results changed (nothing before the first).
extern const HolderDef<DelayMapChanges> delayMapChangesProvider;
// The card a group or node name resolves to.
extern const KeyedDef<std::string, ProxyCardState> getProxyCardStateProvider;
// The app's test URL (the key does not change the result).
extern const KeyedDef<std::optional<std::string>, std::string> getRealTestUrlProvider;
// The shown delay of (node name, test URL).
extern const KeyedDef<std::pair<std::string, std::optional<std::string>>,
                      std::optional<std::int64_t>>
    getDelayProvider;
// The description of a node, keyed by (node name, node type): proxyDescription with the
// catalogue's "Per connection".
extern const KeyedDef<std::pair<std::string, std::string>, std::string> getProxyDescProvider;
// The user's saved choice for a group.
extern const KeyedDef<std::string, std::optional<std::string>> getProxyNameProvider;
// The node shown as selected in a group (none when no such group).
extern const KeyedDef<std::string, std::optional<std::string>> getSelectedProxyNameProvider;
// The node list of one group.
extern const KeyedDef<std::string, ProxyGroupSelectorState> proxyGroupSelectorStateProvider;
}  // namespace holders

}  // namespace vusk
