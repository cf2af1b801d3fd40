/*
 * Wires the home screen: it adapts account, configuration, notice and core services to the
 * interfaces the screen takes, and owns those adapters. The constructor builds the adapters first
 * and the screen last, and optional parts that were not given become null pointers.
 * ServiceHomeSources answers from live state, and its watch() merges several change signals into
 * one callback. RoutedPlanPurchase sends a purchase to an opener or to a route, and a node
 * selection page can be pushed that shares the same adapters. Retiring stops new selection pages
 * and retires the purchase and the screen before the screen is destroyed.
 */
#include "shell/composition/home_page_binding.h"

#include <QPointer>

#include "core/app_controller.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_plan_source.h"
#include "panel_api/screen_actions/home_actions.h"
#include "panel_api/screen_actions/home_connect.h"
#include "panel_api/user_centre/notices.h"
#include "screens/home/cards/home_card_actions.h"
#include "screens/home/cards/home_card_sources.h"
#include "screens/home/cards/node_selection.h"
#include "screens/home/mode/outbound_mode.h"
#include "screens/home/page/home_page_rules.h"
#include "screens/home/status/home_status.h"
#include "screens/nodes/cards/node_card_services.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/settings/network/node_line_entry.h"
#include "settings_actions/settings_holders.h"
#include "shell/composition/support_chat_binding.h"
#include "shell/view/shell_pages.h"
#include "subscription/profile_import_service.h"
#include "subscription/subscription_guard_service.h"
#include "ui_kit/theme/skin.h"

namespace vusk::shell {

namespace {

// The session's notices notifier, when the session's parts are wired; none before.
std::shared_ptr<panel_api::NoticesNotifier> sessionNotices(state::Container& container) {
  // An exception from the read is taken as no notifier, so callers need only a null check.
  try {
    return container.read(panel_api::noticesNotifierProvider);
  } catch (...) {
    return nullptr;
  }
}

QUrl nodeSelectionPageView() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/NodeSelectionPage.qml"));
}

}  // namespace

// Takes the first road that fits: import the account's subscribe URL, retry the URL in the
// importer's state, or refresh the account data. Without an importer the first two are skipped
// even if the account has a URL; without a refresher as well, nothing happens. The result of an
// import is not looked at, so a failed one does not lead on to the next road.
QCoro::Task<void> retryImportOrRefresh(state::Container& container, ProfileImportNotifier* imports,
                                       panel_api::AccountRefresher* refresher) {
  std::optional<QString> url;
  if (const auto& sub = container.read(board::domainSubscriptionProvider);
      sub && !sub->subscribeUrl.empty())
    url = QString::fromStdString(sub->subscribeUrl);
  if (imports && url) {
    QCoro::Task<bool> run = imports->importSubscription(*url, true);
    co_await std::move(run);
    co_return;
  }
  if (imports && imports->state().url && !imports->state().url->isEmpty()) {
    QCoro::Task<bool> run = imports->retryImport();
    co_await std::move(run);
    co_return;
  }
  if (refresher) {
    QCoro::Task<void> refresh = refresher->refreshAccountData(panel_api::RefreshFlags{});
    co_await std::move(refresh);
  }
}

ServiceHomeSources::ServiceHomeSources(state::Container& container, board::BoardConfig* config,
                                       std::shared_ptr<NodeLineNotifier> nodeLine)
    : container_(container), config_(config), nodeLine_(std::move(nodeLine)) {}

ServiceHomeSources::~ServiceHomeSources() = default;

QString ServiceHomeSources::displayedNodeName() {
  return screens::home::displayedNodeName(container_);
}

std::optional<QString> ServiceHomeSources::chosenNodeLine() {
  if (!nodeLine_ || !nodeLine_->line()) return std::nullopt;
  return QString::fromStdString(nodeLine_->line()->name);
}

bool ServiceHomeSources::nodeLinesOffered() {
  return config_ && !config_->fields().nodeLines.empty();
}

// True needs both a notifier and at least one notice that visibleNotices() lets through; a list of
// hidden notices gives false.
bool ServiceHomeSources::noticesVisible() {
  const std::shared_ptr<panel_api::NoticesNotifier> notices = sessionNotices(container_);
  return notices && !panel_api::visibleNotices(notices->state()).empty();
}

