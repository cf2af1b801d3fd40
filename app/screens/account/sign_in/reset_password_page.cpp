/*
 * Runs a password reset in two steps over one form owned by the account layer's actions. The
 * form's step decides the title, which rules validateForm() applies and which flow submit()
 * starts. A successful send is seen as the step having moved on after the flow ends, and resend()
 * is the way back to the first step. The setters write to the form and emit changed() only for a
 * new value.
 */
#include "screens/account/sign_in/reset_password_page.h"

#include <QPointer>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"

namespace vusk::screens::account {

namespace {

const Msg kResetTitle{"resetPassword", "Reset Password"};
const Msg kSetNewTitle{"setNewPassword", "Set New Password"};
const Msg kSentTo{"verificationCodeSentTo",
                  "Verification code has been sent to {1}, please check and enter the "
                  "verification code and new password"};

QVariantMap resetTexts() {
  static const Msg msgs[] = {
      {"enterEmailForResetLink", "Enter your email to get a password reset link"},
      {"emailAddress", "Email Address"},
      {"pleaseEnterEmail", "Please enter email address"},
      {"sendVerificationCode", "Send Verification Code"},
      {"verificationCode", "Verification Code"},
      {"pleaseEnterVerificationCode", "Please enter email verification code"},
      {"newPassword", "New Password"},
      {"pleaseEnterNewPassword", "Please enter new password"},
      {"confirmNewPassword", "Confirm New Password"},
      {"pleaseConfirmNewPassword", "Please re-enter new password"},
      {"resetPassword", "Reset Password"},
      {"resendVerificationCode", "Resend Verification Code"},
      {"rememberPassword", "Remember your password?"},
      {"backToLogin", "Back to Login"},
  };
  QVariantMap out;
  for (const Msg& m : msgs) out.insert(QString::fromLatin1(m.key), m.text());
  return out;
}

}  // namespace

ResetPasswordPageModel::ResetPasswordPageModel(panel_api::PasswordResetPageDeps deps,
                                               QObject* parent)
    : EntryFormPageModel(parent) {
  deps.page = this;
  // Created before the rules, as the confirmation rule reads newPassword() through the actions'
  // form.
  actions_ = std::make_unique<panel_api::PasswordResetPageActions>(std::move(deps));
  emailRule_ = new EntryFieldRule(resetEmailError, this);
  codeRule_ = new EntryFieldRule(resetCodeError, this);
  passwordRule_ = new EntryFieldRule(resetPasswordError, this);
  confirmRule_ = new EntryFieldRule(
      [this](const QString& text) { return resetConfirmError(text, newPassword()); }, this);
}

ResetPasswordPageModel::~ResetPasswordPageModel() { markGone(); }

QVariantMap ResetPasswordPageModel::texts() const { return resetTexts(); }

// Any step other than resetPassword is reported as "sendCode".
QString ResetPasswordPageModel::step() const {
  return form().step == ResetPasswordStep::resetPassword ? QStringLiteral("resetPassword")
                                                         : QStringLiteral("sendCode");
}

QString ResetPasswordPageModel::title() const {
  return form().step == ResetPasswordStep::resetPassword ? kSetNewTitle.text() : kResetTitle.text();
}

// The form's address replaces {1}. It cannot drift from the one used for sending, because
// setEmail() refuses edits in the second step.
QString ResetPasswordPageModel::sentToText() const { return kSentTo.text(form().email); }

void ResetPasswordPageModel::setEmail(const QString& text) {
  // The address is editable in the first step only, so the code and the new password are submitted
  // for the address shown in the second.
  if (form().email == text || form().step != ResetPasswordStep::sendCode) return;
  form().email = text;
  emit changed();
}

void ResetPasswordPageModel::setCode(const QString& text) {
  if (form().emailCode == text) return;
  form().emailCode = text;
  emit changed();
}

void ResetPasswordPageModel::setNewPassword(const QString& text) {
  if (form().newPassword == text) return;
  form().newPassword = text;
  emit changed();
}

void ResetPasswordPageModel::setConfirmPassword(const QString& text) {
  if (form().confirmPassword == text) return;
  form().confirmPassword = text;
  emit changed();
}

// Only the fields of the current step are judged: the address alone in the first, then the code
// and both passwords. All three of the latter must pass, and an earlier failure is kept by the
// trailing "&& ok".
bool ResetPasswordPageModel::validateForm() {
  setShowErrors(true);
  if (form().step == ResetPasswordStep::sendCode) return resetEmailError(email()).isEmpty();
  bool ok = resetCodeError(code()).isEmpty();
  ok = resetPasswordError(newPassword()).isEmpty() && ok;
  ok = resetConfirmError(confirmPassword(), newPassword()).isEmpty() && ok;
  return ok;
}

QCoro::Task<void> ResetPasswordPageModel::submitNow() {
  // Remembered up front because the flow may change the step while it runs, and the check after
  // the await needs the step it started from.
  const bool sendStep = form().step == ResetPasswordStep::sendCode;
  QCoro::Task<void> running = sendStep ? actions_->sendCodeFlow() : actions_->resetPasswordFlow();
  // The page can be destroyed while the flow is suspended. The pointer then reads null and the
  // coroutine ends without touching members.
  QPointer<ResetPasswordPageModel> self(this);
  co_await std::move(running);
  if (!self) co_return;
  // The next step starts with its fields unmarked.
  if (isShown() && sendStep && form().step == ResetPasswordStep::resetPassword)
    setShowErrors(false);
}

void ResetPasswordPageModel::submit() {
  if (busy()) return;
  startDetached(submitNow());
}

void ResetPasswordPageModel::resend() {
  // Leaving the second step during a running flow would clear the fields under it, so the request
  // is dropped.
  if (busy()) return;
  form().step = ResetPasswordStep::sendCode;
  form().emailCode.clear();
  form().newPassword.clear();
  form().confirmPassword.clear();
  // validateForm() may have turned error display on; without this the first step would open
  // already marked.
  setShowErrors(false);
}

void ResetPasswordPageModel::back() {
  if (form().step == ResetPasswordStep::resetPassword) {
    // resend() does nothing while busy, so the arrow then has no effect in the second step; the
    // page does not close instead.
    resend();
    return;
  }
  closePage();
}

}  // namespace vusk::screens::account
