/*
 * Presents node and header rows to Qt views and keeps the shown delays current. rows_ and extra_
 * run in parallel: the same index in both describes one row, so they must keep the same length.
 * reindex resolves each node row to the node whose delay it shows and records that in byResolved_.
 * A batch of delay results uses this map to find its rows, whereas changes to groups, selections
 * or the test URL go through refreshAll, which resolves everything again.
 */
#include "screens/nodes/lists/node_rows_model.h"

#include <string_view>
#include <unordered_map>

#include "state/app_holders.h"

namespace vusk::screens::nodes {

namespace {

// The delays under one test URL by node name: the delay map's inner maps keep their order and
// are searched one entry after another, which a list of thousands of rows cannot afford.
class DelayIndex {
 public:
  DelayIndex(const DelayMap& delays, const std::string& testUrl) {
    const auto it = delays.find(testUrl);
    if (it == delays.end()) return;
    byName_.reserve(it->second.size());
    // emplace keeps the first entry for a name, the one a search from the front would find.
    for (const auto& [name, value] : it->second) byName_.emplace(name, value);
  }
  // A name that is absent and a name stored without a value both come back as nullopt.
  std::optional<std::int64_t> raw(const std::string& name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? std::nullopt : it->second;
  }

 private:
  // The keys are views into the delay map's own strings, so an index must not outlive that map or
  // a change to it. Callers build one as a local, use it and drop it.
  std::unordered_map<std::string_view, std::optional<std::int64_t>> byName_;
};

// Compares identity and order only: kind and country code for headers, the name for nodes.
// Differences in count, type or current member do not count here; setRows handles them row by row.
bool sameSequence(const std::vector<NodeListRow>& a, const std::vector<NodeListRow>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].header != b[i].header) return false;
    if (a[i].header) {
      if (a[i].section.kind != b[i].section.kind ||
          a[i].section.countryCode != b[i].section.countryCode)
        return false;
    } else if (a[i].node.name != b[i].node.name) {
      return false;
    }
  }
  return true;
}
}  // namespace

NodeRowsModel::NodeRowsModel(state::Container& container, QString keyPrefix, QObject* parent)
    : QAbstractListModel(parent), container_(container), keyPrefix_(std::move(keyPrefix)) {
  testUrl_ = container_.read(vusk::holders::appSettingProvider).testUrl;
  watches_.push_back(container_.holder(vusk::holders::delayMapChangesProvider)
                         .listen([this](const DelayMapChanges&, const DelayMapChanges& next) {
                           onDelayChanges(next);
                         }));
  watches_.push_back(
      container_.holder(vusk::holders::groupsProvider).listen([this](const auto&, const auto&) {
        refreshAll();
      }));
  watches_.push_back(container_.holder(vusk::holders::selectedMapProvider)
                         .listen([this](const auto&, const auto&) { refreshAll(); }));
  watches_.push_back(container_.holder(vusk::holders::appSettingProvider)
                         .listen([this](const AppSettingProps& before, const AppSettingProps& now) {
                           if (before.testUrl == now.testUrl) return;
                           // Must be set before refreshAll, since reindex looks up delays under
                           // testUrl_.
                           testUrl_ = now.testUrl;
                           refreshAll();
                         }));
}

NodeRowsModel::~NodeRowsModel() = default;

int NodeRowsModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent, meaning a row, has no children.
  return parent.isValid() ? 0 : count();
}

QVariant NodeRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const NodeListRow& r = rows_[static_cast<std::size_t>(index.row())];
  const Extra& e = extra_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case nameRole:
      return r.header ? QString() : QString::fromStdString(r.node.name);
    case typeRole:
      return r.header ? QString() : QString::fromStdString(r.node.type);
    case nowRole:
      return QString::fromStdString(r.node.now.value_or(std::string()));
    case keyRole:
      return r.header ? QStringLiteral("section-%1-%2")
                            .arg(static_cast<int>(r.section.kind))
                            .arg(r.section.countryCode)
                      : keyPrefix_ + QString::fromStdString(r.node.name);
    case headerRole:
      return r.header;
    case titleRole:
      return r.header ? sectionHeaderText(r.section) : QString();
    case favoriteRole:
      return e.favorite;
    case delayRole:
      return e.delay ? QVariant(static_cast<qlonglong>(*e.delay)) : QVariant();
    default:
      return {};
  }
}

QHash<int, QByteArray> NodeRowsModel::roleNames() const {
  return {{nameRole, "name"},         {typeRole, "type"},     {nowRole, "now"},
          {keyRole, "key"},           {headerRole, "header"}, {titleRole, "title"},
          {favoriteRole, "favorite"}, {delayRole, "delay"}};
}

