#pragma once

// Keeps the user's node choices consistent between the saved profile, the core owner's working
// copy (the remembered selections) and the running core: pushes the remembered selections into
// a started core and replays the refused ones, corrects the profile's map after a group refresh,
// and the GLOBAL decisions shared with the mode review.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/proxy_groups.h"
#include "foundation/clock.h"
#include "foundation/owned_waits.h"
#include "models/app_state.h"
#include "models/proxy_group.h"
#include "net/async_slot.h"

namespace vusk {

class ControllerClient;

// PUT /proxies/<group> {"name": node}: true for 200 or 204, false for any other status; a
// transport error passes on.
QCoro::Task<bool> selectProxyInGroup(ControllerClient& client, const QString& group,
                                     const QString& node);

// Usable node: neither a built-in policy nor a hidden API name, its type (when known) not a
// built-in, and not reported dead.
bool isUsableNode(const QString& name, const std::optional<QString>& type,
                  std::optional<bool> alive);
bool isUsableMember(const QString& name, const QJsonObject& proxies);
bool hasPositiveLastDelay(const QJsonObject& entry);

enum class GlobalReconcileAction { none, replayUserPick, reseed };
GlobalReconcileAction globalReconcileAction(const QString& now, const QJsonObject& proxies,
                                            const QString& pick);
std::optional<QString> bestAliveMember(const QStringList& names, const QJsonObject& proxies,
                                       const QDateTime& since);
std::optional<QString> pickHealthyAutoGroup(const QStringList& names, const QJsonObject& proxies);

// Lowercase hex SHA-256 of the canonical {"config", "tun", "ipv6"} of the setup.
QString configFingerprint(const SetupParams& params);

// The core owner's side: the remembered selections and their push into the running core.
class SelectionSync {
 public:
  SelectionSync(Clock& clock, ControllerSource source);
  ~SelectionSync();

  const TextMap<std::string>& rememberedSelections() const { return remembered_; }
  // Set at every core start from SetupParams.selectedMap.
  void setRememberedSelections(TextMap<std::string> map) { remembered_ = std::move(map); }
  // The user's node change.
  void rememberSelection(const std::string& group, const std::string& node) {
    remembered_.insert_or_assign(group, node);
  }
  const std::optional<QString>& mode() const { return mode_; }
  bool isGlobalMode() const { return mode_ && mode_->toLower() == QStringLiteral("global"); }

  // Pushes every remembered selection; refused ones are replayed in the background. Never fails.
  QCoro::Task<void> applySelections();
  // The unchanged-configuration path: keeps the running core, takes the mode and the new map,
  // and pushes the selections when the map changed. Always "".
  QCoro::Task<QString> reapplySelectionsOnly(const SetupParams& params);

  // 600, 900, 1500, 2500, 3000 ms.
  static const std::vector<Millis>& replayDelays();

  // ---- GLOBAL seeding and the watch of a helper-started core ----
  struct SeedHooks {
    // The providers' health check (started, not awaited, by the seeding).
    std::function<QCoro::Task<void>()> healthCheckProviders;
    std::function<void()> scheduleUpdateGroups;
    // The drift replay: restart the traffic stream and re-apply the mode.
    std::function<void()> restartTrafficStream;
    std::function<QCoro::Task<void>()> reapplyMode;
  };
  void setSeedHooks(SeedHooks hooks) { seedHooks_ = std::move(hooks); }
  void setMode(std::optional<QString> mode) { mode_ = std::move(mode); }
  void setListenerActive(bool on) { listenerActive_ = on; }
  void setUseHelper(bool on) { useHelper_ = on; }
  // Core start, full reload and the GLOBAL review after a mode change.
  void resetGlobalSeed();
  bool globalSeeded() const { return globalSeeded_; }
  QCoro::Task<void> ensureGlobalSeeded();
  // Awaited with an active listener in global mode, else started without awaiting.
  QCoro::Task<void> ensureGlobalSeededAfterStart();
  // A 5 s watch for a core started by the helper service (cancels any earlier one).
  void startSelectionWatch();
  void stopSelectionWatch();
  QCoro::Task<void> reconcileGroupsAfterRestart();
  int watchReplays() const { return watchReplays_; }
  // The number of replays running (for tests and diagnostics).
  int replaysRunning() const { return replaysRunning_; }

 private:
  QCoro::Task<void> replaySelectionsLater(ControllerClient* core, std::vector<std::string> failed);
  QCoro::Task<void> reconcileGlobal();
  QCoro::Task<QJsonObject> fetchRememberedGroups(ControllerClient& core);
  void armWatch();

  Clock& clock_;
  ControllerSource source_;
  TextMap<std::string> remembered_;
  std::optional<QString> mode_;
  bool ipv6Intent_ = false;
  int replaysRunning_ = 0;
  SeedHooks seedHooks_;
  bool listenerActive_ = false;
  bool useHelper_ = false;
  bool reconcileRunning_ = false;
  std::optional<Millis> lastGlobalBuiltinReplayAt_;
  std::optional<Clock::TimerId> watchTimer_;
  int watchReplays_ = 0;
  int globalSeedGeneration_ = 0;
  bool globalSeeded_ = false;
  std::optional<AsyncSlot<bool>> globalSeedInFlight_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The seeding's turns and the replays' delays, ended when this goes (the client exiting):
  // its clock may never move again.
  OwnedWaits waits_;
};

// The AppController's correction of the profile's saved map after each group refresh.
class SelectedMapReconciler {
 public:
  // The corrected map when something changed; none otherwise. Logs each change and shows at most
  // one toast per run for a departed node.
  std::optional<TextMap<std::string>> reconcile(const std::vector<Group>& groups,
                                                const TextMap<std::string>& saved,
                                                const std::set<std::string>& pendingUserChanges);

 private:
  std::set<std::string> lastVanishedGroups_;
  std::set<std::string> lastDepartedPicks_;
};

}  // namespace vusk
