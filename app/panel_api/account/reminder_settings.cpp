#include "panel_api/account/reminder_settings.h"

#include <optional>

#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "models/domain_entities.h"
#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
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
  userWatch_ = container_.holder(board::domainUserProvider)
                   .listen([this](const std::optional<DomainUser>&,
                                  const std::optional<DomainUser>&) { userChanged(); });
}

ReminderSwitch ReminderSettings::reminderSwitch(Reminder reminder) const {
  const Row& r = row(reminder);
  bool on = true;  // until the account is loaded both read as on, the panel's default
  if (r.chosen) {
    on = *r.chosen;
  } else if (const std::optional<DomainUser>& user = container_.read(board::domainUserProvider)) {
    on = reminder == Reminder::expiry ? user->remindExpire : user->remindTraffic;
  }
  return {on, r.saving};
}

ReminderSettings::Row& ReminderSettings::row(Reminder reminder) {
  return reminder == Reminder::expiry ? expiry_ : traffic_;
}

const ReminderSettings::Row& ReminderSettings::row(Reminder reminder) const {
  return reminder == Reminder::expiry ? expiry_ : traffic_;
}

void ReminderSettings::userChanged() {
  // A row whose save runs keeps what the user chose; the others show the account as it is now.
  for (Row* r : {&expiry_, &traffic_})
    if (!r->saving) r->chosen.reset();
  // The write of an accepted change is shown by the save's own end.
  if (!writingUser_ && page_.isShown()) page_.refresh();
}

QCoro::Task<void> ReminderSettings::setReminder(Reminder reminder, bool on) {
  row(reminder) = {on, true};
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

  if (!page_.isShown()) {
    // Nobody sees the row now: it shows the account again when it comes back.
    row(reminder) = {};
    co_return;
  }
  if (accepted) {
    auto& holder = container_.holder(board::domainUserProvider);
    if (std::optional<DomainUser> user = holder.get()) {
      (reminder == Reminder::expiry ? user->remindExpire : user->remindTraffic) = on;
      writingUser_ = true;
      holder.set(user);
      writingUser_ = false;
      // The account state's copy of the user changes with it.
      const std::shared_ptr<AccountNotifier> notifier = container_.read(accountProvider).notifier;
      if (notifier && notifier->state().user) {
        AccountStateChange change;
        change.user = std::move(user);
        notifier->publish(change);
      }
    }
  } else {
    row(reminder).chosen = !on;
    showErrorToast(kSetFailed.text());
  }
  row(reminder).saving = false;
  page_.refresh();
}

}  // namespace vusk::panel_api
