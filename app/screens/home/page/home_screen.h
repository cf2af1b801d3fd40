#pragma once

// The whole home screen as the home route shows it: the page's model and the view-models of the
// pieces it places (the glowing connect button with its first-connect hint, the exit-country
// line, the mode segments, the TUN tile and the recommended apps), built from the services the
// composition hands over and owned together, so that the app and the gallery place the same
// screen.

#include <QObject>
#include <exception>
#include <functional>
#include <memory>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "foundation/toasts.h"
#include "foundation/window_control.h"
#include "screens/home/page/home_page_model.h"

namespace vusk {
class CheckIpService;
class NodeLineNotifier;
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

namespace vusk::screens::home {

class ExitCountryLineModel;
class FirstConnectHintState;
class GlowingConnectButton;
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
  // The plan card's purchase opening and account refresh; null: that press does nothing.
  panel_api::PurchaseContext* purchase = nullptr;
  panel_api::AccountRefresher* accountRefresher = nullptr;
  // The header's node-line chip (a NodeLineEntryModel that outlives the screen); null: none.
  QObject* nodeLineChip = nullptr;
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
  FirstConnectHintState& firstConnectHint() { return *hint_; }
  MyPlanCardModel& planCard() { return *plan_; }

  // The page lets go of the services (its view may still read its last values); once.
  void retire();

 private:
  std::unique_ptr<GlowingConnectButton> connect_;
  std::unique_ptr<FirstConnectHintState> hint_;
  std::unique_ptr<ExitCountryLineModel> exitLine_;
  std::unique_ptr<OutboundModeBinding> mode_;
  std::unique_ptr<HomeModeSegmentsModel> segments_;
  std::unique_ptr<TunTileModel> tun_;
  std::unique_ptr<RecommendedAppsStripModel> apps_;
  std::unique_ptr<MyPlanCardModel> plan_;
  std::unique_ptr<HomePageModel> page_;
};

}  // namespace vusk::screens::home
