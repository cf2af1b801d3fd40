#pragma once

// The home screen built over the running services: the app's holders, the session's notices
// (the bell), the remote configuration (the node-line tile), the chosen node line, and the app
// controller with the plan guard behind the connect button, the mode and the TUN controls. The
// application view hands the page's model to the home route's page.

#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "foundation/toasts.h"
#include "foundation/window_control.h"
#include "panel_api/commerce/plans.h"
#include "screens/home/page/home_page_model.h"
#include "screens/home/page/home_screen.h"

namespace vusk {
class AppController;
class CheckIpService;
class NodeFavoritesStore;
class NodeLineNotifier;
class ProfileImportNotifier;
class SettingsActions;
class SubscriptionGuardService;
namespace board {
class BoardConfig;
class ImageFetcher;
}  // namespace board
namespace panel_api {
class AccountRefresher;
class AppControllerStatus;
class NoticesHolderSource;
}  // namespace panel_api
namespace panel_api {
class AccountPlanSource;
}
namespace screens::nodes {
class ControllerNodesActions;
class NodeCardServices;
class StoreFavoriteNames;
}  // namespace screens::nodes
namespace screens::home {
class AppControllerOutboundMode;
class ContainerLoadSources;
class ControllerHomeCardActions;
class NodeSelectionPageModel;
}  // namespace screens::home
}  // namespace vusk

namespace vusk::shell {

class ShellPageStack;

// What the page reads of the services, with one change callback for all of them.
class ServiceHomeSources final : public screens::home::HomePageSources {
 public:
  // `config` and `nodeLine` may be null (no remote configuration, no node-line holder); every
  // part outlives the sources.
  ServiceHomeSources(state::Container& container, board::BoardConfig* config,
                     std::shared_ptr<NodeLineNotifier> nodeLine);
  ~ServiceHomeSources() override;

  QString displayedNodeName() override;
  std::optional<QString> chosenNodeLine() override;
  bool nodeLinesOffered() override;
  bool noticesVisible() override;
  state::Subscription watch(std::function<void()> changed) override;

 private:
  state::Container& container_;
  board::BoardConfig* config_;
  std::shared_ptr<NodeLineNotifier> nodeLine_;
};

struct HomePageBindingParts {
  Clock& clock;
  state::Container& container;
  AfterFrameHook& frames;
  PreferencesStore& prefs;
  Debouncer& debouncer;
  AppController& controller;
  SubscriptionGuardService& guard;
  board::BoardConfig* config = nullptr;
  std::shared_ptr<NodeLineNotifier> nodeLine;
  // The header's node-line chip opens the picker through these; null: no chip.
  SettingsActions* settings = nullptr;
  GlobalNavigator& navigator = GlobalNavigator::instance();
  // The exit line's check and the recommended apps' logo client; null: the start values and
  // letter tiles.
  const CheckIpService* checkIp = nullptr;
  std::shared_ptr<board::ImageFetcher> images;
  // The plan card's retry; null: no retry.
  panel_api::AccountRefresher* refresher = nullptr;
  // The app router's road, where the plan card's purchase goes; none: nowhere.
  std::function<void(const QString& location)> routeTo;
  // The node favourites (the shield shell's node list marks them); null: no node list.
  NodeFavoritesStore* favorites = nullptr;
  // Pushes the purchase page for a plan (on a period when given); none: the plans route with
  // the plan named instead.
  std::function<void(const DomainPlan& plan, const std::optional<QString>& period)> openPurchase;
  // The node tiles' services (the app's node cards); null: the node lists draw plain rows.
  screens::nodes::NodeCardServices* nodeServices = nullptr;
  // Where the node selection page is pushed; null: the node card's tap opens nothing.
  ShellPageStack* pages = nullptr;
  // The subscription import (Update Nodes, the load retry); null: those do nothing.
  ProfileImportNotifier* imports = nullptr;
  // The privacy check of the core's data folder before a delay test; none: nothing to check.
  std::function<QCoro::Task<bool>()> ensureDataDirPrivate;
  // Opens the proxy-chain page; none: the quick action does nothing.
  std::function<void()> openProxyChain;
};

// The retry of a failed node load: the subscription is imported again when its address is
// known, else the last failed import is tried again, else the account is refreshed.
QCoro::Task<void> retryImportOrRefresh(state::Container& container, ProfileImportNotifier* imports,
                                       panel_api::AccountRefresher* refresher);

// The plan card's purchase: the purchase page for the plan (with the period asked for, such as
// the data reset), else the plans route naming the plan; nothing once the home page let go of
// it.
class RoutedPlanPurchase final : public panel_api::PurchaseContext {
 public:
  using OpenPurchase =
      std::function<void(const DomainPlan& plan, const std::optional<QString>& period)>;
  // `routeTo` none: nowhere to go; `openPurchase` none: the plans route instead.
  explicit RoutedPlanPurchase(std::function<void(const QString&)> routeTo,
                              OpenPurchase openPurchase = {})
      : routeTo_(std::move(routeTo)), openPurchase_(std::move(openPurchase)) {}
  void retire() { retired_ = true; }
  bool mounted() const override { return !retired_ && routeTo_ != nullptr; }
  void pushPlanPurchasePage(const DomainPlan& plan,
                            const std::optional<QString>& initialPeriod) override;
  void routeTo(const QString& location) override;

 private:
  std::function<void(const QString&)> routeTo_;
  OpenPurchase openPurchase_;
  bool retired_ = false;
};

class HomePageBinding {
 public:
  // Builds the home screen (the page's model and its pieces') and sets it up at once.
  explicit HomePageBinding(HomePageBindingParts parts);
  ~HomePageBinding();
  HomePageBinding(const HomePageBinding&) = delete;
  HomePageBinding& operator=(const HomePageBinding&) = delete;

  screens::home::HomePageModel& model() { return screen_->page(); }
  screens::home::HomeScreen& screen() { return *screen_; }
  // Pushes the node selection page (nothing without a page stack, or once retired); the page's
  // model, null when none was pushed.
  screens::home::NodeSelectionPageModel* openNodeSelectionPage();
  // The model lets go of the services (its view may still read its last values); once.
  void retire();

 private:
  void followSelectionPage(int key, screens::home::NodeSelectionPageModel* page);

  HomePageBindingParts parts_;
  bool retired_ = false;
  std::unique_ptr<panel_api::AccountPlanSource> plan_;
  std::unique_ptr<ServiceHomeSources> sources_;
  std::unique_ptr<panel_api::NoticesHolderSource> notices_;
  std::unique_ptr<panel_api::AppControllerStatus> status_;
  std::unique_ptr<screens::home::AppControllerOutboundMode> outbound_;
  std::unique_ptr<RoutedPlanPurchase> purchase_;
  std::unique_ptr<QObject> nodeLineChip_;
  // The node card, the fastest-node panel and the quick actions over the controller.
  std::unique_ptr<screens::home::ControllerHomeCardActions> cards_;
  std::unique_ptr<screens::home::ContainerLoadSources> cardLoad_;
  std::unique_ptr<screens::nodes::ControllerNodesActions> listActions_;
  std::unique_ptr<screens::nodes::StoreFavoriteNames> favorites_;
  std::unique_ptr<screens::home::HomeScreen> screen_;
};

}  // namespace vusk::shell
