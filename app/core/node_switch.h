#pragma once

// Switching the node a proxy group of the running core uses when the user picks one, and the
// ranking request behind Smart groups.

#include <QJsonDocument>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/proxy_groups.h"
#include "foundation/clock.h"
#include "models/app_state.h"
#include "models/proxy_group.h"

namespace vusk {

// What the switch needs from the AppController (profile writes, the group refresh, settings).
struct NodeSwitchHooks {
  // Stores group -> node in the current profile's selectedMap (and the core owner's remembered
  // selections) unless unchanged.
  std::function<void(const std::string& group, const std::string& node)> rememberSelectedProxy;
  // Removes the group's remembered selection from the current profile.
  std::function<void(const std::string& group)> clearSelectedProxy;
  std::function<QCoro::Task<void>()> updateGroups;
  std::function<std::vector<Group>()> currentGroups;
  // The app setting closeConnections.
  std::function<bool()> closeConnections;
  // The debounced increment of the check-IP counter (key addCheckIpNum); CheckIpService's
  // trigger watcher turns each change of the counter into scheduleCheckIp.
  std::function<void()> scheduleCheckIp;
};

class NodeSwitcher {
 public:
  NodeSwitcher(Clock& clock, ControllerSource source, NodeSwitchHooks hooks);
  ~NodeSwitcher();
  NodeSwitcher(const NodeSwitcher&) = delete;
  NodeSwitcher& operator=(const NodeSwitcher&) = delete;

  // A tap on a node in a group list; returns once the switch is scheduled.
  void selectNodeInGroup(const std::string& group, const std::string& node, GroupType type);
  // The debounced task's body: changeProxyUnlessSmart, then the group leaves the pending set.
  QCoro::Task<void> runDebouncedChangeProxy(std::string group, std::string node);
  // False at once for a Smart group; otherwise marks the group pending around changeProxy.
  QCoro::Task<bool> changeProxyUnlessSmart(std::string group, std::string node);
  // True when the core uses the node afterwards.
  QCoro::Task<bool> changeProxy(std::string group, std::string node);
  // "" when accepted (or no core runs), else the error text.
  QCoro::Task<QString> putProxySelection(ChangeProxyParams params);

  // Groups whose switch is scheduled or running (the selection reconcile leaves them alone).
  const std::set<std::string>& switchPending() const { return pending_; }
  // Every switch the core accepted.
  const TextMap<std::string>& appliedSelections() const { return applied_; }
  bool hasScheduledSwitch(const std::string& group) const { return timers_.count(group) > 0; }

  // Each group has its own debounce slot (a tap in another group does not replace it).
  static constexpr Millis kSwitchDebounce{600};

 private:
  std::optional<GroupType> typeOf(const std::string& group) const;

  Clock& clock_;
  ControllerSource source_;
  NodeSwitchHooks hooks_;
  std::set<std::string> pending_;
  std::map<std::string, Clock::TimerId> timers_;
  TextMap<std::string> applied_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- Smart groups ----
struct SmartNodeWeight {
  std::string name;
  double weight = 0;
  bool operator==(const SmartNodeWeight&) const = default;
};
// {"weights": [{"Name": text, "Weight": number}, ...]}; malformed rows are skipped.
std::vector<SmartNodeWeight> parseSmartWeights(const std::optional<QJsonDocument>& answer);
// "#<rank> · <weight rounded>".
QString smartRankLabel(int index, double weight);
// A node's place in its group's ranking: rank 1 for the first entry the core sent.
struct SmartRank {
  int rank = 0;
  double weight = 0;
  bool operator==(const SmartRank&) const = default;
};
// The first entry named `node`; none when the group has no list or the node is not in it.
std::optional<SmartRank> smartWeightOf(
    const std::map<std::string, std::vector<SmartNodeWeight>>& rankings, const std::string& group,
    const std::string& node);

// The ranking cache of the nodes screens (one per process, the Smart-group weights store):
// at most one request per group in 60 s and one in flight per group. A failed request leaves an
// empty list and waits its 60 s too.
class SmartRankingCache {
 public:
  SmartRankingCache(Clock& clock, ControllerSource source);
  ~SmartRankingCache();
  // Starts a ranking request unless one is in flight or the last is younger than 60 s.
  void requestRanking(const std::string& group);
  QCoro::Task<void> rankSmartGroup(std::string group);
  const std::map<std::string, std::vector<SmartNodeWeight>>& rankings() const { return rankings_; }
  std::optional<SmartRank> weightOf(const std::string& group, const std::string& node) const {
    return smartWeightOf(rankings_, group, node);
  }
  std::function<void()> onChanged;
  // Told the group whose list was replaced; every listener stays for the cache's life.
  void addListener(std::function<void(const std::string& group)> listener) {
    listeners_.push_back(std::move(listener));
  }
  // Requests sent so far (for tests and the gallery).
  int requestsStarted() const { return requestsStarted_; }
  static constexpr Millis kCacheTime{60000};

 private:
  Clock& clock_;
  ControllerSource source_;
  std::map<std::string, std::vector<SmartNodeWeight>> rankings_;
  std::map<std::string, Millis> fetchedAt_;
  std::map<std::string, std::uint64_t> inFlight_;
  std::uint64_t nextRequest_ = 1;
  int requestsStarted_ = 0;
  std::vector<std::function<void(const std::string&)>> listeners_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
// The name the nodes screens give the cache.
using SmartWeightsStore = SmartRankingCache;

}  // namespace vusk
