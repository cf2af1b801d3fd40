#include "panel_api/account/reminder_settings.h"

#include <optional>

#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "models/domain_entities.h"
#include "panel/account_holders.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("reminder_settings"));
  return l;
}

const Msg kSetFailed{"setFailedRetry", "Setting failed, please check your network and retry"};

}  // namespace

const char* reminderField(Reminder reminder) {
  return reminder == Reminder::expiry ? "remind_expire" : "remind_traffic";
}

ReminderSettings::ReminderSettings(state::Container& container, ReminderPage& page)
    : container_(container), page_(page) {
  const std::optional<DomainUser>& user = container_.read(board::domainUserProvider);
  // Until the account is loaded both reminders read as on, the panel's default.
  expiry_.on = traffic_.on = true;
  if (user) {
    expiry_.on = user->remindExpire;
    traffic_.on = user->remindTraffic;
  }
}

const ReminderSwitch& ReminderSettings::reminderSwitch(Reminder reminder) const {
  return reminder == Reminder::expiry ? expiry_ : traffic_;
}

ReminderSwitch& ReminderSettings::slot(Reminder reminder) {
  return reminder == Reminder::expiry ? expiry_ : traffic_;
}

QCoro::Task<void> ReminderSettings::setReminder(Reminder reminder, bool on) {
  const bool previous = slot(reminder).on;
  slot(reminder) = {on, true};
  page_.refresh();

  bool accepted = false;
  try {
    auto reading = readPanelSdk(container_);
    PanelServices* services = co_await std::move(reading);
    auto updating =
        services->accountApi().updateUserSettings(Json{{reminderField(reminder), on ? 1 : 0}});
    accepted = co_await std::move(updating);
  } catch (...) {
    log().warn(QStringLiteral("提醒设置失败: ") + QString::fromLatin1(reminderField(reminder)),
               LoggedError::current());
  }

  if (!page_.isShown()) co_return;
  if (accepted) {
    auto& holder = container_.holder(board::domainUserProvider);
    if (std::optional<DomainUser> user = holder.get()) {
      (reminder == Reminder::expiry ? user->remindExpire : user->remindTraffic) = on;
      holder.set(std::move(user));
    }
  } else {
    slot(reminder).on = previous;
    showErrorToast(kSetFailed.text());
  }
  slot(reminder).busy = false;
  page_.refresh();
}

}  // namespace vusk::panel_api
