/*
 * Keeps the three password fields for the view and passes copies of them to the panel layer's
 * change, which reports back through Run. The model and each change it starts share ownership of
 * Run, so a change can finish after the sheet has been destroyed. The destructor detaches the
 * model from Run, and later callbacks then do nothing. QML uses submit, which does not wait, while
 * changePassword can be awaited and lastOutcome read afterwards.
 */
#include "screens/account/sheets/password_sheet.h"

#include <QPointer>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"

namespace vusk::screens::account {

struct PasswordSheetModel::Run final : panel_api::PasswordChangePage {
  Run(state::Container& container, panel_api::PasswordReSignIn& reSignIn,
      panel_api::SavedCredentials& credentials, PasswordSheetModel* owner)
      : owner(owner),
        change(panel_api::PasswordChangeDeps{&container, &reSignIn, &credentials, this}) {}
  bool isShown() const override { return owner && shown; }
  void setBusy(bool busy) override {
    if (!owner || owner->busy_ == busy) return;
    owner->busy_ = busy;
    emit owner->busyChanged();
  }
  void close() override {
    if (owner) emit owner->closeRequested();
  }
  QPointer<PasswordSheetModel> owner;
  bool shown = true;
  // Declared last because its constructor is handed this Run as its page: owner and shown are
  // already set by then, and they are destroyed after it.
  panel_api::PasswordChange change;
};

PasswordSheetModel::PasswordSheetModel(state::Container& container,
                                       panel_api::PasswordReSignIn& reSignIn,
                                       panel_api::SavedCredentials& credentials, QObject* parent)
    : QObject(parent), run_(std::make_shared<Run>(container, reSignIn, credentials, this)) {}

PasswordSheetModel::~PasswordSheetModel() {
  // A running change may still hold Run. QPointer would clear itself only in the QObject
  // destructor, when this class's own members are already gone, so owner is cleared here.
  run_->shown = false;
  run_->owner = nullptr;
}

void PasswordSheetModel::setCurrent(const QString& text) {
  if (current_ == text) return;
  current_ = text;
  emit fieldsChanged();
}

void PasswordSheetModel::setNext(const QString& text) {
  if (next_ == text) return;
  next_ = text;
  emit fieldsChanged();
}

void PasswordSheetModel::setConfirmation(const QString& text) {
  if (confirmation_ == text) return;
  confirmation_ = text;
  emit fieldsChanged();
}

QVariantMap PasswordSheetModel::texts() const {
  return {{"title", userMessage("mineChangePassword", "Change Password")},
          {"current", userMessage("mineCurrentPassword", "Current Password")},
          {"next", userMessage("mineNewPassword", "New Password")},
          {"nextHint", userMessage("mineNewPasswordHint", "At least 8 characters")},
          {"confirmation", userMessage("mineConfirmNewPassword", "Confirm New Password")},
          {"button", userMessage("mineConfirmChange", "Confirm Change")}};
}

void PasswordSheetModel::setMounted(bool mounted) { run_->shown = mounted; }

const std::optional<panel_api::PasswordChangeOutcome>& PasswordSheetModel::lastOutcome() const {
  return run_->change.lastOutcome();
}

QCoro::Task<void> PasswordSheetModel::changePassword() {
  // The local reference keeps Run alive across the await even if the sheet is deleted meanwhile;
  // nothing after the await touches the model.
  std::shared_ptr<Run> run = run_;
  auto changing = run->change.changePassword({current_, next_, confirmation_});
  co_await std::move(changing);
}

void PasswordSheetModel::submit() {
  // busy_ is set through Run::setBusy, so a second press during a change is dropped.
  if (busy_) return;
  // The lambda captures nothing: its arguments are stored in the coroutine, whereas captures would
  // vanish with the temporary lambda at the first suspension.
  auto started = startTask<bool>(
      [](std::shared_ptr<Run> run, panel_api::PasswordChangeForm form) -> QCoro::Task<bool> {
        auto changing = run->change.changePassword(std::move(form));
        co_await std::move(changing);
        co_return true;
      }(run_, {current_, next_, confirmation_}));
  Q_UNUSED(started);
}

}  // namespace vusk::screens::account
