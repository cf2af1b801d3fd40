/*
 * Shows the state of the two e-mail reminder switches and passes the user's toggles to the panel
 * layer's settings. The model stores no switch values itself: its getters read them from the
 * settings inside Run, and Run::refresh tells QML to read them again. Run is shared with each save
 * in progress, so a save can outlive the sheet, whose destructor detaches it from the callbacks.
 */
#include "screens/account/sheets/reminders_sheet.h"

#include <QPointer>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"

namespace vusk::screens::account {

using panel_api::Reminder;

struct RemindersSheetModel::Run final : panel_api::ReminderPage {
  Run(state::Container& container, RemindersSheetModel* owner)
      : owner(owner), settings(container, *this) {}
  bool isShown() const override { return owner && shown; }
  void refresh() override {
    // One signal serves all four switch properties, so a change to either switch makes QML read
    // both again.
    if (owner) emit owner->changed();
  }
  QPointer<RemindersSheetModel> owner;
  bool shown = true;
  panel_api::ReminderSettings settings;
};

RemindersSheetModel::RemindersSheetModel(state::Container& container, QObject* parent)
    : QObject(parent), run_(std::make_shared<Run>(container, this)) {}

RemindersSheetModel::~RemindersSheetModel() {
  // Detaching comes before the members are destroyed, so a save that still holds Run sees the page
  // as not shown and its refresh emits nothing.
  run_->shown = false;
  run_->owner = nullptr;
}

// Only changes what isShown answers; a save already running is not cancelled.
void RemindersSheetModel::setMounted(bool mounted) { run_->shown = mounted; }

bool RemindersSheetModel::expiryOn() const {
  return run_->settings.reminderSwitch(Reminder::expiry).on;
}
bool RemindersSheetModel::expiryBusy() const {
  return run_->settings.reminderSwitch(Reminder::expiry).busy;
}
bool RemindersSheetModel::trafficOn() const {
  return run_->settings.reminderSwitch(Reminder::traffic).on;
}
bool RemindersSheetModel::trafficBusy() const {
  return run_->settings.reminderSwitch(Reminder::traffic).busy;
}

QVariantMap RemindersSheetModel::texts() const {
  return {{"title", userMessage("emailReminderSection", "Email Reminders")},
          {"expiry", userMessage("expiryEmailReminder", "Expiry Email Reminder")},
          {"expiryDesc", userMessage("expiryEmailReminderDesc",
                                     "The panel emails you when your plan is about to expire")},
          {"traffic", userMessage("trafficEmailReminder", "Traffic Email Reminder")},
          {"trafficDesc", userMessage("trafficEmailReminderDesc",
                                      "The panel emails you when your traffic is almost used up")}};
}

void RemindersSheetModel::setExpiry(bool on) { start(Reminder::expiry, on); }
void RemindersSheetModel::setTraffic(bool on) { start(Reminder::traffic, on); }

QCoro::Task<void> RemindersSheetModel::setReminder(Reminder reminder, bool on) {
  // Holds Run, and with it the settings object doing the save, until the await ends, even if the
  // model is deleted first.
  std::shared_ptr<Run> run = run_;
  auto saving = run->settings.setReminder(reminder, on);
  co_await std::move(saving);
}

void RemindersSheetModel::start(Reminder reminder, bool on) {
  // The check is per reminder: while the expiry save runs, another expiry toggle is ignored but a
  // traffic toggle still starts.
  if (run_->settings.reminderSwitch(reminder).busy) return;
  // Run and both values go in as parameters so that the coroutine keeps its own copies; it never
  // refers to the model.
  auto started =
      startTask<bool>([](std::shared_ptr<Run> run, Reminder r, bool value) -> QCoro::Task<bool> {
        auto saving = run->settings.setReminder(r, value);
        co_await std::move(saving);
        co_return true;
      }(run_, reminder, on));
  Q_UNUSED(started);
}

}  // namespace vusk::screens::account
