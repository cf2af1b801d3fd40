#pragma once

// The favourite node names of the current profile as the node lists read them: the names, and a
// call whenever they (or the current profile) change. The store's listeners cannot be removed,
// so one feed per store registers once and hands the change to subscriptions that can end.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "foundation/state/state_container.h"
#include "subscription/node_favorites_store.h"

namespace vusk::screens::nodes {

class FavoriteNamesSource {
 public:
  virtual ~FavoriteNamesSource() = default;
  virtual std::set<std::string> favoriteNames() = 0;
  virtual state::Subscription watch(std::function<void()> changed) = 0;
  // The store behind the names (for the prune at a list's start); null when there is none.
  virtual NodeFavoritesStore* store() { return nullptr; }
};

// Over the favourites store and the container's current profile id. Both outlive the feed.
class StoreFavoriteNames final : public FavoriteNamesSource {
 public:
  StoreFavoriteNames(NodeFavoritesStore& store, state::Container& container);
  ~StoreFavoriteNames() override;

  std::set<std::string> favoriteNames() override;
  state::Subscription watch(std::function<void()> changed) override;
  NodeFavoritesStore* store() override { return &store_; }

 private:
  struct Watchers {
    std::map<int, std::function<void()>> calls;
    int next = 1;
    void fire() {
      auto copy = calls;
      for (auto& [id, f] : copy)
        if (calls.count(id)) f();
    }
  };
  NodeFavoritesStore& store_;
  state::Container& container_;
  std::shared_ptr<Watchers> watchers_ = std::make_shared<Watchers>();
  state::Subscription profile_;
};

// The prune when a node list opens: the current profile's favourites that no group holds any
// more are dropped (by the store's own rule) and the store saves. Nothing without a store.
void pruneFavoritesToPresentNodes(FavoriteNamesSource& favorites, state::Container& container);

// A fixed set (no store): for views shown without favourites.
class FixedFavoriteNames final : public FavoriteNamesSource {
 public:
  explicit FixedFavoriteNames(std::set<std::string> names = {}) : names_(std::move(names)) {}
  std::set<std::string> favoriteNames() override { return names_; }
  state::Subscription watch(std::function<void()>) override { return {}; }

 private:
  std::set<std::string> names_;
};

}  // namespace vusk::screens::nodes
