/*
 * Works out which node a group shows, which delay a card shows and in what order a group's nodes
 * are listed. The plain functions take all their data as arguments, and the definitions under
 * holders fetch that data through a Ref and hand it on. effectiveGroupSelection picks one group's
 * node, resolveProxyCard repeats that step through nested groups, and the delays, descriptions and
 * list ordering build on the name it ends at. Delays are stored per test URL and node name, so a
 * group has to be resolved to a node before its delay is looked up.
 */
#include "state/group_views.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core_config/yaml_reader.h"
#include "foundation/user_messages.h"

namespace vusk {

std::string groupCurrentNode(const Group& group) {
  const std::string now = group.now.value_or(std::string());
  // Other types return now unchecked, so for them it may name something that is not in all.
  if (group.type != GroupType::Smart) return now;
  for (const auto& p : group.all)
    if (p.name == now) return now;
  // Callers take the empty result to mean that the Smart group has no single current node.
  return {};
}

// For these types effectiveGroupSelection never puts the saved choice first; it is at most a
// fallback.
bool isAutoSelectGroupType(GroupType type) {
  return type == GroupType::URLTest || type == GroupType::Fallback || type == GroupType::Smart;
}

// For a Selector with members A and B and now = A, saved B gives B, while saved X, which is no
// member, gives A. If now is empty as well, X is returned after all.
std::string effectiveGroupSelection(const Group& group, const std::string& saved) {
  // A Smart group ignores the saved choice entirely, even when the result is empty.
  if (group.type == GroupType::Smart) return groupCurrentNode(group);
  if (!isAutoSelectGroupType(group.type)) {
    if (saved.empty()) return groupCurrentNode(group);
    // Without members there is nothing to check the saved name against, so it stands.
    if (group.all.empty()) return saved;
    for (const auto& p : group.all)
      if (p.name == saved) return saved;
  }
  const std::string current = groupCurrentNode(group);
  return current.empty() ? saved : current;
}

// The result points into the given vector, so it must not be used after that vector changes or
// goes away. With duplicate names the first group wins.
const Group* findGroup(const std::vector<Group>& groups, const std::string& name) {
  for (const auto& g : groups)
    if (g.name == name) return &g;
  return nullptr;
}

// With G1 selecting G2 and G2 selecting node N, the walk goes G1, G2, N and returns N because no
// group has that name. With A selecting B and B selecting A it returns A on the third pass. Each
// further pass adds a new group name to visited, so the loop ends. A caller's own set is filled
// too, and names already in it stop the walk.
ProxyCardState resolveProxyCard(const std::vector<Group>& groups,
                                const TextMap<std::string>& selectedMap, ProxyCardState start,
                                std::set<std::string>* visited) {
  std::set<std::string> own;
  if (!visited) visited = &own;
  ProxyCardState state = std::move(start);
  for (;;) {
    if (state.proxyName.empty()) return state;
    const Group* g = findGroup(groups, state.proxyName);
    if (!g) return state;
    if (visited->count(state.proxyName)) return state;
    visited->insert(state.proxyName);
    const auto it = selectedMap.find(state.proxyName);
    const std::string next =
        effectiveGroupSelection(*g, it == selectedMap.end() ? std::string() : it->second);
    // A group without a selection resolves to itself, so the result is empty only when the start
    // name was.
    if (next.empty()) return state;
    // Whatever else start carried is dropped here; it survives only if the walk ends at the first
    // name.
    state = ProxyCardState{next, std::nullopt};
  }
}

std::vector<Group> visibleGroups(const std::vector<Group>& groups, Mode mode) {
  std::vector<Group> out;
  if (mode == Mode::direct) return out;
  for (const auto& g : groups) {
    if (g.hidden.value_or(false)) continue;
    // GLOBAL is left out in rule mode only; direct mode has already returned an empty list.
    if (mode == Mode::rule && g.name == "GLOBAL") continue;
    out.push_back(g);
  }
  return out;
}

std::optional<std::int64_t> rawDelayOf(const DelayMap& delays, const std::string& testUrl,
                                       const std::string& node) {
  const auto it = delays.find(testUrl);
  if (it == delays.end()) return std::nullopt;
  const auto n = it->second.find(node);
  if (n == it->second.end()) return std::nullopt;
  // The stored value may itself be none, so an untested URL, an unknown node and an empty result
  // look the same to the caller.
  return n->second;
}

DelayIndex delayIndexOf(const DelayMap& delays, const std::string& testUrl) {
  DelayIndex index;
  const auto entry = delays.find(testUrl);
  if (entry == delays.end()) return index;
  index.reserve(entry->second.size());
  // Binding by reference matters: the view used as key must point at the string inside delays, not
  // at a copy that ends with the iteration.
  for (const auto& [node, value] : entry->second) index.emplace(node, value);
  return index;
}

namespace {
std::string lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes, hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// Filters the members first, then resolves their delays if hiding or sorting asks for them, then
// hides, then sorts. A null group gives an empty list that carries only the columns.
ProxyGroupSelectorState proxyGroupNodeList(const NodeListInput& in) {
  ProxyGroupSelectorState out;
  out.columns = in.columns;
  if (!in.group) return out;
  out.testUrl = in.group->testUrl;
  out.groupType = in.group->type;
  std::vector<Proxy> members;
  for (const auto& p : in.group->all) {
    if (isHiddenApiName(p.name)) continue;
    if (in.isGlobal && (p.name == "DIRECT" || p.name == "REJECT")) continue;
    // Only the name is lower-cased here, so a query with capitals would not match.
    if (!in.query.empty() && lower(p.name).find(in.query) == std::string::npos) continue;
    members.push_back(p);
  }
  // Neither option needs delays, so the members keep the group's order and the groups, selectedMap
  // and delays pointers may stay null.
  if (!in.sortByDelay && !in.hideTimeout) {
    out.proxies = std::move(members);
    return out;
  }
  static const std::vector<Group> noGroups;
  static const TextMap<std::string> noMap;
  static const DelayMap noDelays;
  const auto& groups = in.groups ? *in.groups : noGroups;
  const auto& selected = in.selectedMap ? *in.selectedMap : noMap;
  const auto& delays = in.delays ? *in.delays : noDelays;
  // With no results for this URL the groups are not resolved and each delay stays none, so nothing
  // is hidden and the order does not change.
  const bool urlKnown = delays.contains(in.testUrl);
  const DelayIndex delayOf = delayIndexOf(delays, in.testUrl);
  struct Row {
    Proxy proxy;
    std::optional<std::int64_t> delay;
    std::size_t index;
  };
  std::vector<Row> rows;
  for (std::size_t i = 0; i < members.size(); ++i) {
    std::optional<std::int64_t> d;
    if (urlKnown) {
      // A member that is itself a group is judged by the delay of the node it leads to.
      const auto card =
          resolveProxyCard(groups, selected, ProxyCardState{members[i].name, std::nullopt});
      if (const auto it = delayOf.find(card.proxyName); it != delayOf.end()) d = it->second;
    }
    rows.push_back({members[i], d, i});
  }
  if (in.hideTimeout) {
    // The group's current node and the saved choice stay in the list even with a negative delay.
    std::set<std::string> pinned;
    if (in.group->now) pinned.insert(*in.group->now);
    if (auto it = selected.find(in.group->name); it != selected.end()) pinned.insert(it->second);
    const bool anyPositive =
        std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.delay && *r.delay > 0; });
    // Negative rows go only if some row is positive; otherwise the list could end up empty. Delays
    // 120, -1, none and 0 lose just the -1, while -1 and -1 both stay.
    if (anyPositive) {
      std::erase_if(rows, [&](const Row& r) {
        return r.delay && *r.delay < 0 && !pinned.count(r.proxy.name);
      });
    }
  }
  if (in.sortByDelay) {
    // Positive delays come first, unknown or zero ones next, negative ones last. The delays -1,
    // none, 200, 0, 80 end up as 80, 200, none, 0, -1.
    auto cls = [](const Row& r) { return !r.delay || *r.delay == 0 ? 1 : (*r.delay > 0 ? 0 : 2); };
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
      const int ca = cls(a), cb = cls(b);
      if (ca != cb) return ca < cb;
      // Only class 0 compares values: class 1 may hold no delay to dereference, and negative rows
      // keep their list order whatever their number.
      if (ca == 0 && *a.delay != *b.delay) return *a.delay < *b.delay;
      return a.index < b.index;
    });
  }
  for (auto& r : rows) out.proxies.push_back(std::move(r.proxy));
  return out;
}

