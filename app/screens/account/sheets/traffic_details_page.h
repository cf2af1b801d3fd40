#pragma once

// The traffic details page's view-model over the panel layer's traffic log: the spinner, the
// failure view, the empty text, or one card per day (date, rate, upload, download and total)
// under the stale-data notice, and the refresh icon's 700 ms turn.

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <vector>

#include "foundation/state/state_container.h"
#include "panel_api/user_centre/traffic_log.h"
#include "screens/account/common/retrying_failure_view.h"

namespace vusk::screens::account {

// "0 B", "1023 B", "1.50 KB", "10.0 KB", "512 MB"; at most "TB" (5 × 1024^5 bytes: "5120 TB").
QString formatTrafficBytes(std::int64_t bytes);
// "1" for a whole rate, else the shortest text of the real number ("1.5").
QString formatTrafficRate(double rate);

class TrafficDayList : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { dayRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void reset(std::vector<QVariantMap> rows);
  const std::vector<QVariantMap>& rows() const { return rows_; }

 private:
  std::vector<QVariantMap> rows_;
};

class TrafficDetailsPageModel : public QObject {
  Q_OBJECT
  // Panel data: shown again after a while, the page refreshes (RefreshOnVisibleBinding).
  Q_CLASSINFO("refreshWhenShownAgain", "refresh")
  Q_PROPERTY(QString title READ title CONSTANT)
  // "loading", "failed", "empty" or "list".
  Q_PROPERTY(QString content READ content NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
  Q_PROPERTY(bool stale READ stale NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QObject* failure READ failure NOTIFY changed)
  Q_PROPERTY(QObject* days READ days CONSTANT)
  Q_PROPERTY(QVariantMap labels READ labels CONSTANT)
  Q_PROPERTY(double refreshTurn READ refreshTurn NOTIFY refreshTurnChanged)
 public:
  explicit TrafficDetailsPageModel(state::Container& container, QObject* parent = nullptr);
  ~TrafficDetailsPageModel() override;

  QString title() const;
  QString content() const;
  QString emptyText() const;
  bool stale() const;
  bool loading() const { return log_->loading(); }
  QObject* failure() const { return failure_.view(); }
  TrafficDayList* days() const { return days_; }
  QVariantMap labels() const;
  double refreshTurn() const { return log_->refreshPulse(); }
  panel_api::TrafficLogPageModel& log() { return *log_; }

  // Opening, the refresh button, pulling the list and the retry controls; nothing while a
  // load runs.
  Q_INVOKABLE void refresh();
  void setMounted(bool mounted);

 signals:
  void changed();
  void refreshTurnChanged();

 private:
  void rebuild();

  panel_api::TrafficLogPageModel* log_;
  RetryingFailureView failure_;
  TrafficDayList* days_;
};

}  // namespace vusk::screens::account
