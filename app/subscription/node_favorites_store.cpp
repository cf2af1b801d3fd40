/*
 * Keeps a map from profile id to a set of node names in memory and writes it to the preferences as
 * one JSON text. Each edit waits for the shared load, changes the map, tells the listeners and
 * then saves the whole map. A profile whose last name goes is removed, not kept as an empty set.
 * Loading and saving swallow their errors, so the map in memory stays usable when the preferences
 * fail.
 */
#include "subscription/node_favorites_store.h"

#include <nlohmann/json.hpp>

#include "foundation/gate.h"
#include "foundation/preferences_store.h"

namespace vusk {

// Shared by all callers of one load: the first opens the gate when the load has ended, the others
// wait on it.
struct NodeFavoritesStore::Load {
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

FavoritesMap decodeNodeFavorites(const QString& text) {
  FavoritesMap out;
  if (text.isEmpty()) return out;
  const auto json = nlohmann::json::parse(text.toStdString());  // throws on bad JSON
  if (!json.is_object()) return out;
  for (const auto& [id, value] : json.items()) {
    if (!value.is_array()) continue;
    std::set<std::string> names;
    // The set folds duplicates: {"p1":["A","A"],"p2":[]} decodes to p1 with A alone, and p2 is
    // left out.
    for (const auto& n : value) names.insert(n.get<std::string>());  // throws for non-strings
    if (!names.empty()) out[id] = std::move(names);
  }
  return out;
}

NodeFavoritesStore::NodeFavoritesStore(PreferencesStore& prefs) : prefs_(&prefs) {}

void NodeFavoritesStore::notifyListeners() {
  // A listener must not call addListener from here, since growing the vector would invalidate this
  // loop's iterators.
  for (auto& l : listeners_) l();
}

QCoro::Task<void> NodeFavoritesStore::ensureFavoritesLoaded() {
  if (!load_) {
    // Set before the first await, so a second caller arriving during the load waits instead of
    // starting another. It stays set, so later calls do not load again, even after a failed load.
    load_ = std::make_shared<Load>();
    auto load = load_;
    co_await loadNodeFavorites();
    load->gate->open();
    co_return;
  }
  co_await Gate::wait(load_->gate);
}

QCoro::Task<void> NodeFavoritesStore::loadNodeFavorites() {
  std::optional<QString> text;
  bool ok = true;
  try {
    text = co_await prefs_->prefsGetString(QString::fromLatin1(kNodeFavoritesKey));
  } catch (...) {
    ok = false;
  }
  if (ok) {
    try {
      FavoritesMap decoded = decodeNodeFavorites(text.value_or(QString()));
      // Sets already in memory replace the stored ones per profile and are not merged: stored A
      // and in-memory B for one profile leave B. Decoding into a separate map keeps favorites
      // untouched if the text throws.
      for (auto& [id, names] : favorites) decoded[id] = names;
      favorites = std::move(decoded);
    } catch (...) {
    }
  }
  notifyListeners();
}

QCoro::Task<void> NodeFavoritesStore::saveNodeFavorites() {
  try {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [id, names] : favorites)
      if (!names.empty()) out[id] = std::vector<std::string>(names.begin(), names.end());
    co_await prefs_->prefsSetString(QString::fromLatin1(kNodeFavoritesKey),
                                    QString::fromStdString(out.dump()));
  } catch (...) {
  }
}

QCoro::Task<void> NodeFavoritesStore::removeProfileFavorites(std::string profileId) {
  co_await ensureFavoritesLoaded();
  // Done before the early return, so recorded misses go even when the profile has no favourites.
  pendingPrune.erase(profileId);
  if (favorites.erase(profileId) == 0) co_return;
  notifyListeners();
  co_await saveNodeFavorites();
}

QCoro::Task<void> NodeFavoritesStore::copyProfileFavorites(std::string oldId, std::string newId) {
  if (oldId.empty() || oldId == newId) co_return;
  co_await ensureFavoritesLoaded();
  auto from = favorites.find(oldId);
  if (from == favorites.end() || from->second.empty()) co_return;
  auto to = favorites.find(newId);
  // A target that already has favourites keeps them.
  if (to != favorites.end() && !to->second.empty()) co_return;
  favorites[newId] = from->second;
  notifyListeners();
  co_await saveNodeFavorites();
}

QCoro::Task<void> NodeFavoritesStore::pruneNodeFavorites(std::optional<std::string> profileId,
                                                         std::set<std::string> present) {
  // An empty set of present names would make every favourite look missing.
  if (!profileId || present.empty()) co_return;
  co_await ensureFavoritesLoaded();
  const std::string id = *profileId;
  auto fav = favorites.find(id);
  std::set<std::string> missingNow;
  if (fav != favorites.end())
    for (const std::string& name : fav->second)
      if (!present.count(name)) missingNow.insert(name);
  std::set<std::string> confirmed;
  std::set<std::string>& missedBefore = pendingPrune[id];
  // A name goes only if the previous prune missed it too. With favourites A and B and only B
  // present, the first call records A and the second removes it; a call in between that sees both
  // clears the record, and the count starts over.
  for (const std::string& name : missingNow)
    if (missedBefore.count(name)) confirmed.insert(name);
  for (const std::string& name : confirmed) missingNow.erase(name);
  // Also removes the empty entry that operator[] above may have created. missedBefore must not be
  // used after this erase.
  if (missingNow.empty())
    pendingPrune.erase(id);
  else
    missedBefore = std::move(missingNow);
  if (confirmed.empty()) co_return;
  // fav is valid here: confirmed names can come only from a favourites set that was found.
  for (const std::string& name : confirmed) fav->second.erase(name);
  if (fav->second.empty()) favorites.erase(fav);
  notifyListeners();
  co_await saveNodeFavorites();
}

QCoro::Task<void> NodeFavoritesStore::toggleNodeFavorite(std::optional<std::string> profileId,
                                                         std::string name) {
  if (!profileId || profileId->empty() || name.empty()) co_return;
  co_await ensureFavoritesLoaded();
  auto& names = favorites[*profileId];
  // erase returns 0 when the name was absent, and then it is added.
  if (!names.erase(name)) names.insert(name);
  if (names.empty()) favorites.erase(*profileId);
  notifyListeners();
  co_await saveNodeFavorites();
}

}  // namespace vusk
