/*
 * Builds the rows of the connections page from the active list in the shared page state or from
 * the list of ended connections, and keeps the list model in step. Timer reloads, tab switches,
 * filter edits, closed rows and newly ended connections all lead to rebuild, which picks the list,
 * filters it, formats it and hands it to the model. The model compares ids and reports only the
 * differences, so a view need not start over every second. Work that finishes later checks a
 * shared alive flag before it touches the page.
 */
#include "screens/tools/connections/connections_page.h"

#include <QStringList>
#include <algorithm>
#include <set>

#include "core/controller_actions.h"
#include "foundation/formatting.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "state/app_holders.h"
#include "ui_kit/controls/page_scaffold.h"

namespace vusk::screens::tools {

QString connectionEndpointText(const Connection& c) {
  QStringList parts;
  if (!c.metadata.host.empty()) parts << QString::fromStdString(c.metadata.host);
  if (!c.metadata.destinationIP.empty()) parts << QString::fromStdString(c.metadata.destinationIP);
  return QString::fromStdString(c.metadata.network) + QStringLiteral("://") +
         parts.join(QLatin1Char('/')) + QLatin1Char(':') +
         QString::fromStdString(c.metadata.destinationPort);
}

QString connectionChainText(const Connection& c) {
  if (c.chains.empty()) return QStringLiteral("-");
  QStringList parts;
  // The stored order A, B is shown as "B → A".
  for (auto it = c.chains.rbegin(); it != c.chains.rend(); ++it)
    parts << QString::fromStdString(*it);
  return parts.join(QStringLiteral(" → "));
}

bool connectionMatchesFilter(const Connection& c, const QString& filter) {
  const QString q = filter.trimmed().toLower();
  if (q.isEmpty()) return true;
  // Searches the text as displayed, so the network name or the port matches as well.
  if (connectionEndpointText(c).toLower().contains(q)) return true;
  if (QString::fromStdString(c.metadata.process).toLower().contains(q)) return true;
  // Entries are searched one by one, so a filter that spans two entries of the shown chain does
  // not match.
  return std::any_of(c.chains.begin(), c.chains.end(), [&q](const std::string& entry) {
    return QString::fromStdString(entry).toLower().contains(q);
  });
}

std::vector<Connection> filterConnections(const QString& filter,
                                          const std::vector<Connection>& list) {
  if (filter.trimmed().isEmpty()) return list;
  std::vector<Connection> kept;
  for (const Connection& c : list)
    if (connectionMatchesFilter(c, filter)) kept.push_back(c);
  return kept;
}

QString connectionAgeText(const QDateTime& start, const QDateTime& now) {
  // Cut to whole seconds and held at 0 for a start ahead of now. 7620 s gives 7620 / 3600 = 2 h,
  // and the remaining 420 s give 7 m.
  const qint64 seconds = std::max<qint64>(0, start.msecsTo(now) / 1000);
  if (seconds < 60) return QStringLiteral("%1s").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1m%2s").arg(seconds / 60).arg(seconds % 60);
  return QStringLiteral("%1h%2m").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

std::int64_t connectionByteCount(const Json& count) {
  if (!count.is_number()) return 0;
  // Integers are read directly, because going through double would lose precision for very large
  // counts. A fractional count is cut toward zero: 12.9 gives 12.
  if (count.is_number_integer()) return count.get<std::int64_t>();
  return static_cast<std::int64_t>(count.get<double>());
}

// --- rows

int ConnectionRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ConnectionRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const ConnectionRow& r = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case KeyRole:
      return r.key;
    case IdRole:
      return r.id;
    case EndpointRole:
      return r.endpoint;
    case ChainRole:
      return r.chain;
    case UploadRole:
      return r.upload;
    case DownloadRole:
      return r.download;
    case AgeRole:
      return r.age;
    case ProcessRole:
      return r.process;
    default:
      return {};
  }
}

QHash<int, QByteArray> ConnectionRowsModel::roleNames() const {
  // These are the names the delegates bind to, so renaming one here breaks the QML that uses it.
  return {{KeyRole, "rowKey"},  {IdRole, "connectionId"}, {EndpointRole, "endpoint"},
          {ChainRole, "chain"}, {UploadRole, "upload"},   {DownloadRole, "download"},
          {AgeRole, "age"},     {ProcessRole, "process"}};
}

// Works in three steps with the id as identity: drop the rows that are gone, check that the rest
// kept their order, then update and insert from front to back. Each change stands between its
// begin and end call, as Qt's model contract demands; otherwise attached views lose track of the
// rows.
void ConnectionRowsModel::replace(std::vector<ConnectionRow> next) {
  std::set<QString> nextIds;
  for (const ConnectionRow& r : next) nextIds.insert(r.id);
  // Goes from back to front so that removing a row does not shift the ones still to be checked.
  for (int i = rowCount() - 1; i >= 0; --i) {
    if (nextIds.count(rows_[static_cast<std::size_t>(i)].id)) continue;
    beginRemoveRows({}, i, i);
    rows_.erase(rows_.begin() + i);
    endRemoveRows();
  }
  // What stayed must keep its order among the new rows; otherwise start over.
  std::size_t j = 0;
  // Walks the new rows once and counts how many old ones turn up in the same order. Old A, C
  // against new A, B, C reaches 2 and passes; against new C, A it stops at 1 and leads to the
  // reset. A repeated id that now occurs fewer times also ends in the reset.
  for (const ConnectionRow& r : next)
    if (j < rows_.size() && rows_[j].id == r.id) ++j;
  if (j != rows_.size()) {
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
    return;
  }
  // Before each step the rows in front of i already equal the new ones. Since the old rows are in
  // order, a different id at i means a new row belongs there: for A, C becoming A, B, C, B is
  // inserted at 1 and C then matches at 2.
  for (std::size_t i = 0; i < next.size(); ++i) {
    if (i < rows_.size() && rows_[i].id == next[i].id) {
      // The key contains the row's index, so a row pushed down by an insertion counts as changed
      // even if its other texts are the same.
      if (!(rows_[i] == next[i])) {
        rows_[i] = next[i];
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
      }
      continue;
    }
    beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), next[i]);
    endInsertRows();
  }
}

