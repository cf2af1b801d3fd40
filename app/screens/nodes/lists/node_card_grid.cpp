/*
 * Keeps the cards of one fixed group in step with its list state and the favourites. A change to
 * either runs rebuild, which orders the nodes favourites first and passes them to the base model;
 * the base looks after delays by itself.
 */
#include "screens/nodes/lists/node_card_grid.h"

#include "state/group_views.h"

namespace vusk::screens::nodes {

QString groupTypeName(GroupType type) {
  switch (type) {
    case GroupType::Selector:
      return QStringLiteral("Selector");
    case GroupType::URLTest:
      return QStringLiteral("URLTest");
    case GroupType::Fallback:
      return QStringLiteral("Fallback");
    case GroupType::LoadBalance:
      return QStringLiteral("LoadBalance");
    case GroupType::Relay:
      return QStringLiteral("Relay");
    case GroupType::Smart:
      return QStringLiteral("Smart");
  }
  // Reached only by a value outside the enumerators above, which then reads as a selector.
  return QStringLiteral("Selector");
}

NodeCardGridModel::NodeCardGridModel(state::Container& container, std::string groupName,
                                     FavoriteNamesSource& favorites, QObject* parent)
    : NodeRowsModel(container, QString::fromStdString(groupName) + QLatin1Char('.'), parent),
      group_(std::move(groupName)),
      favorites_(favorites) {
  auto& holder = container.holder(vusk::holders::proxyGroupSelectorStateProvider, group_);
  list_ = holder.listen([this](const auto&, const ProxyGroupSelectorState& next) {
    state_ = next;
    rebuild();
  });
  favoritesWatch_ = favorites_.watch([this] { rebuild(); });
  // Reads the present state directly, so the first rows do not depend on a change arriving.
  state_ = holder.get();
  rebuild();
}

NodeCardGridModel::~NodeCardGridModel() = default;

void NodeCardGridModel::rebuild() {
  const std::set<std::string> favorites = favorites_.favoriteNames();
  std::vector<NodeListRow> rows;
  const std::vector<Proxy> ordered = favoritesFirst(state_.proxies, favorites);
  rows.reserve(ordered.size());
  for (const Proxy& p : ordered) rows.push_back({false, {}, p});
  setRows(std::move(rows), favorites);
  // Sent on every rebuild: type, test URL and column count can change while the rows stay the
  // same, and setRows reports only on rows.
  emit groupChanged();
}

}  // namespace vusk::screens::nodes
