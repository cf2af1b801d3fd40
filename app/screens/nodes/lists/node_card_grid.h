#pragma once

// The grid of one group's nodes on the proxies page: the group's node list (searched, sorted
// and filtered by the node-list state) with the profile's favourites first, the column count
// and what every card needs of the group (its type and test URL). The cells themselves are the
// node cards; the grid gives them all one height (nodeCardExtent) so that it lays out lazily.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "foundation/state/state_container.h"
#include "models/screen_state.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/lists/node_rows_model.h"

namespace vusk::screens::nodes {

// "Selector", "URLTest", ... as the core names the kinds.
QString groupTypeName(GroupType type);

class NodeCardGridModel : public NodeRowsModel {
  Q_OBJECT
  Q_PROPERTY(QString groupName READ groupName CONSTANT)
  Q_PROPERTY(QString groupType READ groupType NOTIFY groupChanged)
  Q_PROPERTY(QString testUrl READ testUrl NOTIFY groupChanged)
  Q_PROPERTY(int columns READ columns NOTIFY groupChanged)
 public:
  // The container and the favourites outlive the model.
  NodeCardGridModel(state::Container& container, std::string groupName,
                    FavoriteNamesSource& favorites, QObject* parent = nullptr);
  ~NodeCardGridModel() override;

  QString groupName() const { return QString::fromStdString(group_); }
  QString groupType() const { return groupTypeName(state_.groupType); }
  QString testUrl() const { return QString::fromStdString(state_.testUrl.value_or(std::string())); }
  int columns() const { return static_cast<int>(state_.columns); }
  const ProxyGroupSelectorState& listState() const { return state_; }

  // The cells' height from the measured line heights (see nodeCardExtent).
  Q_INVOKABLE double cellExtent(double bodyMedium, double bodySmall, double labelSmall) const {
    return nodeCardExtent(bodyMedium, bodySmall, labelSmall);
  }

 signals:
  void groupChanged();

 private:
  void rebuild();

  std::string group_;
  FavoriteNamesSource& favorites_;
  ProxyGroupSelectorState state_;
  state::Subscription list_;
  state::Subscription favoritesWatch_;
};

}  // namespace vusk::screens::nodes
