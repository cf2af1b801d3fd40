#include "panel_api/account/password_reset.h"

#include <stdexcept>
#include <string>

#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel/board_sdk.h"
#include "panel_api/account/account_action_error.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/account/login_errors.h"

namespace vusk::panel_api {

namespace {

const Msg kResetFailed{"passwordResetFailed", "Password reset failed"};
const Msg kCodeSent{"verificationCodeSent",
                    "Verification code has been sent to your email, please check"};
const Msg kSendCodeFailed{"sendCodeFailed", "Failed to send verification code"};
const Msg kSendFailed{"sendFailed", "Send failed"};

}  // namespace

PasswordResetPageActions::PasswordResetPageActions(PasswordResetPageDeps deps)
    : deps_(std::move(deps)) {
  requireAccountEntryDeps(deps_.entry, "password reset page");
  const char* missing = !deps_.page ? "page" : !deps_.captcha ? "captcha" : nullptr;
  if (missing)
    throw std::invalid_argument(std::string("password reset page built without ") + missing);
}

GlobalNavigator& PasswordResetPageActions::navigator() const {
  return deps_.entry.navigator ? *deps_.entry.navigator : GlobalNavigator::instance();
}

void PasswordResetPageActions::setBusy(bool busy) {
  form_.busy = busy;
  if (deps_.page->isShown()) deps_.page->rebuild();
}

QCoro::Task<void> PasswordResetPageActions::resetPasswordFlow() {
  const std::shared_ptr<bool> alive = alive_;
  if (!deps_.page->validateForm()) co_return;
  if (form_.newPassword != form_.confirmPassword) {
    showErrorToast(passwordMismatch());
    co_return;
  }
  setBusy(true);
  std::exception_ptr failure;
  bool reset = false;
  try {
    auto resetting =
        resetPasswordRequest(*deps_.entry.container, *deps_.entry.provider, form_.email.trimmed(),
                             form_.newPassword, form_.emailCode.trimmed());
    reset = co_await std::move(resetting);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive || !deps_.page->isShown()) co_return;
  if (failure) {
    showErrorToast(kResetFailed.text() + QStringLiteral(": ") + friendlyErrorText(failure));
  } else if (reset) {
    showSuccessToast(passwordResetSuccessful());
    setBusy(false);
    deps_.page->closePage();
    co_return;
  } else {
    const AccountHandle account = deps_.entry.container->read(accountProvider);
    const QString message = kResetFailed.text() + QStringLiteral(": ") +
                            account.state.errorMessage.value_or(resetPasswordFailed());
    AccountErrorOptions options;
    options.title = kResetFailed.text();
    auto showing = showAccountActionError(*deps_.entry.probe, message,
                                          account.notifier->lastAuthError, options, navigator());
    co_await std::move(showing);
    if (!*alive) co_return;
  }
  setBusy(false);
}

QCoro::Task<void> PasswordResetPageActions::sendCodeFlow() {
  const std::shared_ptr<bool> alive = alive_;
  if (!deps_.page->validateForm()) co_return;
  setBusy(true);
  auto attempting =
      sendCodeAfterCaptcha(deps_.entry, captchaStepFor(deps_.entry, deps_.captcha, deps_.page),
                           form_.email.trimmed(), alive);
  const CodeSendAttempt attempt = co_await std::move(attempting);
  if (attempt.abandoned) co_return;
  const std::exception_ptr failure = attempt.failure;
  const std::optional<CaptchaOutcome>& outcome = attempt.outcome;
  const bool sent = attempt.sent;
  if (!*alive || !deps_.page->isShown()) co_return;
  if (failure) {
    AccountErrorOptions options;
    options.title = kSendCodeFailed.text();
    auto showing = showAccountActionError(
        *deps_.entry.probe,
        kSendCodeFailed.text() + QStringLiteral(": ") + friendlyErrorText(failure), failure,
        options, navigator());
    co_await std::move(showing);
    if (!*alive) co_return;
  } else if (outcome && outcome->fields) {
    if (sent) {
      form_.step = ResetPasswordStep::resetPassword;
      showSuccessToast(kCodeSent.text());
    } else {
      QString text = kSendCodeFailed.text() + QStringLiteral(": ") + kSendFailed.text();
      if (auto hint = captchaConfigHint(*outcome)) text += u'\n' + *hint;
      showErrorToast(text);
    }
  }
  setBusy(false);
}

}  // namespace vusk::panel_api
