#include "shell/composition/home_page_binding.h"

#include <QPointer>

#include "core/app_controller.h"
#include "panel/board_config.h"
#include "panel_api/screen_actions/home_actions.h"
#include "panel_api/screen_actions/home_connect.h"
#include "panel_api/user_centre/notices.h"
#include "screens/home/cards/home_card_actions.h"
#include "screens/home/cards/home_card_sources.h"
#include "screens/home/mode/outbound_mode.h"
#include "screens/home/page/home_page_rules.h"
#include "screens/home/status/home_status.h"
#include "screens/settings/network/node_line_entry.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/page/nodes_actions.h"
#include "settings_actions/settings_holders.h"
#include "shell/composition/support_chat_binding.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::shell {

namespace {

// The session's notices notifier, when the session's parts are wired; none before.
std::shared_ptr<panel_api::NoticesNotifier> sessionNotices(state::Container& container) {
  try {
    return container.read(panel_api::noticesNotifierProvider);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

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
  std::weak_ptr<Watch> weak = w;
  auto fire = [weak] {
    if (auto live = weak.lock()) live->changed();
  };
  if (config_) {
    w->connections.push_back(
        QObject::connect(config_, &board::BoardConfig::remoteConfigChanges, fire));
    w->connections.push_back(QObject::connect(config_, &board::BoardConfig::statusStream, fire));
  }
  if (nodeLine_) {
    w->nodeLine = nodeLine_;
    w->nodeLineId = nodeLine_->listen([fire](const std::optional<NodeLine>&) { fire(); });
  }
  // The notifier is replaced when a session ends: follow the new one.
  auto follow = [weak, fire](const std::shared_ptr<panel_api::NoticesNotifier>& notifier) {
    auto live = weak.lock();
    if (!live) return;
    QObject::disconnect(live->notices);
    if (notifier)
      live->notices =
          QObject::connect(notifier.get(), &panel_api::NoticesNotifier::stateChanged, fire);
  };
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

HomePageBinding::HomePageBinding(HomePageBindingParts parts) {
  purchase_ =
      std::make_unique<RoutedPlanPurchase>(std::move(parts.routeTo), std::move(parts.openPurchase));
  // Copied, not moved: the skins' status looks take the same line below.
  sources_ = std::make_unique<ServiceHomeSources>(parts.container, parts.config, parts.nodeLine);
  cards_ = std::make_unique<screens::home::ControllerHomeCardActions>(
      parts.controller, screens::home::ControllerCardRoads{});
  SubscriptionGuardService* guard = &parts.guard;
  cardLoad_ = std::make_unique<screens::home::ContainerLoadSources>(
      parts.container, std::function<PlanSnapshot()>{},
      [guard] { return guard->serverAdjustedNow(); });
  if (parts.favorites) {
    listActions_ = std::make_unique<screens::nodes::ControllerNodesActions>(parts.controller);
    favorites_ =
        std::make_unique<screens::nodes::StoreFavoriteNames>(*parts.favorites, parts.container);
  }
  notices_ = std::make_unique<panel_api::NoticesHolderSource>(parts.container);
  status_ = std::make_unique<panel_api::AppControllerStatus>(parts.controller);
  outbound_ = std::make_unique<screens::home::AppControllerOutboundMode>(parts.controller);
  if (parts.settings)
    nodeLineChip_ =
        std::make_unique<screens::settings::NodeLineEntryModel>(*parts.settings, parts.config);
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
  });
}

HomePageBinding::~HomePageBinding() {
  retire();
  screen_.reset();
}

void HomePageBinding::retire() {
  if (purchase_) purchase_->retire();
  if (screen_) screen_->retire();
}

}  // namespace vusk::shell
