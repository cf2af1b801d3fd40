#pragma once

// The reminders page: the panel's e-mail reminders for plan expiry and for traffic, one switch
// each. A switch shows the current account's flag (on while no account is loaded) and follows
// it live: a load, a reload, a sign-out or another account's sign-in. A switch the user moves
// shows the chosen value at once and is busy while the panel is asked; when the panel refuses or
// cannot be reached it moves back and the user is told. The current user's copy follows a
// change the panel accepted.

#include <QString>
#include <optional>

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
  // `container` holds the panel SDK holder and the current user; both it and `page` must
  // outlive this. Every change of the current user refreshes the page.
  ReminderSettings(state::Container& container, ReminderPage& page);

  // The value chosen here while it stands, else the current user's flag, else on.
  ReminderSwitch reminderSwitch(Reminder reminder) const;

  // The switch shown at `on` and busy, the panel asked; refused or unreachable: the switch back
  // at its previous value and the error toast `setFailedRetry`.
  QCoro::Task<void> setReminder(Reminder reminder, bool on);

 private:
  // A row's own state: the value chosen here (none: the account's), and its save running. A
  // chosen value stands while its save runs and until the current user changes after it.
  struct Row {
    std::optional<bool> chosen;
    bool saving = false;
  };
  Row& row(Reminder reminder);
  const Row& row(Reminder reminder) const;
  void userChanged();

  state::Container& container_;
  ReminderPage& page_;
  Row expiry_;
  Row traffic_;
  bool writingUser_ = false;
  state::Subscription userWatch_;
};

}  // namespace vusk::panel_api
