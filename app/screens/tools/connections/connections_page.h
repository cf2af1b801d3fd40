#pragma once

// The connections page: the core's active connections (reloaded every second, a swiped row
// closed at once and kept hidden until the core drops it) and the recent ones that ended, in
// two tabs with one filter over the endpoint, the process and the proxy chain. The rows are a
// list model, so the list view only builds the rows it shows, and a reload changes only the
// rows that came or went.

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/connection_pages.h"
#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "models/app_state.h"
#include "screens/tools/monitor/second_refresh.h"

namespace vusk::screens::tools {

// network + "://" + the non-empty ones of host and destination IP joined by "/" + ":" + port.
QString connectionEndpointText(const Connection& c);
// The chain in reverse order joined by " → "; "-" without one.
QString connectionChainText(const Connection& c);
// `filter` (trimmed, any case) found in the endpoint, the process or one chain entry; an
// empty filter keeps every connection.
bool connectionMatchesFilter(const Connection& c, const QString& filter);
std::vector<Connection> filterConnections(const QString& filter,
                                          const std::vector<Connection>& list);
// 42s, 3m5s, 2h7m for a connection `start` old at `now` (a start in the future reads 0s).
QString connectionAgeText(const QDateTime& start, const QDateTime& now);
// An absent or non-numeric count is 0.
std::int64_t connectionByteCount(const Json& count);

// One shown row.
struct ConnectionRow {
  QString key;  // tab "-" id "-" index
  QString id;
  QString endpoint;
  QString chain;
  QString upload;
  QString download;
  QString age;
  QString process;
  bool operator==(const ConnectionRow&) const = default;
};

class ConnectionRowsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    KeyRole = Qt::UserRole + 1,
    IdRole,
    EndpointRole,
    ChainRole,
    UploadRole,
    DownloadRole,
    AgeRole,
    ProcessRole
  };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  const std::vector<ConnectionRow>& rows() const { return rows_; }
  // Takes the new rows: rows gone are removed and new ones inserted where they stand, the rest
  // updated in place (a reordering resets the model).
  void replace(std::vector<ConnectionRow> next);

 private:
  std::vector<ConnectionRow> rows_;
};

struct ConnectionsSources {
  Clock& clock;
  // The app-wide list of ended connections (the recent tab).
  state::Container& container;
  // fetchConnections, snapshot, recordEnded, confirm, closeAllConnections.
  ConnectionsPageHooks hooks;
  // DELETE "/connections/" + id; its answer is not waited for.
  std::function<QCoro::Task<bool>(QString id)> closeConnection;
  // Puts a text on the clipboard.
  std::function<void(const QString&)> copyText;
};

class ConnectionsPage : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  // 0 active, 1 recent.
  Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
  Q_PROPERTY(QString filter READ filter NOTIFY changed)
  // The tab switch and the filter: not shown in the active tab without an active connection.
  Q_PROPERTY(bool headerShown READ headerShown NOTIFY changed)
  Q_PROPERTY(bool swipeEnabled READ swipeEnabled NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
  // active, recent, filterHint, empty, clearAll (the title-bar action's tooltip).
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  // Loads the active list at once and then every second.
  explicit ConnectionsPage(ConnectionsSources sources, QObject* parent = nullptr);
  ~ConnectionsPage() override;

  bool loading() const { return state_->loading; }
  int tab() const { return tab_; }
  void setTab(int tab);
  QString filter() const { return filter_; }
  bool headerShown() const { return tab_ == 1 || !state_->shown.empty(); }
  bool swipeEnabled() const { return tab_ == 0; }
  QObject* rowsObject() { return &rows_; }
  ConnectionRowsModel& rowsModel() { return rows_; }
  int rowCount() const { return rows_.rowCount(); }
  QVariantMap texts() const;
  const ConnectionsPageState& state() const { return *state_; }

  // Every edit of the field: its text, trimmed.
  Q_INVOKABLE void setFilterText(const QString& text);
  // A row swiped away in the active tab.
  Q_INVOKABLE void closeConnection(const QString& id);
  // The process line's tap.
  Q_INVOKABLE void copyProcessName(const QString& name);
  // The title bar's clear-all action (after the confirm dialog).
  Q_INVOKABLE void resetConnections();
  // Puts the clear-all action into the enclosing page scaffold's title bar (none: nothing).
  Q_INVOKABLE void attachScaffold(QQuickItem* pageItem, const QVariantList& actions);

  QCoro::Task<void> refresh();

 signals:
  void changed();

 private:
  void rebuild();

  ConnectionsSources sources_;
  std::shared_ptr<ConnectionsPageState> state_ = std::make_shared<ConnectionsPageState>();
  std::vector<Connection> recent_;
  int tab_ = 0;
  QString filter_;
  ConnectionRowsModel rows_;
  state::Subscription watch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  SecondRefresh reload_;
};

}  // namespace vusk::screens::tools