state::Subscription ServiceHomeSources::watch(std::function<void()> changed) {
  // One record per watcher: its connections, the notifier it follows and the listeners.
  struct Watch {
    std::function<void()> changed;
    std::vector<QMetaObject::Connection> connections;
    QMetaObject::Connection notices;
    state::Subscription noticesHolder;
    std::weak_ptr<NodeLineNotifier> nodeLine;
    int nodeLineId = -1;
  };
  auto w = std::make_shared<Watch>();
  w->changed = std::move(changed);
  // The callbacks hold the record weakly. After this call the returned subscription has the
  // lasting strong reference, so a signal that arrives once it is released finds no record and
  // does nothing.
  std::weak_ptr<Watch> weak = w;
  // The lock also keeps the record, and the callback stored in it, alive while changed() runs,
  // even if that call drops the subscription.
  auto fire = [weak] {
    if (auto live = weak.lock()) live->changed();
  };
  if (config_) {
    w->connections.push_back(
        QObject::connect(config_, &board::BoardConfig::remoteConfigChanges, fire));
    w->connections.push_back(QObject::connect(config_, &board::BoardConfig::statusStream, fire));
  }
  if (nodeLine_) {
    // Kept weakly so that a watcher does not prolong the notifier's life; cancelling skips
    // unlisten() when it is already gone.
    w->nodeLine = nodeLine_;
    w->nodeLineId = nodeLine_->listen([fire](const std::optional<NodeLine>&) { fire(); });
  }
  // The notifier is replaced when a session ends: follow the new one.
  auto follow = [weak, fire](const std::shared_ptr<panel_api::NoticesNotifier>& notifier) {
    auto live = weak.lock();
    if (!live) return;
    // The old connection goes first, so at most one notices connection exists per watcher; a null
    // notifier leaves none.
    QObject::disconnect(live->notices);
    if (notifier)
      live->notices =
          QObject::connect(notifier.get(), &panel_api::NoticesNotifier::stateChanged, fire);
  };
  // The present notifier is connected by hand. The holder's listener then moves the connection to
  // each later one and fires, because the replacement itself can change what is visible.
  if (auto notifier = sessionNotices(container_)) {
    follow(notifier);
    w->noticesHolder = container_.holder(panel_api::noticesNotifierProvider)
                           .listen([follow, fire](const auto&, const auto& next) {
                             follow(next);
                             fire();
                           });
  }
  return state::Subscription([w] {
    for (const auto& c : w->connections) QObject::disconnect(c);
    QObject::disconnect(w->notices);
    w->noticesHolder.reset();
    if (auto line = w->nodeLine.lock()) line->unlisten(w->nodeLineId);
  });
}

// Does nothing when not mounted. An opener, when set, takes precedence and gets the period too;
// otherwise the plan goes through the route, where an id of 7 gives kPlansRoute followed by
// ?planId=7.
void RoutedPlanPurchase::pushPlanPurchasePage(const DomainPlan& plan,
                                              const std::optional<QString>& initialPeriod) {
  if (!mounted()) return;
  if (openPurchase_) {
    openPurchase_(plan, initialPeriod);
    return;
  }
  routeTo(panel_api::kPlansRoute + QStringLiteral("?planId=%1").arg(plan.id));
}

void RoutedPlanPurchase::routeTo(const QString& location) {
  if (mounted()) routeTo_(location);
}