// --- page

ConnectionsPage::ConnectionsPage(ConnectionsSources sources, QObject* parent)
    : QObject(parent),
      sources_(std::move(sources)),
      reload_(sources_.clock, Millis(1000), [this] { return refresh(); }) {
  state::Container& c = sources_.container;
  // Read once here so that the recent tab has its rows before the first change is reported.
  recent_ = c.read(holders::requestsProvider).items;
  watch_ = c.holder(holders::requestsProvider).listen([this](const auto&, const auto& next) {
    recent_ = next.items;
    // In the active tab the new list is only stored; switching to the recent tab rebuilds from it.
    if (tab_ == 1) rebuild();
  });
  reload_.start();
}

// Running reloads and confirmations hold their own share of this flag, so they can still read it
// after the page is gone.
ConnectionsPage::~ConnectionsPage() { *alive_ = false; }

QVariantMap ConnectionsPage::texts() const {
  return {{QStringLiteral("active"), userMessage("connActive", "Active")},
          {QStringLiteral("recent"), userMessage("connRecent", "Recent")},
          {QStringLiteral("filterHint"),
           userMessage("filterConnectionsHint", "Filter by domain / process / chain")},
          {QStringLiteral("empty"), userMessage("nullTip", "No {1} at the moment",
                                                userMessage("connections", "Connections"))},
          {QStringLiteral("clearAll"), userMessage("delete", "Delete")}};
}

void ConnectionsPage::setTab(int tab) {
  // Any value other than 1 means the active tab.
  tab = tab == 1 ? 1 : 0;
  if (tab == tab_) return;
  tab_ = tab;
  rebuild();
}

void ConnectionsPage::setFilterText(const QString& text) {
  const QString trimmed = text.trimmed();
  // Compared after trimming, so typing a space at the end causes no rebuild.
  if (trimmed == filter_) return;
  filter_ = trimmed;
  rebuild();
}

void ConnectionsPage::closeConnection(const QString& id) {
  // The recent tab lists connections that have already ended, so there is nothing to close.
  if (tab_ != 0) return;
  // Hidden at once whatever the core answers.
  closeConnectionFromPage(*state_, id.toStdString(), sources_.closeConnection);
  // Redraws from the page state right away instead of waiting for the next reload.
  rebuild();
}

void ConnectionsPage::copyProcessName(const QString& name) {
  if (name.isEmpty()) return;
  copyPackageName(name, sources_.copyText);
}

void ConnectionsPage::resetConnections() {
  // The dialog may be answered after the page is gone, so the callback tests this copy before it
  // uses the page. The page state is shared with the task for the same reason.
  const std::shared_ptr<bool> alive = alive_;
  StartedPtr<bool> reset = startTask(confirmResetConnections(state_, sources_.hooks));
  whenDone(reset, [this, alive] {
    if (*alive) rebuild();
  });
}

void ConnectionsPage::attachScaffold(QQuickItem* pageItem, const QVariantList& actions) {
  if (ui::PageScaffoldState* scaffold = ui::findPageScaffold(pageItem))
    ui::setPageActions(*scaffold, actions);
}

QCoro::Task<void> ConnectionsPage::refresh() {
  // Copied before the wait because the page may be destroyed during it; afterwards no member may
  // be touched until the flag has been checked.
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<void> loading = refreshConnectionsPage(state_, sources_.hooks);
  co_await std::move(loading);
  if (!*alive) co_return;
  rebuild();
}

void ConnectionsPage::rebuild() {
  std::vector<Connection> list;
  // The recent list is turned round so that its last entry comes first.
  if (tab_ == 1)
    list.assign(recent_.rbegin(), recent_.rend());
  else
    list = state_->shown;
  list = filterConnections(filter_, list);
  // Taken once, so all ages in one rebuild refer to the same moment.
  const QDateTime now = sources_.clock.now();
  std::vector<ConnectionRow> rows;
  rows.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Connection& c = list[i];
    const QString id = QString::fromStdString(c.id);
    // For the active tab, id "abc" at position 3 gives the key "0-abc-3". The position is the one
    // after filtering, and it keeps the keys distinct if an id occurs twice.
    rows.push_back({QStringLiteral("%1-%2-%3").arg(tab_).arg(id).arg(i), id,
                    connectionEndpointText(c), connectionChainText(c),
                    QString::fromStdString(formatSpeed(connectionByteCount(c.upload))),
                    QString::fromStdString(formatSpeed(connectionByteCount(c.download))),
                    connectionAgeText(c.start, now), QString::fromStdString(c.metadata.process)});
  }
  // The model must be updated before the signal, because rowCount is read from it when the signal
  // arrives.
  rows_.replace(std::move(rows));
  emit changed();
}

}  // namespace vusk::screens::tools
