/*
 * Drives a node list with group tabs. Changes to the groups, the favourites or the shown group's
 * list state all end in rebuild, which picks the current group, points one subscription at its
 * list state and flattens its nodes into the row model. The search text takes a separate path: its
 * listener updates the field, and the filtered nodes arrive through the group's list state.
 * onSetUp has to run first, since it creates the row model that rebuild fills.
 */
#include "screens/nodes/lists/group_node_list.h"

#include <QCoreApplication>
#include <QPointer>
#include <set>

#include "core/delay_tests.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "screens/nodes/lists/node_card_grid.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "screens/nodes/page/proxies_page_state.h"
#include "state/app_holders.h"
#include "state/group_views.h"

namespace vusk::screens::nodes {

GroupNodeListModel::GroupNodeListModel(Parts parts, QObject* parent)
    : ui::ScreenState(parent), parts_(parts) {}

GroupNodeListModel::~GroupNodeListModel() { *alive_ = false; }

QStringList GroupNodeListModel::groupNames() const {
  QStringList out;
  for (const std::string& n : groupNames_) out << QString::fromStdString(n);
  return out;
}

QString GroupNodeListModel::testUrl() const {
  return QString::fromStdString(list_.testUrl.value_or(std::string()));
}

QString GroupNodeListModel::groupType() const { return groupTypeName(list_.groupType); }

QObject* GroupNodeListModel::emptyView() const { return empty_.get(); }

QString GroupNodeListModel::searchHint() const {
  return userMessage("searchNodes", "Search nodes");
}

QString GroupNodeListModel::noMatchText() const {
  return userMessage("noMatchingNodes", "No matching nodes");
}

void GroupNodeListModel::onSetUp() {
  state::Container& c = container();
  rows_ = std::make_unique<NodeRowsModel>(c, QString());
  empty_ = std::make_unique<NodesEmptyViewModel>(c, parts_.load, parts_.actions);
  query_ = c.read(vusk::holders::proxiesQueryProvider);
  // The page pointer serves as an identity, the same `this` that rebuild attaches, and is not
  // dereferenced here. With no latency service there is nothing to release.
  if (AutoLatencyService* service = parts_.actions.latency())
    keepAppWide([service, page = static_cast<const void*>(this)] {
      releaseDelayServicePage(*service, page);
    });
  keepSubscription(
      c.holder(vusk::holders::currentGroupsStateProvider).listen([this](const auto&, const auto&) {
        rebuild();
      }));
  keepSubscription(c.holder(vusk::holders::proxiesQueryProvider)
                       .listen([this](const auto&, const std::string& q) {
                         // The first value was read directly above, so a notification that repeats
                         // it emits nothing.
                         if (q == query_) return;
                         query_ = q;
                         emit queryChanged();
                       }));
  keepSubscription(parts_.favorites.watch([this] { rebuild(); }));
  rebuild();
  // Pruning waits until the list has been built. If it changes the store, the favourites watch
  // registered above brings the change back through rebuild.
  afterFrame([this] { pruneFavorites(); });
}

void GroupNodeListModel::baseTearDown() {
  // This subscription is replaced whenever the group changes, so it is not handed to
  // keepSubscription and has to be ended here.
  listWatch_.reset();
  // A search does not outlive the list: emptied after this turn, when the state is gone (the
  // container may be too).
  clearNodeSearchOnDispose(container());
}

void GroupNodeListModel::pruneFavorites() {
  pruneFavoritesToPresentNodes(parts_.favorites, container());
}

void GroupNodeListModel::rebuild() {
  const auto& groups = container().read(vusk::holders::currentGroupsStateProvider);
  std::vector<std::string> names;
  for (const Group& g : groups) names.push_back(g.name);
  std::string current;
  // With groups A, B, C and B selected, B is shown. If B vanishes the list falls back to A, but
  // selected_ still says B, so B is shown again once it returns. With no groups the name stays
  // empty.
  if (!groups.empty()) {
    current = groups.front().name;
    if (selected_)
      for (const Group& g : groups)
        if (g.name == *selected_) current = g.name;
  }
  // Compared before the members are overwritten and `names` is moved away; afterwards there would
  // be nothing left to compare.
  const bool groupsMoved = names != groupNames_ || current != current_;
  groupNames_ = std::move(names);
  current_ = current;
  if (AutoLatencyService* service = parts_.actions.latency(); service && !current_.empty())
    attachDelayServicePage(*service, this, current_);
  // Fills list_ for the new current group, so it must come before the rows are built from list_.
  watchCurrentList();
  const std::set<std::string> favorites = parts_.favorites.favoriteNames();
  rows_->setRows(groupNames_.empty()
                     ? std::vector<NodeListRow>{}
                     : flattenNodeSections(list_.proxies, favorites, parts_.showSectionHeaders),
                 favorites);
  // Signals go out once names, list state and rows agree, because the properties they announce,
  // such as noMatch, read all three.
  if (groupsMoved) emit groupsChanged();
  emit listChanged();
}

void GroupNodeListModel::watchCurrentList() {
  if (current_.empty()) {
    listWatch_.reset();
    watchedList_.clear();
    list_ = {};
    return;
  }
  auto& holder = container().holder(vusk::holders::proxyGroupSelectorStateProvider, current_);
  // Listens anew only for a different group. rebuild can be running inside this very listener, and
  // replacing it for the same group would destroy it in mid-call.
  if (watchedList_ != current_ || !listWatch_) {
    watchedList_ = current_;
    listWatch_ = holder.listen([this](const auto&, const ProxyGroupSelectorState& next) {
      // A rebuild set off by another source may have taken this value already through
      // holder.get(); the late notification then causes no second rebuild.
      if (stateValuesEqual(next, list_)) return;
      rebuild();
    });
  }
  list_ = holder.get();
}

void GroupNodeListModel::setQuery(const QString& text) {
  setProxiesQuery(container(), text.toStdString());
}

void GroupNodeListModel::clearQuery() { setProxiesQuery(container(), std::string()); }

void GroupNodeListModel::selectGroup(const QString& name) {
  const std::string wanted = name.toStdString();
  selected_ = wanted;
  rebuild();
  // The group name goes in as a parameter because a coroutine copies its parameters into its own
  // frame. A capture would live in the lambda object, which is gone when this statement ends,
  // while the test may still be waiting.
  startDetached([](NodesPageActions& actions, std::string group) -> QCoro::Task<void> {
    QCoro::Task<bool> run = actions.runBatchDelayTest(group);
    co_await std::move(run);
  }(parts_.actions, wanted));
}

}  // namespace vusk::screens::nodes