void NodeRowsModel::setRows(std::vector<NodeListRow> rows, const std::set<std::string>& favorites) {
  if (sameSequence(rows_, rows)) {
    // The same rows: only what they show may differ (a section's count, a favourite mark).
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // All comparisons with the old row are made before the move below, which overwrites rows_[i]
      // and empties rows[i].
      const bool favorite = !rows[i].header && favorites.count(rows[i].node.name) != 0;
      const bool countChangedHere =
          rows[i].header && rows[i].section.nodes.size() != rows_[i].section.nodes.size();
      const bool typeChanged = !rows[i].header && (rows[i].node.type != rows_[i].node.type ||
                                                   rows[i].node.now != rows_[i].node.now);
      rows_[i] = std::move(rows[i]);
      if (favorite != extra_[i].favorite || countChangedHere || typeChanged) {
        extra_[i].favorite = favorite;
        // An empty role list tells Qt that any role of the row may have changed.
        refreshRow(i, {});
      }
    }
    // A changed type can make a row resolve to another node, so resolutions and delays are worked
    // out again. A row refreshed above may be signalled a second time here for its delay.
    refreshAll();
    return;
  }
  const int before = count();
  // Everything up to endResetModel happens inside the reset. Views read the rows again when it
  // ends, so reindex has to fill in the delays before that point.
  beginResetModel();
  rows_ = std::move(rows);
  extra_.assign(rows_.size(), Extra{});
  for (std::size_t i = 0; i < rows_.size(); ++i)
    extra_[i].favorite = !rows_[i].header && favorites.count(rows_[i].node.name) != 0;
  reindex();
  endResetModel();
  ++resets_;
  // Swapping ten rows for ten others resets the model but leaves the count as it was, so no signal
  // is sent.
  if (before != count()) emit countChanged();
}

// nullopt stands for a row out of range, a header row and a node without a shown delay alike.
std::optional<std::int64_t> NodeRowsModel::delayAt(int row) const {
  if (row < 0 || row >= count()) return std::nullopt;
  return extra_[static_cast<std::size_t>(row)].delay;
}

// Expects extra_ to be as long as rows_ already. It changes resolutions and delays but sends no
// signals; that is left to the caller. Header rows are skipped and keep their empty defaults.
void NodeRowsModel::reindex() {
  byResolved_.clear();
  const auto& groups = container_.read(vusk::holders::groupsProvider);
  const auto& selected = container_.read(vusk::holders::selectedMapProvider);
  const DelayIndex delays(container_.read(vusk::holders::delayDataSourceProvider), testUrl_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].header) continue;
    // Plain nodes (the many) resolve to themselves; only group nodes are followed.
    extra_[i].resolved =
        isGroupNodeType(rows_[i].node.type)
            ? resolveProxyCard(groups, selected, ProxyCardState{rows_[i].node.name, std::nullopt})
                  .proxyName
            : rows_[i].node.name;
    // Several rows can share one resolved node. If group row 0 currently resolves to "A" and row 5
    // is "A" itself, both are filed under "A", and one new result for "A" updates both.
    byResolved_.emplace(extra_[i].resolved, i);
    extra_[i].delay = shownDelay(delays.raw(extra_[i].resolved));
  }
}

void NodeRowsModel::refreshRow(std::size_t row, const QList<int>& roles) {
  const QModelIndex at = index(static_cast<int>(row));
  ++rowRefreshes_;
  emit dataChanged(at, at, roles);
}

void NodeRowsModel::onDelayChanges(const DelayMapChanges& changes) {
  // Such a change is not followed key by key; all rows are compared instead.
  if (changes.whole) {
    refreshAll();
    return;
  }
  const DelayIndex delays(container_.read(vusk::holders::delayDataSourceProvider), testUrl_);
  for (const DelayKey& key : changes.keys) {
    // Results for other test URLs are not shown in this model.
    if (key.url != testUrl_) continue;
    const auto [from, to] = byResolved_.equal_range(key.name);
    for (auto it = from; it != to; ++it) {
      const std::size_t row = it->second;
      // Compares the delays as shown, so a result that leaves the shown value unchanged sends no
      // signal, nor does a key that appears twice in the batch.
      const auto before = extra_[row].delay;
      extra_[row].delay = shownDelay(delays.raw(key.name));
      if (extra_[row].delay != before) refreshRow(row, {delayRole});
    }
  }
}

void NodeRowsModel::refreshAll() {
  // Old delays and resolutions are copied first because reindex overwrites them in place. It does
  // not resize extra_, so the indices below still match.
  std::vector<std::optional<std::int64_t>> before;
  before.reserve(extra_.size());
  for (const Extra& e : extra_) before.push_back(e.delay);
  std::vector<std::string> resolvedBefore;
  resolvedBefore.reserve(extra_.size());
  for (const Extra& e : extra_) resolvedBefore.push_back(e.resolved);
  reindex();
  for (std::size_t i = 0; i < extra_.size(); ++i)
    if (extra_[i].delay != before[i] || extra_[i].resolved != resolvedBefore[i])
      refreshRow(i, {delayRole});
}

}  // namespace vusk::screens::nodes
