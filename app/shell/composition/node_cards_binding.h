#pragma once

// The node cards in the app: their services over the app controller (the node switch and the
// single-node delay test behind the data folder's privacy check), the process's Smart weights
// cache on the controller's client, the favourites store, and the favourite sheet's view on
// the root navigator. The nodes pages hand services() to every tile and card.

#include <QUrl>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"

namespace vusk {
class AppController;
class NodeFavoritesStore;
class SmartRankingCache;
namespace ui {
class RootNavigatorState;
}
namespace screens::nodes {
class NodeCardServices;
}
}  // namespace vusk

namespace vusk::shell {

QUrl nodeFavoriteSheetUrl();

struct NodeCardsBindingParts {
  Clock& clock;
  state::Container& container;
  AppController& controller;
  NodeFavoritesStore& favorites;
  ui::RootNavigatorState& navigator;
  // The settings actions' privacy check of the core's data folder.
  std::function<QCoro::Task<bool>()> ensureDataDirPrivate;
};

class NodeCardsBinding {
 public:
  // Throws std::invalid_argument without the privacy check.
  explicit NodeCardsBinding(NodeCardsBindingParts parts);
  ~NodeCardsBinding();
  NodeCardsBinding(const NodeCardsBinding&) = delete;
  NodeCardsBinding& operator=(const NodeCardsBinding&) = delete;

  screens::nodes::NodeCardServices& services() { return *services_; }
  SmartRankingCache& smartWeights() { return *smart_; }

 private:
  class Actions;
  std::unique_ptr<Actions> actions_;
  std::unique_ptr<SmartRankingCache> smart_;
  std::unique_ptr<screens::nodes::NodeCardServices> services_;
};

}  // namespace vusk::shell
