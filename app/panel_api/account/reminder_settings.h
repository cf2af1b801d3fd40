#pragma once

// The reminders page: the panel's e-mail reminders for plan expiry and for traffic, one switch
// each. A switch moves at once and is busy while the panel is asked; when the panel refuses or
// cannot be reached it moves back and the user is told. The current user's copy follows a
// change the panel accepted.

#include <QString>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"

namespace vusk::panel_api {

enum class Reminder { expiry, traffic };
// The panel's settings field of the reminder: "remind_expire" or "remind_traffic".
const char* reminderField(Reminder reminder);

// The reminders page as the actions use it.
class ReminderPage {
 public:
  virtual ~ReminderPage() = default;
  virtual bool isShown() const = 0;
  // The switches changed; the page shows them again.
  virtual void refresh() = 0;
};

struct ReminderSwitch {
  bool on = false;
  bool busy = false;
  bool operator==(const ReminderSwitch&) const = default;
};

class ReminderSettings {
 public:
  // The switches start from the current user's flags (on while there is none). `container`
  // holds the panel SDK holder and the current user; both it and `page` must outlive this.
  ReminderSettings(state::Container& container, ReminderPage& page);

  const ReminderSwitch& reminderSwitch(Reminder reminder) const;

  // The switch shown at `on` and busy, the panel asked; refused or unreachable: the switch back
  // at its previous value and the error toast `setFailedRetry`.
  QCoro::Task<void> setReminder(Reminder reminder, bool on);

 private:
  ReminderSwitch& slot(Reminder reminder);

  state::Container& container_;
  ReminderPage& page_;
  ReminderSwitch expiry_;
  ReminderSwitch traffic_;
};

}  // namespace vusk::panel_api
