#pragma once

// What every node tile and card of the process shares: the state container they read, the
// actions a tap starts (the controller's node switch, the single-node delay test), the Smart
// weights cache and the favourites store. One instance is made where the app is put together;
// the card view-models get it as a property.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <qcoro/qcorotask.h>

#include "core/node_switch.h"
#include "foundation/state/state_container.h"
#include "models/app_state.h"
#include "subscription/node_favorites_store.h"

namespace vusk::screens::nodes {

// What the cards ask of the controller (the composition implements it over the app controller
// and its latency service).
class NodeCardActions {
 public:
  virtual ~NodeCardActions() = default;
  // The controller's selectNodeInGroup: it refuses Smart, LoadBalance and Relay groups with its
  // own toast, so the cards never toast themselves.
  virtual void selectNodeInGroup(const std::string& group, const std::string& node,
                                 GroupType type) = 0;
  // The core's data folder is kept to its owner before anything is tested.
  virtual QCoro::Task<bool> ensureDataDirPrivate() = 0;
  // The single-node test: the running mark, the test with the node's time-out, the result.
  virtual QCoro::Task<void> traceDelayTap(Proxy node, std::optional<std::string> testUrl) = 0;
};

// The favourites as the cards read them: the store and a count of its changes, so that each
// change of the store is a new value of nodeFavoritesStoreProvider.
struct NodeFavoritesView {
  const NodeFavoritesStore* store = nullptr;
  std::uint64_t revision = 0;
  bool operator==(const NodeFavoritesView&) const = default;
  const FavoritesMap& favorites() const;
};

namespace holders {
// Set by NodeCardServices; empty (no store) before.
extern const state::HolderDef<NodeFavoritesView> nodeFavoritesStoreProvider;
}  // namespace holders

// The dialog kind of the favourite sheet; its content carries "favorite" (bool), "text" and
// "icon", and it closes with true when its entry is tapped.
inline constexpr const char* kNodeFavoriteSheetKind = "nodeFavoriteSheet";

class NodeCardServices : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made where the app is put together")
 public:
  // Every reference outlives the services. Starts loading the favourites.
  NodeCardServices(state::Container& container, NodeCardActions& actions,
                   SmartWeightsStore& smartWeights, NodeFavoritesStore& favorites,
                   QObject* parent = nullptr);
  ~NodeCardServices() override;

  state::Container& container() { return container_; }
  SmartWeightsStore& smartWeights() { return smartWeights_; }
  NodeFavoritesStore& favoritesStore() { return favorites_; }

  // The primary tap on a tile or card.
  void selectNode(const std::string& group, const std::string& node, GroupType type);
  // A tap on a delay chip or button: nothing unless the data folder could be kept private.
  QCoro::Task<void> testNodeDelay(Proxy node, std::optional<std::string> testUrl);
  // The Smart group's weights are fetched once the current frame is done (never while a view
  // is being built); several requests for one group in one frame make one fetch, which the
  // store's 60 s window and shared request limit further.
  void scheduleSmartWeights(const std::string& group);

  std::optional<std::string> currentProfileId();
  bool isFavorite(const std::string& node);
  QCoro::Task<void> toggleFavorite(std::string node);
  // The sheet with its one entry ("Add to favorites" or "Remove from favorites"); a tap on the
  // entry closes the sheet, then flips the favourite.
  QCoro::Task<void> openNodeFavoriteSheet(std::string node);

 signals:
  // A group's weights list was replaced.
  void smartWeightsChanged(const QString& group);

 private:
  state::Container& container_;
  NodeCardActions& actions_;
  SmartWeightsStore& smartWeights_;
  NodeFavoritesStore& favorites_;
  std::set<std::string> scheduled_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::nodes
