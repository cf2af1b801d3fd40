#pragma once

// The e-mail reminders sheet's view-model: the two switches of the panel layer's reminder
// settings (each moves at once, is busy while saved and moves back when the save fails).

#include <QObject>
#include <QVariantMap>
#include <memory>

#include "foundation/state/state_container.h"
#include "panel_api/account/reminder_settings.h"

namespace vusk::screens::account {

class RemindersSheetModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool expiryOn READ expiryOn NOTIFY changed)
  Q_PROPERTY(bool expiryBusy READ expiryBusy NOTIFY changed)
  Q_PROPERTY(bool trafficOn READ trafficOn NOTIFY changed)
  Q_PROPERTY(bool trafficBusy READ trafficBusy NOTIFY changed)
  // title, expiry, expiryDesc, traffic, trafficDesc
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  explicit RemindersSheetModel(state::Container& container, QObject* parent = nullptr);
  ~RemindersSheetModel() override;

  bool expiryOn() const;
  bool expiryBusy() const;
  bool trafficOn() const;
  bool trafficBusy() const;
  QVariantMap texts() const;

  // The switches' handlers; nothing while that switch's save runs.
  Q_INVOKABLE void setExpiry(bool on);
  Q_INVOKABLE void setTraffic(bool on);
  QCoro::Task<void> setReminder(panel_api::Reminder reminder, bool on);

  void setMounted(bool mounted);

 signals:
  void changed();

 private:
  void start(panel_api::Reminder reminder, bool on);

  // The switches and the page they report to; a save that outlives the sheet keeps them.
  struct Run;
  std::shared_ptr<Run> run_;
};

}  // namespace vusk::screens::account
