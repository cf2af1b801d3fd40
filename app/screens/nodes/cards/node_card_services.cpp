/*
 * Connects the cards' taps to the actions behind them and republishes store changes to the views.
 * Favourite changes travel from the store's listener into nodeFavoritesStoreProvider as a new view
 * value, while weight changes leave as a Qt signal carrying the group. Taps start coroutines that
 * can outlast this object, so they share a flag with it and test that flag before touching members
 * after a wait.
 */
#include "screens/nodes/cards/node_card_services.h"

#include <QMetaObject>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "screens/nodes/cards/node_card_rules.h"
#include "state/app_holders.h"
#include "ui_kit/controls/dialogs.h"

namespace vusk::screens::nodes {

const FavoritesMap& NodeFavoritesView::favorites() const {
  // The result is a reference, so the empty map has to outlive the call; all views without a store
  // share this one.
  static const FavoritesMap none;
  return store ? store->favorites : none;
}

namespace holders {
const state::HolderDef<NodeFavoritesView> nodeFavoritesStoreProvider{
    QStringLiteral("nodeFavoritesStoreProvider"), [](state::Ref&) { return NodeFavoritesView{}; }};
}  // namespace holders

NodeCardServices::NodeCardServices(state::Container& container, NodeCardActions& actions,
                                   SmartWeightsStore& smartWeights, NodeFavoritesStore& favorites,
                                   QObject* parent)
    : QObject(parent),
      container_(container),
      actions_(actions),
      smartWeights_(smartWeights),
      favorites_(favorites) {
  auto& holder = container_.holder(holders::nodeFavoritesStoreProvider);
  // The view compares by store pointer and revision. The pointer stays the same from here on, so
  // without the higher count a changed store would give a value equal to the old one.
  holder.set(NodeFavoritesView{&favorites_, holder.get().revision + 1});
  // The store keeps its listeners for its whole life: this one goes quiet with the services.
  favorites_.addListener([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    auto& h = container_.holder(holders::nodeFavoritesStoreProvider);
    h.set(NodeFavoritesView{&favorites_, h.get().revision + 1});
  });
  smartWeights_.addListener([this, alive = std::weak_ptr<bool>(alive_)](const std::string& g) {
    if (alive.expired()) return;
    emit smartWeightsChanged(QString::fromStdString(g));
  });
  // Started after both listeners are in place, so a change the load reports already reaches the
  // holder.
  startDetached(favorites_.ensureFavoritesLoaded());
}

// Coroutines hold their own copy of the pointer, so the flag can still be read, now false, after
// the object is gone.
NodeCardServices::~NodeCardServices() { *alive_ = false; }

void NodeCardServices::selectNode(const std::string& group, const std::string& node,
                                  GroupType type) {
  actions_.selectNodeInGroup(group, node, type);
}

QCoro::Task<void> NodeCardServices::testNodeDelay(Proxy node, std::optional<std::string> testUrl) {
  // Copied into the coroutine's frame before the first wait; reading alive_ through a destroyed
  // object would be invalid.
  auto alive = alive_;
  QCoro::Task<bool> checking = actions_.ensureDataDirPrivate();
  const bool ok = co_await std::move(checking);
  if (!*alive || !ok) co_return;
  QCoro::Task<void> testing = actions_.traceDelayTap(std::move(node), std::move(testUrl));
  co_await std::move(testing);
}

void NodeCardServices::scheduleSmartWeights(const std::string& group) {
  // A failed insert means a call for this group is already queued, so this request joins it.
  if (!scheduled_.insert(group).second) return;
  // With this object as context, Qt drops the queued call if the services are destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this, group] {
        // Erased before the request, so anything that asks for the group again from here on can
        // queue a new call.
        scheduled_.erase(group);
        smartWeights_.requestRanking(group);
      },
      Qt::QueuedConnection);
}

std::optional<std::string> NodeCardServices::currentProfileId() {
  return container_.read(vusk::holders::currentProfileIdProvider);
}

bool NodeCardServices::isFavorite(const std::string& node) {
  return isFavoriteNode(favorites_.favorites, currentProfileId(), node);
}

QCoro::Task<void> NodeCardServices::toggleFavorite(std::string node) {
  // The profile is read when the toggle starts; without one, none is handed to the store.
  const auto profile = currentProfileId();
  QCoro::Task<void> toggling = favorites_.toggleNodeFavorite(profile, std::move(node));
  co_await std::move(toggling);
}

QCoro::Task<void> NodeCardServices::openNodeFavoriteSheet(std::string node) {
  auto alive = alive_;
  const bool favorite = isFavorite(node);
  DialogContent content;
  content.kind = QString::fromLatin1(kNodeFavoriteSheetKind);
  content.properties = {
      {QStringLiteral("favorite"), favorite},
      {QStringLiteral("node"), QString::fromStdString(node)},
      {QStringLiteral("icon"), favorite ? QStringLiteral("star_outline") : QStringLiteral("star")},
      {QStringLiteral("text"), favorite ? userMessage("nodeFavoriteRemove", "Remove from favorites")
                                        : userMessage("nodeFavoriteAdd", "Add to favorites")}};
  QCoro::Task<std::optional<QVariant>> showing = ui::showAppDialog(std::move(content));
  const std::optional<QVariant> chosen = co_await std::move(showing);
  // The flag comes first because toggleFavorite uses members. A dismissed sheet gives no value,
  // and that or false leaves the favourite alone.
  if (!*alive || !chosen || !chosen->toBool()) co_return;
  QCoro::Task<void> toggling = toggleFavorite(std::move(node));
  co_await std::move(toggling);
}

}  // namespace vusk::screens::nodes
