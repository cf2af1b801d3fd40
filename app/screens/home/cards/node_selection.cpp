/*
 * Drives the home card that names the current node, and the page it opens. The card listens to the
 * holders and the import source; nearly each change ends in a rebuild, which works out state and
 * target afresh and then points the badge's delay listener at the member found. That listener
 * updates the badge on its own between rebuilds. The page owns one of two list bodies and the
 * quick actions, sets them up and tears them down with itself, and asks to be closed when the
 * stored choices change.
 */
#include "screens/home/cards/node_selection.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel/account_holders.h"
#include "screens/home/cards/home_card_actions.h"
#include "screens/home/cards/quick_actions.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/lists/group_node_list.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "screens/nodes/page/proxies_page.h"
#include "screens/nodes/page/proxies_page_state.h"
#include "state/app_holders.h"
#include "state/group_views.h"

namespace vusk::screens::home {

NodeSelectionCardModel::NodeSelectionCardModel(HomeCardActions& actions,
                                               nodes::NodesLoadSources& load, QObject* parent)
    : ui::ScreenState(parent), actions_(actions), load_(load) {}

NodeSelectionCardModel::~NodeSelectionCardModel() = default;

void NodeSelectionCardModel::onSetUp() {
  state::Container& c = container();
  auto again = [this](const auto&, const auto&) { rebuild(); };
  keepSubscription(c.holder(vusk::holders::groupsProvider).listen(again));
  keepSubscription(c.holder(vusk::holders::selectedMapProvider).listen(again));
  // The configuration holds more than the mode, and only the mode decides which group is shown.
  keepSubscription(c.holder(vusk::holders::patchClashConfigProvider)
                       .listen([this](const ClashConfig& before, const ClashConfig& now) {
                         if (before.mode != now.mode) rebuild();
                       }));
  keepSubscription(c.holder(vusk::holders::profilesProvider).listen(again));
  keepSubscription(c.holder(board::domainSubscriptionProvider).listen(again));
  // Read before watching, so an import that finished earlier is not taken for a new one and does
  // not start the wait for groups.
  lastFinishedAt_ = load_.importState().finishedAt;
  keepSubscription(load_.watch([this] { onImportState(); }));
  startTimer(kNodeCardStartupGrace, [this] {
    graceElapsed_ = true;
    rebuild();
  });
  afterFrame([this] { actions_.activateAutoDelayService(container()); });
  rebuild();
}

// This watch is replaced whenever the member changes, so it is not handed to keepSubscription like
// the others and has to be released here.
void NodeSelectionCardModel::stopOutsideWork() { badgeWatch_.reset(); }

void NodeSelectionCardModel::onImportState() {
  const std::optional<QDateTime> finished = load_.importState().finishedAt;
  // Progress reports arrive here too; only a new finish time marks another import as done.
  if (finished != lastFinishedAt_) {
    lastFinishedAt_ = finished;
    if (finished && builtWithoutGroups_) {
      // A second import finishing during the wait starts the full time again, and the older timer
      // must not end it early.
      if (awaitTimer_) cancelTimer(*awaitTimer_);
      awaiting_ = true;
      awaitTimer_ = startTimer(kNodeCardAwaitGroups, [this] {
        awaitTimer_.reset();
        awaiting_ = false;
        rebuild();
      });
    }
  }
  rebuild();
}

void NodeSelectionCardModel::rebuild() {
  state::Container& c = container();
  const auto& groups = c.read(vusk::holders::groupsProvider);
  builtWithoutGroups_ = groups.empty();
  QString next;
  NodeSelectionTarget target;
  if (groups.empty()) {
    const ImportProgress import = load_.importState();
    const auto& sub = c.read(board::domainSubscriptionProvider);
    const bool expected = expectImport(import.result.has_value(), graceElapsed_,
                                       !c.read(vusk::holders::profilesProvider).empty(),
                                       sub.has_value() && sub->subscribeUrl.empty());
    const bool blocked = nodes::planCannotServe(load_.plan(), load_.serverNow());
    nodes::NodeLoadState s = nodes::nodeLoadStateOf(import, blocked);
    // An expected import hides whatever the load state says, but waiting for groups only replaces
    // "empty", so a failed load still shows its retry during the wait.
    if (expected || (s == nodes::NodeLoadState::empty && awaiting_))
      s = nodes::NodeLoadState::loading;
    next = nodes::nodeLoadStateName(s);
  } else {
    const Mode mode = c.read(vusk::holders::patchClashConfigProvider).mode;
    const std::optional<Group> group = mainNodeGroup(groups, mode);
    // Once there are groups the import no longer matters: a chosen group without members reads as
    // empty, not as loading, and the target stays blank.
    if (!group || group->all.empty()) {
      next = QStringLiteral("empty");
    } else {
      next = QStringLiteral("node");
      target = selectedNodeOfMainGroup(*group, c.read(vusk::holders::selectedMapProvider));
    }
  }
  // Compared before the members are overwritten. They are stored before the badge watch moves
  // because that can emit `changed` by itself, and a handler must then read the new state and
  // label.
  const bool moved = next != state_ || !(target == target_);
  state_ = next;
  target_ = target;
  watchBadge(state_ == QLatin1String("node") ? target_.member : std::string());
  if (moved) emit changed();
}

void NodeSelectionCardModel::watchBadge(const std::string& member) {
  // Rebuilds are frequent, so an unchanged member keeps its listener and its last good delay. An
  // empty member never has a watch, hence the second test.
  if (member == badgeMember_ && (badgeWatch_ || member.empty())) return;
  // The old listener goes first, so it cannot write the former node's delay into the cleared
  // fields.
  badgeWatch_.reset();
  badgeMember_ = member;
  badgeDelay_.reset();
  // A badge for another node starts over.
  lastGoodDelay_.reset();
  if (!member.empty()) {
    badgeWatch_ = container()
                      .holder(vusk::holders::getDelayProvider,
                              std::pair(member, std::optional<std::string>()))
                      .listen(
                          [this](const auto&, const std::optional<std::int64_t>& next) {
                            badgeDelay_ = next;
                            readBadge();
                          },
                          true);
  } else {
    readBadge();
  }
}

void NodeSelectionCardModel::readBadge() {
  DelayBadgeLook next{QStringLiteral("hidden"), QColor(), QString()};
  if (!badgeMember_.empty())
    next = nodeDelayBadgeLook(badgeMember_, badgeDelay_, lastGoodDelay_, true);
  // A repeated delay gives an equal look and sends no signal.
  if (next == badge_) return;
  badge_ = next;
  emit changed();
}

QString NodeSelectionCardModel::title() const { return userMessage("nodeSelection", "Node"); }
QString NodeSelectionCardModel::perConnectionText() const {
  return userMessage("smartPerConnection", "Per connection");
}
QString NodeSelectionCardModel::importingText() const {
  return userMessage("xboardImportingSubscription", "Importing subscription");
}
QString NodeSelectionCardModel::pleaseWaitText() const {
  return userMessage("xboardPleaseWait", "Please wait...");
}
QString NodeSelectionCardModel::failedText() const {
  return userMessage("nodeLoadFailed", "Failed to load nodes");
}
QString NodeSelectionCardModel::retryLabel() const { return userMessage("retry", "Retry"); }
QString NodeSelectionCardModel::emptyText() const {
  return userMessage("xboardNoAvailableNodes", "No available nodes");
}
QString NodeSelectionCardModel::switchLabel() const {
  return userMessage("switchAction", "Switch");
}

void NodeSelectionCardModel::open() { actions_.openNodeSelectionPage(); }

// Nothing waits for the outcome here; the card follows what its listeners report.
void NodeSelectionCardModel::retry() { startDetached(actions_.retryImportOrRefresh()); }

// ---- the page ----

namespace {

// The same choices, whatever order they were stored in.
bool sameChoices(const TextMap<std::string>& a, const TextMap<std::string>& b) {
  // Equal sizes make the one-way check below enough: if each entry of `a` is found in `b`, there
  // is no room for an extra one.
  if (a.size() != b.size()) return false;
  for (const auto& [group, node] : a) {
    const auto it = b.find(group);
    if (it == b.end() || it->second != node) return false;
  }
  return true;
}

// Wraps the batch test in a task without a result, to be started detached. No group is named, so
// the service uses its current one, and the test is not forced.
QCoro::Task<void> freshDelays(HomeCardActions& actions) {
  QCoro::Task<bool> run = actions.runBatchDelayTest(std::nullopt, false);
  co_await std::move(run);
}

}  // namespace

bool skinHasNodeSelectionBody(std::string_view skinId) {
  return skinId == "shield" || skinId == "aurora";
}

NodeSelectionPageModel::NodeSelectionPageModel(Parts parts, QObject* parent)
    : ui::ScreenState(parent),
      parts_(parts),
      quick_(std::make_unique<HomeQuickActionsModel>(parts.actions, parts.load)) {
  // Just one body is built, so `stockBody` must be asked before `listModel` or `proxiesModel`,
  // which dereference their pointer without a check.
  if (parts.stockBody)
    proxies_ = std::make_unique<nodes::ProxiesPageModel>(nodes::ProxiesPageModel::Parts{
        .actions = parts.listActions, .favorites = parts.favorites, .load = parts.load});
  else
    list_ = std::make_unique<nodes::GroupNodeListModel>(nodes::GroupNodeListModel::Parts{
        .actions = parts.listActions, .favorites = parts.favorites, .load = parts.load});
}

// Defined here because the header only forward-declares the owned models, and unique_ptr needs the
// complete types to delete them.
NodeSelectionPageModel::~NodeSelectionPageModel() = default;

QString NodeSelectionPageModel::title() const { return userMessage("nodeSelection", "Node"); }
QObject* NodeSelectionPageModel::list() const { return list_.get(); }
QObject* NodeSelectionPageModel::proxies() const { return proxies_.get(); }
QObject* NodeSelectionPageModel::quickActions() const { return quick_.get(); }

void NodeSelectionPageModel::setCurrentRoute(bool v) {
  if (v == currentRoute_) return;
  currentRoute_ = v;
  emit routeChanged();
}

void NodeSelectionPageModel::setCanReturn(bool v) {
  if (v == canReturn_) return;
  canReturn_ = v;
  emit routeChanged();
}

void NodeSelectionPageModel::onSetUp() {
  // The children run on the page's own container, clock and frame hook, so they share its state
  // and time.
  const ui::ScreenContext context{
      .container = &container(), .clock = &clock(), .afterFrame = &afterFrameHook()};
  if (list_) list_->setUp(context);
  if (proxies_) proxies_->setUp(context);
  quick_->setUp(context);
  keepSubscription(container()
                       .holder(vusk::holders::selectedMapProvider)
                       .listen([this](const auto& before, const auto& now) {
                         // Storing the same choices again is not a pick. A change made while
                         // another route is on top, or with nothing to return to, is dropped and
                         // not made up for later, since the route setters only signal.
                         if (closed_ || sameChoices(before, now) || !currentRoute_ || !canReturn_)
                           return;
                         // Set before the signal, so a handler reads `closed` as true and a
                         // further change cannot ask again.
                         closed_ = true;
                         emit closeRequested();
                       }));
  afterFrame([this] {
    startDetached(freshDelays(parts_.actions));
    // The group node list prunes the favourites itself; the stock body's nodes page does not.
    if (proxies_) nodes::pruneFavoritesToPresentNodes(parts_.favorites, container());
  });
}

void NodeSelectionPageModel::stopOutsideWork() {
  // The phase check skips a child that was not set up or has already been torn down.
  if (list_ && list_->phase() == Phase::setUp) list_->tearDown();
  if (proxies_ && proxies_->phase() == Phase::setUp) proxies_->tearDown();
  if (quick_->phase() == Phase::setUp) quick_->tearDown();
}

}  // namespace vusk::screens::home
