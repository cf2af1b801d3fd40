#pragma once

// The ordered proxy-group list read from the running core's controller, the shared name
// predicates, and the background poll for a core that has no groups yet.

#include <QJsonObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "models/app_state.h"

namespace vusk {

class ControllerClient;
class Debouncer;
namespace state {
class Container;
}

// The running core's controller client, or null when no core runs (or it is not running yet).
using ControllerSource = std::function<ControllerClient*()>;

// "DIRECT", "REJECT", "REJECT-DROP", "COMPATIBLE", "PASS" in any case.
bool isBuiltinPolicyName(const QString& name);
// "__vusk_api_" ... "__": the built-in API proxy's own entries.
bool isHiddenApiName(const QString& name);
// Socket errors, time-outs and framing errors of the controller's HTTP layer, or a text that
// names a network failure.
bool isNetworkErrorText(const QString& text);
bool isNetworkError(const std::exception& error);

// Device-bound ("veltra") entries moved next to the ordinary nodes of their region.
std::vector<QJsonObject> placeVeltraNodesByRegion(std::vector<QJsonObject> members);

// The groups of a "/proxies" map: "GLOBAL" first, then GLOBAL's members that are groups, each
// with its hidden API members left out. No GLOBAL gives no groups. An entry that cannot be
// converted (unknown type, missing name, member without name or type) throws
// std::invalid_argument.
std::vector<Group> proxyGroupsFromProxies(const QJsonObject& proxies);
Group groupFromEntry(const QJsonObject& entry);

// GET /proxies on the running core ({} without one or on any error).
QCoro::Task<QJsonObject> fetchProxies(ControllerSource source);
// The ordered groups; fails only when a group cannot be converted.
QCoro::Task<std::vector<Group>> fetchProxyGroups(ControllerSource source);

// Puts the groups into the runtime state after registering their names for log redaction.
void setProxyGroupsState(state::Container& container, std::vector<Group> groups);

// updateGroups and its background poll. The reconcile hook (the selection reconcile of the
// controller) runs after each refresh that set a list.
class GroupsUpdater {
 public:
  using Reconcile = std::function<void(const std::vector<Group>&)>;
  GroupsUpdater(Clock& clock, state::Container& container, Debouncer& debouncer,
                ControllerSource source, Reconcile reconcile = {});
  ~GroupsUpdater();

  // Never fails.
  QCoro::Task<void> updateGroups();
  // Debounced (key updateGroups, 600 ms); a new call replaces a pending one.
  void scheduleUpdateGroups();
  // At most one poll at a time; started without awaiting.
  void startGroupsBackoff();
  bool groupsBackoffRunning() const { return backoffRunning_; }
  // The poll's waits: 800, 1500, 3000, 6000, 12000 ms.
  static const std::vector<Millis>& backoffDelays();

 private:
  // The poll waits on clock timers rather than inside a coroutine: when the updater goes, the
  // pending wait is cancelled and no suspended frame is left behind.
  void scheduleBackoffStep(std::size_t k, std::optional<std::string> profileId);
  QCoro::Task<void> runBackoffStep(std::size_t k, std::optional<std::string> profileId);

  Clock& clock_;
  state::Container& container_;
  Debouncer& debouncer_;
  ControllerSource source_;
  Reconcile reconcile_;
  // Publishes the groups the core gave while `profileId` was the current profile.
  void showGroups(std::vector<Group> groups, std::optional<std::string> profileId);

  bool backoffRunning_ = false;
  // The profile the shown groups came from: an empty answer keeps them only while it is still
  // the current one (a new profile's list never shows the old profile's nodes).
  std::optional<std::string> shownProfileId_;
  std::optional<Clock::TimerId> backoffTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
