#pragma once

// The daily check-in entry of the user centre: its status (offered, done today, the streak and
// why it is not offered), the check-in button and the status load.

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "panel_api/client/panel_readers.h"

namespace vusk::panel_api {

class CheckInEntryModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled NOTIFY statusChanged)
  Q_PROPERTY(bool checkedToday READ checkedToday NOTIFY statusChanged)
  Q_PROPERTY(qint64 streak READ streak NOTIFY statusChanged)
  Q_PROPERTY(QString reason READ reason NOTIFY statusChanged)
  Q_PROPERTY(bool canCheckIn READ canCheckIn NOTIFY statusChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
 public:
  explicit CheckInEntryModel(state::Container& container, QObject* parent = nullptr);

  const CheckInStatus& status() const { return status_; }
  void setStatus(CheckInStatus status);
  bool enabled() const { return status_.enabled; }
  bool checkedToday() const { return status_.checkedToday; }
  qint64 streak() const { return status_.streak; }
  QString reason() const { return status_.reason.value_or(QString()); }
  // Offered, not done today and nothing against it.
  bool canCheckIn() const;
  bool busy() const { return busy_; }
  bool shown() const { return shown_; }
  void setShown(bool shown);
  state::Container* container() const { return container_; }

  Q_INVOKABLE void checkIn();
  // Does nothing while busy or when check-in is not offered; never fails.
  QCoro::Task<void> checkInAction();
  // Waits for the SDK and loads the status; on any failure the status is the empty one.
  QCoro::Task<void> loadStatus();

 signals:
  void statusChanged();
  void busyChanged();
  void shownChanged();

 private:
  void setBusy(bool busy);

  QPointer<state::Container> container_;
  CheckInStatus status_;
  bool busy_ = false;
  bool shown_ = true;
};

}  // namespace vusk::panel_api
