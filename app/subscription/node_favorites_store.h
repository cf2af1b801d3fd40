#pragma once

// The user's favourite nodes per profile, kept in the preferences under "node_favorites_v1"
// as {"<profile id>": ["<node name>", ...]}. Loaded once; changes made before the load ends
// survive it.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

namespace vusk {

class PreferencesStore;

inline constexpr const char* kNodeFavoritesKey = "node_favorites_v1";

using FavoritesMap = std::map<std::string, std::set<std::string>>;

// Empty for an absent or empty text, a text that is not an object, and members that are not
// arrays or are empty; throws when an array holds something other than a string or the text
// is not JSON.
FavoritesMap decodeNodeFavorites(const QString& text);

class NodeFavoritesStore {
 public:
  explicit NodeFavoritesStore(PreferencesStore& prefs);

  QCoro::Task<void> ensureFavoritesLoaded();
  QCoro::Task<void> loadNodeFavorites();
  QCoro::Task<void> saveNodeFavorites();
  QCoro::Task<void> removeProfileFavorites(std::string profileId);
  QCoro::Task<void> copyProfileFavorites(std::string oldId, std::string newId);
  // Drops the profile's favourites that are missing from `present` (the names of all nodes of
  // all groups) for the second prune in a row; one miss alone (a subscription briefly without
  // the node) keeps them. Nothing without a profile id or with no present names.
  QCoro::Task<void> pruneNodeFavorites(std::optional<std::string> profileId,
                                       std::set<std::string> present);
  // Adds the name to the profile's favourites, or removes it when present (an emptied set goes),
  // tells the listeners and saves. Nothing without a profile id or with an empty name.
  QCoro::Task<void> toggleNodeFavorite(std::optional<std::string> profileId, std::string name);

  FavoritesMap favorites;
  FavoritesMap pendingPrune;
  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void notifyListeners();

 private:
  PreferencesStore* prefs_;
  struct Load;
  std::shared_ptr<Load> load_;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace vusk
