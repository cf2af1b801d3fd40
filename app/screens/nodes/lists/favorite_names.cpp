/*
 * Merges two sources of change, the favourites store and the current profile id, into one set of
 * callbacks, and works out the names afresh on each read. The callbacks sit in a shared block that
 * subscriptions hold only weakly, so ending a subscription after the feed is gone does nothing.
 */
#include "screens/nodes/lists/favorite_names.h"

#include "foundation/started_task.h"
#include "screens/nodes/lists/node_sections.h"
#include "state/app_holders.h"

namespace vusk::screens::nodes {

StoreFavoriteNames::StoreFavoriteNames(NodeFavoritesStore& store, state::Container& container)
    : store_(store), container_(container) {
  // The store keeps its listener for its whole life; it does nothing once the feed is gone.
  store_.addListener([weak = std::weak_ptr<Watchers>(watchers_)] {
    if (auto w = weak.lock()) w->fire();
  });
  profile_ = container_.holder(vusk::holders::currentProfileIdProvider)
                 .listen([w = watchers_](const auto&, const auto&) { w->fire(); });
}

StoreFavoriteNames::~StoreFavoriteNames() = default;

std::set<std::string> StoreFavoriteNames::favoriteNames() {
  return favoriteSetOf(store_.favorites, container_.read(vusk::holders::currentProfileIdProvider));
}

state::Subscription StoreFavoriteNames::watch(std::function<void()> changed) {
  // Ids only count up, so a subscription that ends late cannot erase a newer callback. The map is
  // ordered by id, which makes callbacks run in the order they were registered.
  const int id = watchers_->next++;
  watchers_->calls.emplace(id, std::move(changed));
  return state::Subscription([weak = std::weak_ptr<Watchers>(watchers_), id] {
    if (auto w = weak.lock()) w->calls.erase(id);
  });
}

void pruneFavoritesToPresentNodes(FavoriteNamesSource& favorites, state::Container& container) {
  NodeFavoritesStore* store = favorites.store();
  if (!store) return;
  std::set<std::string> present;
  // A node that several groups list is inserted once, as the set works by name.
  for (const Group& g : container.read(vusk::holders::groupsProvider))
    for (const Proxy& p : g.all) present.insert(p.name);
  startDetached(
      store->pruneNodeFavorites(container.read(vusk::holders::currentProfileIdProvider), present));
}

}  // namespace vusk::screens::nodes
