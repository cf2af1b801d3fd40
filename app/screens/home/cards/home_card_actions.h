#pragma once

// What the home cards ask of the rest of the app: the delay tests of the latency service, the
// node switch, the subscription's re-download and the retry of a failed load, and the two pages
// they open. The composition implements it over the app controller; the tests over the stand-in
// core or with recorders.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/app_state.h"

namespace vusk {
class AppController;
class AutoLatencyService;
class SubscriptionImporter;
}  // namespace vusk

namespace vusk::screens::home {

class HomeCardActions {
 public:
  virtual ~HomeCardActions() = default;
  // The core's data folder is kept to its owner before anything is tested.
  virtual QCoro::Task<bool> ensureDataDirPrivate() = 0;
  // The service's batch test of `group` (none: the service's current group).
  virtual QCoro::Task<bool> runBatchDelayTest(std::optional<std::string> group, bool force) = 0;
  // Stores the choice in the current profile, then tells the core after the debounce.
  virtual void selectNodeInGroup(const std::string& group, const std::string& node,
                                 GroupType type) = 0;
  // Re-imports the subscription, else retries the last failed import, else refreshes the account.
  virtual QCoro::Task<void> retryImportOrRefresh() = 0;
  virtual QCoro::Task<bool> importSubscription(QString url, bool forceRefresh) = 0;
  // The latency service (none: no tests run).
  virtual AutoLatencyService* latency() = 0;
  // Lets the automatic delay tests run over `container`.
  virtual void activateAutoDelayService(state::Container& container) = 0;
  virtual void openNodeSelectionPage() = 0;
  virtual void openProxyChainPage() = 0;
};

// The quick action's latency test: the registered group of the service with force set, or the
// service's current group when that group is not loaded. False when nothing ran.
QCoro::Task<bool> testCurrentGroupLatency(HomeCardActions& actions);

// Over the app controller; the other roads are handed in (none: that action does nothing).
struct ControllerCardRoads {
  SubscriptionImporter* importer = nullptr;
  std::function<QCoro::Task<bool>()> ensureDataDirPrivate;
  std::function<QCoro::Task<void>()> retryImportOrRefresh;
  std::function<void(state::Container&)> activateAutoDelayService;
  std::function<void()> openNodeSelectionPage;
  std::function<void()> openProxyChainPage;
};

class ControllerHomeCardActions final : public HomeCardActions {
 public:
  ControllerHomeCardActions(AppController& controller, ControllerCardRoads roads)
      : controller_(controller), roads_(std::move(roads)) {}

  QCoro::Task<bool> ensureDataDirPrivate() override;
  QCoro::Task<bool> runBatchDelayTest(std::optional<std::string> group, bool force) override;
  void selectNodeInGroup(const std::string& group, const std::string& node,
                         GroupType type) override;
  QCoro::Task<void> retryImportOrRefresh() override;
  QCoro::Task<bool> importSubscription(QString url, bool forceRefresh) override;
  AutoLatencyService* latency() override;
  void activateAutoDelayService(state::Container& container) override;
  void openNodeSelectionPage() override;
  void openProxyChainPage() override;

 private:
  AppController& controller_;
  ControllerCardRoads roads_;
};

}  // namespace vusk::screens::home
