#pragma once

// The traffic-log page: the panel's usage records of the account, newest first, loaded when
// the page opens and on refresh, with the page's 700 ms refresh pulse.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "models/record.h"
#include "panel_api/user_centre/list_pages.h"

namespace vusk::panel_api {

struct TrafficLogRow {
  QDateTime recordAt;
  std::int64_t upload = 0;
  std::int64_t download = 0;
  double serverRate = 1;
  bool operator==(const TrafficLogRow&) const = default;
};

// One record map: "record_at", "u", "d" as integers (a number truncated or an integer text; 0
// otherwise), "server_rate" as a real (1 when absent or unreadable).
TrafficLogRow trafficLogRow(const Json& record);
// The rows of an answer's "data": a list as it is, or the lists among a map's values in the
// map's order; elements that are not maps are skipped; newest first.
std::vector<TrafficLogRow> trafficLogRows(const Json& data);

class TrafficLogPageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
  Q_PROPERTY(double refreshPulse READ refreshPulse NOTIFY refreshPulseChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
 public:
  // The clock is userCentreDepsProvider's.
  explicit TrafficLogPageModel(state::Container& container, QObject* parent = nullptr);

  const std::vector<TrafficLogRow>& rows() const { return rows_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  QString errorText() const { return error_.value_or(QString()); }
  RefreshPulse& pulse() { return pulse_; }
  double refreshPulse() const { return pulse_.value(); }
  bool shown() const { return shown_; }
  void setShown(bool shown);

  Q_INVOKABLE void refresh();
  // Never fails: a failure keeps the earlier rows and sets the error text.
  QCoro::Task<void> fetchTrafficLog();

 signals:
  void changed();
  void refreshPulseChanged();
  void shownChanged();

 private:
  QPointer<state::Container> container_;
  RefreshPulse pulse_;
  std::vector<TrafficLogRow> rows_;
  bool loading_ = false;
  std::optional<QString> error_;
  bool shown_ = true;
};

}  // namespace vusk::panel_api
