#include "screens/home/page/home_screen.h"

#include "screens/home/connect/connect_control.h"
#include "screens/home/connect/first_connect_hint.h"
#include "screens/home/controls/panel_controls.h"
#include "screens/home/controls/recommended_apps.h"
#include "screens/home/mode/outbound_mode.h"
#include "screens/home/plan/my_plan_card.h"
#include "screens/home/status/home_status.h"

namespace vusk::screens::home {

HomeScreen::HomeScreen(HomeScreenServices s) {
  connect_ = std::make_unique<GlowingConnectButton>(ConnectServices{
      .clock = s.clock,
      .container = s.container,
      .debouncer = s.debouncer,
      .status = s.status,
      .guard = s.guard,
      .reportError = s.reportError,
  });
  hint_ = std::make_unique<FirstConnectHintState>(s.clock, s.prefs, s.container);
  exitLine_ = std::make_unique<ExitCountryLineModel>(s.container, s.checkIp);
  mode_ = std::make_unique<OutboundModeBinding>(s.container, s.outboundMode);
  segments_ = std::make_unique<HomeModeSegmentsModel>(s.settings);
  tun_ = std::make_unique<TunTileModel>(s.container, s.settings);
  apps_ = std::make_unique<RecommendedAppsStripModel>(s.container, s.images);
  plan_ = std::make_unique<MyPlanCardModel>(
      s.container, s.clock, s.guard,
      PlanCardActions{.purchase = s.purchase, .refresher = s.accountRefresher});
  page_ = std::make_unique<HomePageModel>(HomePageModel::Parts{
      .notices = s.notices,
      .navigator = s.navigator,
      .sources = s.sources,
      .support = s.support,
      .pieces = {.connectButton = connect_.get(),
                 .firstConnectHint = hint_.get(),
                 .exitLine = exitLine_.get(),
                 .modeBinding = mode_.get(),
                 .modeSegments = segments_.get(),
                 .tunTile = tun_.get(),
                 .recommendedApps = apps_.get(),
                 .myPlanCard = plan_.get(),
                 .nodeLineChip = s.nodeLineChip},
  });
  page_->setUp({.container = &s.container, .clock = &s.clock, .afterFrame = &s.frames});
}

HomeScreen::~HomeScreen() {
  retire();
  // The page reads the pieces: it goes first.
  page_.reset();
}

void HomeScreen::retire() {
  if (page_ && page_->phase() == ui::ScreenState::Phase::setUp) page_->tearDown();
  if (connect_) connect_->setMounted(false);
  if (hint_) hint_->setMounted(false);
}

}  // namespace vusk::screens::home