std::optional<std::int64_t> shownDelay(std::optional<std::int64_t> raw) {
  if (!raw || *raw <= 0) return raw;
  // Multiplying first is needed, as 30 / 100 alone is 0 in integers. 250 gives 75; 3 gives 90 /
  // 100 = 0, which is raised to 1 so that it does not read like a stored 0.
  const std::int64_t v = *raw * 30 / 100;
  return v == 0 ? 1 : v;
}

std::string proxyDescription(const Proxy& proxy, const std::vector<Group>& groups,
                             const TextMap<std::string>& selectedMap,
                             const std::string& perConnectionText) {
  // The type is checked before the name, so a plain node that shares a group's name is still
  // described by its type.
  const bool groupType = enumFromName<GroupType>(proxy.type).has_value();
  const Group* g = groupType ? findGroup(groups, proxy.name) : nullptr;
  if (!g) return proxy.type;
  if (g->type == GroupType::Smart && groupCurrentNode(*g).empty())
    return proxy.type + "(" + perConnectionText + ")";
  const auto card = resolveProxyCard(groups, selectedMap, ProxyCardState{proxy.name, std::nullopt});
  return proxy.type + "(" + (card.proxyName.empty() ? std::string("*") : card.proxyName) + ")";
}

namespace holders {
using state::Ref;

const HolderDef<DelayMapChanges> delayMapChangesProvider{QStringLiteral("delayMapChangesProvider"),
                                                         [](Ref&) { return DelayMapChanges{}; }};

const KeyedDef<std::string, ProxyCardState> getProxyCardStateProvider{
    QStringLiteral("getProxyCardStateProvider"), [](Ref& ref, const std::string& name) {
      // The walk may pass through any group, so the whole list and the whole map are watched.
      const auto& groups = ref.watch(groupsProvider);
      const auto& selected = ref.watch(selectedMapProvider);
      return resolveProxyCard(groups, selected, ProxyCardState{name, std::nullopt});
    }};

const KeyedDef<std::optional<std::string>, std::string> getRealTestUrlProvider{
    QStringLiteral("getRealTestUrlProvider"), [](Ref& ref, const std::optional<std::string>&) {
      return ref.select(appSettingProvider, [](const AppSettingProps& s) { return s.testUrl; });
    }};

const KeyedDef<std::pair<std::string, std::optional<std::string>>, std::optional<std::int64_t>>
    getDelayProvider{
        QStringLiteral("getDelayProvider"),
        [](Ref& ref, const std::pair<std::string, std::optional<std::string>>& key) {
          const std::string url =
              ref.select(appSettingProvider, [](const AppSettingProps& s) { return s.testUrl; });
          const auto& groups = ref.watch(groupsProvider);
          const auto& selected = ref.watch(selectedMapProvider);
          const std::string node =
              resolveProxyCard(groups, selected, ProxyCardState{key.first, std::nullopt}).proxyName;
          // Selects the single number, so results for other nodes leave the value as it is.
          return ref.select(delayDataSourceProvider, [url, node](const DelayMap& d) {
            return shownDelay(rawDelayOf(d, url, node));
          });
        }};

const KeyedDef<std::pair<std::string, std::string>, std::string> getProxyDescProvider{
    QStringLiteral("getProxyDescProvider"),
    [](Ref& ref, const std::pair<std::string, std::string>& node) {
      const auto& groups = ref.watch(groupsProvider);
      const auto& selected = ref.watch(selectedMapProvider);
      const std::string perConnection =
          userMessage("smartPerConnection", "Per connection").toStdString();
      return proxyDescription(Proxy{node.first, node.second, std::nullopt}, groups, selected,
                              perConnection);
    }};

const KeyedDef<std::string, std::optional<std::string>> getProxyNameProvider{
    QStringLiteral("getProxyNameProvider"), [](Ref& ref, const std::string& group) {
      return ref.select(selectedMapProvider,
                        [group](const TextMap<std::string>& m) -> std::optional<std::string> {
                          auto it = m.find(group);
                          // No entry gives none, while an entry holding an empty string gives that
                          // string; effectiveGroupSelection receives an empty string in both
                          // cases.
                          if (it == m.end()) return std::nullopt;
                          return it->second;
                        });
    }};

const KeyedDef<std::string, std::optional<std::string>> getSelectedProxyNameProvider{
    QStringLiteral("getSelectedProxyNameProvider"), [](Ref& ref, const std::string& group) {
      const auto& groups = ref.watch(groupsProvider);
      const Group* g = findGroup(groups, group);
      // None means there is no such group; a known group without a selection gives an empty string
      // instead.
      if (!g) return std::optional<std::string>();
      const auto& selected = ref.watch(selectedMapProvider);
      auto it = selected.find(group);
      return std::optional<std::string>(
          effectiveGroupSelection(*g, it == selected.end() ? std::string() : it->second));
    }};

const KeyedDef<std::string, ProxyGroupSelectorState> proxyGroupSelectorStateProvider{
    QStringLiteral("proxyGroupSelectorStateProvider"), [](Ref& ref, const std::string& name) {
      const auto& visible = ref.watch(currentGroupsStateProvider);
      const std::int64_t columns = ref.watch(getProxiesColumnsProvider);
      std::string query = ref.watch(proxiesQueryProvider);
      for (char& c : query) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const auto flags = ref.select(appSettingProvider, [](const AppSettingProps& s) {
        return std::pair<bool, bool>(s.nodeSortByDelay, s.nodeHideTimeout);
      });
      NodeListInput in;
      // Searched among the visible groups, so a hidden group gives null and thus an empty list.
      in.group = findGroup(visible, name);
      in.isGlobal = name == "GLOBAL";
      in.query = query;
      in.sortByDelay = flags.first;
      in.hideTimeout = flags.second;
      in.columns = columns;
      if (in.sortByDelay || in.hideTimeout) {
        // The value is dropped; the watch only ties the list to the epoch. Delays are taken with
        // read below, so the rows do not reorder with each new result.
        ref.watch(nodeOrderEpochProvider);
        in.selectedMap = &ref.watch(selectedMapProvider);
        in.testUrl =
            ref.select(appSettingProvider, [](const AppSettingProps& s) { return s.testUrl; });
        in.groups = &ref.read(groupsProvider);
        in.delays = &ref.read(delayDataSourceProvider);
      }
      return proxyGroupNodeList(in);
    }};

}  // namespace holders

}  // namespace vusk
