#pragma once

// The rows of a node list or grid as a list model. Each node row carries the node, whether it
// is a favourite and the delay it shows (the stored result under the app's test URL of the
// node it resolves to through nested groups, as 30 %). A published batch of delay results
// refreshes only the rows of the nodes it changed, one dataChanged per row; new rows replace
// the model only when the sequence of rows itself changed.

#include <QAbstractListModel>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/state/state_container.h"
#include "models/app_state.h"
#include "screens/nodes/lists/node_sections.h"
#include "state/group_views.h"

namespace vusk::screens::nodes {

class NodeRowsModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
 public:
  enum Role {
    nameRole = Qt::UserRole + 1,  // the node's name
    typeRole,                     // the core's type text
    nowRole,                      // a group node's current member ("" for none)
    keyRole,                      // the row's identity
    headerRole,                   // a section header row
    titleRole,                    // the header's text
    favoriteRole,
    delayRole,  // the shown delay; null when never tested
  };

  // `keyPrefix` starts every node row's identity ("<prefix><name>"). The container outlives
  // the model.
  NodeRowsModel(state::Container& container, QString keyPrefix, QObject* parent = nullptr);
  ~NodeRowsModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return static_cast<int>(rows_.size()); }

  // Replaces the rows (see above).
  void setRows(std::vector<NodeListRow> rows, const std::set<std::string>& favorites);
  const std::vector<NodeListRow>& rows() const { return rows_; }
  std::optional<std::int64_t> delayAt(int row) const;

  // Observability for the tests and the bench.
  int resets() const { return resets_; }
  int rowRefreshes() const { return rowRefreshes_; }

 signals:
  void countChanged();

 private:
  struct Extra {
    std::string resolved;  // the node that carries the traffic
    std::optional<std::int64_t> delay;
    bool favorite = false;
  };
  void reindex();
  void refreshRow(std::size_t row, const QList<int>& roles);
  void onDelayChanges(const DelayMapChanges& changes);
  // Groups, selections or the test URL changed: every row resolves and reads its delay again.
  void refreshAll();

  state::Container& container_;
  QString keyPrefix_;
  std::vector<NodeListRow> rows_;
  std::vector<Extra> extra_;
  std::unordered_multimap<std::string, std::size_t> byResolved_;
  std::string testUrl_;
  std::vector<state::Subscription> watches_;
  int resets_ = 0;
  int rowRefreshes_ = 0;
};

}  // namespace vusk::screens::nodes