// parts_ is copied before routeTo and openPurchase are moved out of the argument, so the stored
// copy keeps both.
HomePageBinding::HomePageBinding(HomePageBindingParts parts) : parts_(parts) {
  purchase_ =
      std::make_unique<RoutedPlanPurchase>(std::move(parts.routeTo), std::move(parts.openPurchase));
  // Copied, not moved: the skins' status looks take the same line below.
  sources_ = std::make_unique<ServiceHomeSources>(parts.container, parts.config, parts.nodeLine);
  state::Container* container = &parts.container;
  ProfileImportNotifier* imports = parts.imports;
  panel_api::AccountRefresher* refresher = parts.refresher;
  // Captures plain pointers and not the argument, which ends with the constructor. The card
  // actions and the list actions both get this closure.
  auto retry = [container, imports, refresher] {
    return retryImportOrRefresh(*container, imports, refresher);
  };
  cards_ = std::make_unique<screens::home::ControllerHomeCardActions>(
      parts.controller, screens::home::ControllerCardRoads{
                            .importer = parts.imports,
                            .ensureDataDirPrivate = parts.ensureDataDirPrivate,
                            .retryImportOrRefresh = retry,
                            .activateAutoDelayService = {},
                            .openNodeSelectionPage = [this] { openNodeSelectionPage(); },
                            .openProxyChainPage = parts.openProxyChain,
                        });
  // The cards' plan check reads the signed-in account's plan (none signed out: nothing blocks).
  std::function<PlanSnapshot()> planOf;
  // Without a refresher planOf stays an empty function and is handed to the load sources that way.
  if (parts.refresher) {
    plan_ = std::make_unique<panel_api::AccountPlanSource>(parts.container, *parts.refresher);
    planOf = [plan = plan_.get()]() -> PlanSnapshot {
      try {
        return plan->snapshot();
      } catch (const DisposedSourceError&) {
        // The account's source is already disposed; a default snapshot is returned so that the
        // exception does not reach the plan check.
        return {};
      }
    };
  }
  // The time is asked of the guard at each call through this pointer, so the guard must outlive
  // cardLoad_.
  SubscriptionGuardService* guard = &parts.guard;
  cardLoad_ = std::make_unique<screens::home::ContainerLoadSources>(
      parts.container, std::move(planOf), [guard] { return guard->serverAdjustedNow(); });
  // Without a favorites store both members stay null, and openNodeSelectionPage() then declines to
  // open.
  if (parts.favorites) {
    listActions_ =
        std::make_unique<screens::nodes::ControllerNodesActions>(parts.controller, retry);
    favorites_ =
        std::make_unique<screens::nodes::StoreFavoriteNames>(*parts.favorites, parts.container);
  }
  notices_ = std::make_unique<panel_api::NoticesHolderSource>(parts.container);
  status_ = std::make_unique<panel_api::AppControllerStatus>(parts.controller);
  outbound_ = std::make_unique<screens::home::AppControllerOutboundMode>(parts.controller);
  if (parts.settings)
    nodeLineChip_ =
        std::make_unique<screens::settings::NodeLineEntryModel>(*parts.settings, parts.config);
  // Built last because it is given references and raw pointers to the adapters above, which this
  // binding owns and must keep for as long as the screen exists.
  screen_ = std::make_unique<screens::home::HomeScreen>(screens::home::HomeScreenServices{
      .clock = parts.clock,
      .container = parts.container,
      .frames = parts.frames,
      .prefs = parts.prefs,
      .debouncer = parts.debouncer,
      .status = *status_,
      .guard = parts.guard,
      .settings = parts.controller,
      .outboundMode = *outbound_,
      .notices = *notices_,
      .sources = *sources_,
      .navigator = parts.navigator,
      .checkIp = parts.checkIp,
      .images = parts.images,
      .support = supportChatDesk(),
      // The skins' status looks name the same chosen line as the page's sources.
      .nodeLine = parts.nodeLine,
      .cardActions = cards_.get(),
      .nodesLoad = cardLoad_.get(),
      .listActions = listActions_.get(),
      .favorites = favorites_.get(),
      .purchase = purchase_.get(),
      .accountRefresher = parts.refresher,
      .nodeLineChip = nodeLineChip_.get(),
      .nodeServices = parts.nodeServices,
  });
}

// Gives null once retired, or when the page stack or the favorites store was not given. Otherwise
// the stack owns the page, and the returned pointer is good only while the page lives there.
screens::home::NodeSelectionPageModel* HomePageBinding::openNodeSelectionPage() {
  if (retired_ || !parts_.pages || !listActions_ || !favorites_) return nullptr;
  auto page = std::make_unique<screens::home::NodeSelectionPageModel>(
      screens::home::NodeSelectionPageModel::Parts{
          .actions = *cards_,
          .listActions = *listActions_,
          .favorites = *favorites_,
          .load = *cardLoad_,
          .services = parts_.nodeServices,
          .nodeLine = nodeLineChip_.get(),
          .stockBody = !screens::home::skinHasNodeSelectionBody(ui::activeSkin().id)});
  // Taken before the page is moved into push(), since the close callback and the return value
  // still need it.
  screens::home::NodeSelectionPageModel* shown = page.get();
  // Done before the push, so the page has its container, clock and frames by the time the stack
  // receives it.
  page->setUp(ui::ScreenContext{
      .container = &parts_.container, .clock = &parts_.clock, .afterFrame = &parts_.frames});
  // The page lets go of the app before it leaves the stack.
  const int key = parts_.pages->push(nodeSelectionPageView(), std::move(page), [shown] {
    // The phase check keeps a page that has already left setUp from being torn down by this
    // callback again.
    if (shown->phase() == ui::ScreenState::Phase::setUp) shown->tearDown();
  });
  followSelectionPage(key, shown);
  return shown;
}

void HomePageBinding::followSelectionPage(int key, screens::home::NodeSelectionPageModel* page) {
  // A pick closes the page only while it is the top one; below it, the home route is there to
  // return to.
  ShellPageStack* pages = parts_.pages;
  page->setCanReturn(true);
  // Sets the value for the present stack; the connection below covers only later changes.
  page->setCurrentRoute(pages->isTop(key));
  // The page is the connection's context object, so Qt drops the connection when the page is
  // destroyed and the lambda does not run with a dead pointer.
  QObject::connect(pages, &ShellPageStack::changed, page,
                   [pages, key, page] { page->setCurrentRoute(pages->isTop(key)); });
}

HomePageBinding::~HomePageBinding() {
  retire();
  // Reset by hand after retiring, so the screen goes before the adapters it refers to, whatever
  // order the members are declared in.
  screen_.reset();
}

// The destructor calls this too, so it can run a second time after an explicit call. The flag is
// set first, so a selection page requested while the purchase or the screen retires is already
// refused.
void HomePageBinding::retire() {
  retired_ = true;
  if (purchase_) purchase_->retire();
  if (screen_) screen_->retire();
}

}  // namespace vusk::shell
