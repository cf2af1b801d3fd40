#pragma once

// Delay tests of proxy nodes through the running core: whole groups by the AutoLatencyService,
// one node on a tap, and the tray's connectivity test.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/proxy_groups.h"
#include "foundation/clock.h"
#include "models/app_state.h"
#include "net/async_slot.h"
#include "state/group_views.h"

namespace vusk {

namespace state {
class Container;
}

// GET /proxies/<name>/delay as the JSON of a Delay, or "" when no core runs.
QCoro::Task<QString> fetchProxyDelay(ControllerSource source, const QString& proxyName,
                                     const QString& testUrl, int timeoutMs);
// Never throws for a failed test: "" gives a Delay without value; unreadable text gives -2.
QCoro::Task<Delay> fetchNodeDelay(ControllerSource source, const std::string& testUrl,
                                  const std::string& proxyName, int timeoutMs = 5000);
// 24 s (batch) / 12 s (single) for HYSTERIA, HYSTERIA2 and TUIC; else 10 s / 5 s.
int batchTimeoutFor(const std::string& type);
int singleTimeoutFor(const std::string& type);

struct LatencyHooks {
  // The core runs and was not started with only the hidden panel-API nodes.
  std::function<bool()> coreReadyForTests;
  // Writes the delays (only changed values); default: into the container's delay map.
  std::function<void(const std::vector<Delay>&)> setDelays;
  // The DNS cache flush of the running core; default: the controller's DELETE.
  std::function<QCoro::Task<bool>()> flushDnsCache;
  // The node-failure re-pull (repullOnNodeFailure) with a reason.
  std::function<void(const QString& reason)> reportNodeFailure;
  // The delay-test generation the node lists re-sort on; default: bumpDelayTestGeneration.
  std::function<void()> advanceDelayGeneration;
};

// Merges results into AppState.delayMap: one new map is published (and the changed entries on
// delayMapChangesProvider, for lists that refresh single rows) only when some value really
// changed, so an unchanged batch wakes no watcher. Returns the changed entries.
std::vector<DelayKey> setDelayBatchInMap(state::Container& container,
                                         const std::vector<Delay>& delays);
// Replaces the whole delay map (a clear); a different map is announced as a `whole` change.
void replaceDelayMap(state::Container& container, DelayMap map);
// Moves nodeOrderEpochProvider on by one (node lists re-sort by delay); returns the value it had.
std::int64_t bumpDelayTestGeneration(state::Container& container);
// At least 70 % of the results (nones left out) are 0 or negative, with 3 results or more.
bool isMassTimeout(const std::vector<std::optional<std::int64_t>>& values);
// A whole batch of 3 or more nodes without one answer, and no DNS-flush retest within 90 s.
bool shouldRetestAfterDnsFlush(const std::vector<std::optional<std::int64_t>>& values,
                               std::optional<Millis> lastFlush, Millis now);
// Built-in policies (by name or type: DIRECT, REJECT, ...) are never delay-tested.
bool isTestableNode(const Proxy& node);

class AutoLatencyService {
 public:
  static constexpr int kMaxNodes = 999;
  static constexpr int kMaxInFlight = 64;
  static constexpr Millis kPublishEvery{200};
  static constexpr Millis kNodeCacheAge{120000};
  static constexpr Millis kDnsRetestSpacing{90000};

  AutoLatencyService(Clock& clock, ControllerSource source, LatencyHooks hooks = {});
  ~AutoLatencyService();
  AutoLatencyService(const AutoLatencyService&) = delete;
  AutoLatencyService& operator=(const AutoLatencyService&) = delete;

  void activate(state::Container& container);
  // Clears the container reference only when it is `container`: a container that replaced it
  // meanwhile stays.
  void deactivate(const state::Container& container);
  bool active() const { return active_ && container_; }
  // Logout, subscription switch, network change.
  void clearCaches();

  // True when a batch ran, was joined or was skipped because all nodes were fresh.
  QCoro::Task<bool> runBatchDelayTest(std::optional<std::string> group = std::nullopt,
                                      bool forceTest = false);
  QCoro::Task<void> runDelayBatch(std::vector<Proxy> nodes, std::string testUrl);
  // The single-node test of a tap on a delay badge.
  QCoro::Task<void> traceDelayTap(Proxy node, std::optional<std::string> groupTestUrl);

  std::optional<Group> currentGroupForDelayTest();
  // True unless the node answered a test less than two whole minutes ago.
  bool needsRetest(const std::string& nodeName) const;
  bool isDelayServiceAlive() const { return container_ != nullptr; }
  // The container the service reads the groups from; none while inactive.
  state::Container* container() const { return container_; }

  // The page on screen that drives the batch tests: its identity, the callback it wants told
  // and the group it shows. A later registration replaces an earlier one.
  void registerDelayTestPage(const void* page, std::function<void()> callback,
                             std::optional<std::string> groupName = std::nullopt);
  // Clears the registration (page, callback, group) only when `page` is the registered one, so an
  // older page's teardown cannot clear a newer page's registration. True when it cleared.
  bool unregisterDelayTestPage(const void* page);
  const void* registeredPage() const { return page_; }
  const std::optional<std::string>& registeredGroupName() const { return pageGroup_; }
  // Tells the registered page (when there is one) that its tests moved.
  void notifyRegisteredPage() const;

  // Observability for tests and the bench.
  int maxObservedInFlight() const { return maxInFlight_; }
  int publications() const { return publications_; }
  int batchesStarted() const { return batchesStarted_; }
  std::size_t cachedNodeCount() const { return nodeCache_.size(); }
  std::size_t runningGroupCount() const { return inFlight_.size(); }

 private:
  bool canRunDelayTest();
  void publishPending();
  std::optional<std::int64_t> shownDelayOf(const std::string& node);

  Clock& clock_;
  ControllerSource source_;
  LatencyHooks hooks_;
  bool active_ = false;
  state::Container* container_ = nullptr;
  const void* page_ = nullptr;
  std::function<void()> pageCallback_;
  std::optional<std::string> pageGroup_;
  std::map<std::string, Millis> nodeCache_;
  std::map<std::string, AsyncSlot<bool>> inFlight_;
  std::optional<Millis> lastDnsRetest_;
  std::vector<Delay> pending_;
  int inFlightNow_ = 0;
  int maxInFlight_ = 0;
  int publications_ = 0;
  int batchesStarted_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The tray text for a connectivity result (none: core not running; -2: failed; else time-out).
QString trayConnectivityText(std::optional<std::int64_t> value);

}  // namespace vusk
