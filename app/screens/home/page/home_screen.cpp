/*
 * Builds the home screen's view-models from the services handed in, owns them and takes them apart
 * again. The constructor makes the pieces in dependency order, lends them to the page model, then
 * sets up the page and after it the node cards that exist. retire() undoes that setup but keeps
 * the objects, and the destructor runs it before freeing the page and then the pieces. Optional
 * services decide which pieces exist; one that was not built reaches the page as null.
 */
#include "screens/home/page/home_screen.h"

#include "screens/home/cards/fastest_panel.h"
#include "screens/home/cards/node_selection.h"
#include "screens/home/cards/quick_actions.h"
#include "screens/home/connect/connect_control.h"
#include "screens/home/connect/first_connect_hint.h"
#include "screens/home/controls/panel_controls.h"
#include "screens/home/controls/recommended_apps.h"
#include "screens/home/mode/outbound_mode.h"
#include "screens/home/plan/my_plan_card.h"
#include "screens/home/status/home_status.h"
#include "screens/nodes/chains/chain_views.h"
#include "screens/nodes/lists/group_node_list.h"
#include "settings_actions/settings_holders.h"

namespace vusk::screens::home {

HomeScreen::HomeScreen(HomeScreenServices s) : state_(&s.container) {
  const ConnectServices connectServices{
      .clock = s.clock,
      .container = s.container,
      .debouncer = s.debouncer,
      .status = s.status,
      .guard = s.guard,
      .reportError = s.reportError,
  };
  // The glowing look carries its own flow; the skins' looks (ring, power, orb, switch) are
  // drawn from the connect control, which also counts a plan re-check as disabled.
  connect_ = std::make_unique<GlowingConnectButton>(connectServices);
  control_ = std::make_unique<ConnectControl>(connectServices);
  hint_ = std::make_unique<FirstConnectHintState>(s.clock, s.prefs, s.container);
  exitLine_ = std::make_unique<ExitCountryLineModel>(s.container, s.checkIp);
  mode_ = std::make_unique<OutboundModeBinding>(s.container, s.outboundMode);
  modeSheet_ = std::make_unique<QuickModeSheetPresenter>();
  // Takes *modeSheet_, so the presenter is built first; it is also declared first, so it is
  // destroyed after this model.
  boardMode_ = std::make_unique<BoardOutboundModeModel>(s.container, s.outboundMode, *modeSheet_);
  segments_ = std::make_unique<HomeModeSegmentsModel>(s.settings);
  tun_ = std::make_unique<TunTileModel>(s.container, s.settings);
  apps_ = std::make_unique<RecommendedAppsStripModel>(s.container, s.images);
  // A notifier from the caller wins; otherwise one is created from the preferences. status_ is
  // built on this provider and has to follow it.
  nodeLine_ = std::make_unique<NodeLineChoiceProvider>(
      s.nodeLine ? s.nodeLine : NodeLineNotifier::create(s.prefs));
  status_ = std::make_unique<HomeStatusBinding>(s.container, *nodeLine_);
  if (s.chains) chainBanner_ = std::make_unique<nodes::ChainInactiveBannerModel>(*s.chains, false);
  // Both services are dereferenced below, so having only one of them builds no node card. The list
  // needs two more: with favorites null, for example, the first three cards exist and nodeList_
  // stays null.
  if (s.cardActions && s.nodesLoad) {
    fastest_ = std::make_unique<FastestNodePanelModel>(*s.cardActions);
    quick_ = std::make_unique<HomeQuickActionsModel>(*s.cardActions, *s.nodesLoad);
    nodeCard_ = std::make_unique<NodeSelectionCardModel>(*s.cardActions, *s.nodesLoad);
    if (s.listActions && s.favorites)
      // The shield's node panel: no section headers, compact tiles.
      nodeList_ = std::make_unique<nodes::GroupNodeListModel>(
          nodes::GroupNodeListModel::Parts{.actions = *s.listActions,
                                           .favorites = *s.favorites,
                                           .load = *s.nodesLoad,
                                           .showSectionHeaders = false,
                                           .compact = true});
  }
  plan_ = std::make_unique<MyPlanCardModel>(
      s.container, s.clock, s.guard,
      PlanCardActions{.purchase = s.purchase, .refresher = s.accountRefresher});
  // The page gets borrowed pointers, null for each piece left out above; ownership stays with this
  // class.
  page_ = std::make_unique<HomePageModel>(HomePageModel::Parts{
      .notices = s.notices,
      .navigator = s.navigator,
      .sources = s.sources,
      .support = s.support,
      .pieces = {.connectButton = connect_.get(),
                 .connectControl = control_.get(),
                 .firstConnectHint = hint_.get(),
                 .exitLine = exitLine_.get(),
                 .modeBinding = mode_.get(),
                 .modeSegments = segments_.get(),
                 .tunTile = tun_.get(),
                 .recommendedApps = apps_.get(),
                 .statusBinding = status_.get(),
                 .chainBanner = chainBanner_.get(),
                 .myPlanCard = plan_.get(),
                 .fastestPanel = fastest_.get(),
                 .quickActions = quick_.get(),
                 .nodeCard = nodeCard_.get(),
                 .nodeList = nodeList_.get(),
                 .nodeLineChip = s.nodeLineChip,
                 .nodeServices = s.nodeServices,
                 .boardMode = boardMode_.get(),
                 .modeSheet = modeSheet_.get()},
  });
  const ui::ScreenContext context{
      .container = &s.container, .clock = &s.clock, .afterFrame = &s.frames};
  page_->setUp(context);
  for (ui::ScreenState* card : cardStates()) card->setUp(context);
}

// Made anew on each call from the pointers as they are now. Casting a null pointer to the base
// keeps it null, so the test below drops unbuilt cards: without the node list at most three
// entries remain.
std::vector<ui::ScreenState*> HomeScreen::cardStates() const {
  std::vector<ui::ScreenState*> states;
  for (ui::ScreenState* s :
       {static_cast<ui::ScreenState*>(fastest_.get()), static_cast<ui::ScreenState*>(quick_.get()),
        static_cast<ui::ScreenState*>(nodeCard_.get()),
        static_cast<ui::ScreenState*>(nodeList_.get())})
    if (s) states.push_back(s);
  return states;
}

// Defined here because the header only forward-declares the pieces and unique_ptr needs complete
// types to delete them. Members not reset by hand follow in reverse order of declaration.
HomeScreen::~HomeScreen() {
  retire();
  // The page reads the pieces: it goes first.
  page_.reset();
  nodeList_.reset();
  nodeCard_.reset();
  quick_.reset();
  fastest_.reset();
  chainBanner_.reset();
  // The status binding was built on *nodeLine_, so it goes before the provider.
  status_.reset();
  nodeLine_.reset();
}

// Can be called early and then runs again from the destructor; the phase tests limit teardown to
// models that are still set up.
void HomeScreen::retire() {
  if (page_ && page_->phase() == ui::ScreenState::Phase::setUp) page_->tearDown();
  // At shutdown the app state may have gone before the screen: the cards' teardown reads it, so
  // they are then left to their destructors (which let go of the clock and the app-wide hooks).
  for (ui::ScreenState* card : cardStates())
    if (card->phase() == ui::ScreenState::Phase::setUp && state_) card->tearDown();
  if (connect_) connect_->setMounted(false);
  if (control_) control_->setMounted(false);
  if (hint_) hint_->setMounted(false);
}

}  // namespace vusk::screens::home
