#pragma once

// The whole home screen as the home route shows it: the page's model and the view-models of the
// pieces it places (the glowing connect button with its first-connect hint, the exit-country
// line, the mode segments and the mode tile with its sheet, the TUN tile and the recommended
// apps), built from the services the composition hands over and owned together, so that the
// app and the gallery place the same screen.

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "foundation/toasts.h"
#include "foundation/window_control.h"
#include "screens/home/page/home_page_model.h"
#include "ui_kit/screen_state/screen_state.h"

namespace vusk {
class CheckIpService;
class NodeLineNotifier;
class ProxyChainNotifier;
class SettingsControl;
class SubscriptionGuardService;
namespace board {
class ImageFetcher;
}
namespace panel_api {
class AccountRefresher;
class ConnectionStatusControl;
class PurchaseContext;
}  // namespace panel_api
namespace ui {
class SupportChat;
}
}  // namespace vusk

namespace vusk::screens::nodes {
class ChainInactiveBannerModel;
class FavoriteNamesSource;
class GroupNodeListModel;
class NodesLoadSources;
class NodesPageActions;
}  // namespace vusk::screens::nodes

namespace vusk::screens::home {

class ExitCountryLineModel;
class FastestNodePanelModel;
class HomeCardActions;
class HomeQuickActionsModel;
class HomeStatusBinding;
class NodeSelectionCardModel;
class NodeLineChoiceProvider;
class BoardOutboundModeModel;
class QuickModeSheetPresenter;
class FirstConnectHintState;
class GlowingConnectButton;
class ConnectControl;
class HomeModeSegmentsModel;
class MyPlanCardModel;
class OutboundModeBinding;
class OutboundModeControl;
class RecommendedAppsStripModel;
class TunTileModel;

// What the home screen is built from. Every reference outlives the screen.
struct HomeScreenServices {
  Clock& clock;
  state::Container& container;
  AfterFrameHook& frames;
  PreferencesStore& prefs;
  Debouncer& debouncer;
  panel_api::ConnectionStatusControl& status;
  SubscriptionGuardService& guard;
  SettingsControl& settings;
  OutboundModeControl& outboundMode;
  panel_api::NoticesSource& notices;
  HomePageSources& sources;
  GlobalNavigator& navigator = GlobalNavigator::instance();
  // Null: none yet (the exit line reads the check's start values; the apps show letter tiles;
  // no support tile).
  const CheckIpService* checkIp = nullptr;
  std::shared_ptr<board::ImageFetcher> images;
  ui::SupportChat* support = nullptr;
  // The chosen node line the status names; none: read from the preferences.
  std::shared_ptr<NodeLineNotifier> nodeLine = {};
  // The saved proxy chains (the header's banner while they are not in force); null: no banner.
  ProxyChainNotifier* chains = nullptr;
  // The node cards' roads (the fastest-node panel, the quick actions and the node selection
  // card need the first two; the shield's node list all four); null: those cards are left out.
  HomeCardActions* cardActions = nullptr;
  nodes::NodesLoadSources* nodesLoad = nullptr;
  nodes::NodesPageActions* listActions = nullptr;
  nodes::FavoriteNamesSource* favorites = nullptr;
  // The plan card's purchase opening and account refresh; null: that press does nothing.
  panel_api::PurchaseContext* purchase = nullptr;
  panel_api::AccountRefresher* accountRefresher = nullptr;
  // The header's node-line chip (a NodeLineEntryModel that outlives the screen); null: none.
  QObject* nodeLineChip = nullptr;
  // The node tiles' services (a NodeCardServices that outlives the screen); null: the node
  // list draws plain rows that nothing taps.
  QObject* nodeServices = nullptr;
  // Where failures of the connect requests go; none: the app's handler of uncaught errors.
  std::function<void(std::exception_ptr)> reportError = {};
};

class HomeScreen {
 public:
  // Builds every piece and sets the page's model up.
  explicit HomeScreen(HomeScreenServices services);
  ~HomeScreen();
  HomeScreen(const HomeScreen&) = delete;
  HomeScreen& operator=(const HomeScreen&) = delete;

  HomePageModel& page() { return *page_; }
  GlowingConnectButton& connectButton() { return *connect_; }
  // The flow the home shells' own looks are drawn from.
  ConnectControl& connectControl() { return *control_; }
  FirstConnectHintState& firstConnectHint() { return *hint_; }
  MyPlanCardModel& planCard() { return *plan_; }

  // The page lets go of the services (its view may still read its last values); once.
  void retire();

 private:
  // The node cards that were built, in order.
  std::vector<ui::ScreenState*> cardStates() const;

  // Whether the app state the screen reads is still there.
  QPointer<state::Container> state_;

  std::unique_ptr<GlowingConnectButton> connect_;
  std::unique_ptr<ConnectControl> control_;
  std::unique_ptr<FirstConnectHintState> hint_;
  std::unique_ptr<ExitCountryLineModel> exitLine_;
  std::unique_ptr<OutboundModeBinding> mode_;
  std::unique_ptr<QuickModeSheetPresenter> modeSheet_;
  std::unique_ptr<BoardOutboundModeModel> boardMode_;
  std::unique_ptr<HomeModeSegmentsModel> segments_;
  std::unique_ptr<TunTileModel> tun_;
  std::unique_ptr<RecommendedAppsStripModel> apps_;
  std::unique_ptr<NodeLineChoiceProvider> nodeLine_;
  std::unique_ptr<HomeStatusBinding> status_;
  std::unique_ptr<nodes::ChainInactiveBannerModel> chainBanner_;
  std::unique_ptr<FastestNodePanelModel> fastest_;
  std::unique_ptr<HomeQuickActionsModel> quick_;
  std::unique_ptr<NodeSelectionCardModel> nodeCard_;
  std::unique_ptr<nodes::GroupNodeListModel> nodeList_;
  std::unique_ptr<MyPlanCardModel> plan_;
  std::unique_ptr<HomePageModel> page_;
};

}  // namespace vusk::screens::home
