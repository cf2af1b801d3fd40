#include "panel_api/account/password_change.h"

#include <stdexcept>
#include <string>

#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel/panel_http.h"
#include "panel_api/account/credentials.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/account/sign_in.h"
#include "panel_api/client/panel_request.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("password_change"));
  return l;
}

const Msg kEmpty{"minePasswordEmpty", "Please fill in all password fields"};
const Msg kMismatch{"minePasswordMismatch", "Passwords do not match"};
const Msg kTooShort{"minePasswordTooShort", "New password must be at least 8 characters"};
const Msg kSuccess{"minePasswordChangeSuccess", "Password changed successfully"};
const Msg kRelogin{"minePasswordChangedRelogin",
                   "Password changed. Please sign in again with the new password."};
const Msg kFailed{"minePasswordChangeFailed", "Change failed"};

bool refusedAsUnauthorised(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const board::UnauthorizedError&) {
    return true;
  } catch (const board::ApiError& e) {
    return e.status == 401 || e.status == 403;
  } catch (...) {
  }
  return false;
}

}  // namespace

QString toString(PasswordChangeOutcome outcome) {
  switch (outcome) {
    case PasswordChangeOutcome::sessionKept:
      return QStringLiteral("sessionKept");
    case PasswordChangeOutcome::sessionRestored:
      return QStringLiteral("sessionRestored");
    case PasswordChangeOutcome::needRelogin:
      return QStringLiteral("needRelogin");
  }
  return QString();
}

QCoro::Task<PasswordChangeOutcome> checkSessionAfterPasswordChange(
    std::function<QCoro::Task<void>()> check, std::function<QCoro::Task<bool>()> reSignIn) {
  bool refused = false;
  try {
    auto checking = check();
    co_await std::move(checking);
    co_return PasswordChangeOutcome::sessionKept;
  } catch (...) {
    refused = refusedAsUnauthorised(std::current_exception());
    if (!refused)
      log().warn(QStringLiteral("改密后会话检查失败(非鉴权错误),按会话仍有效处理"),
                 LoggedError::current());
  }
  if (!refused) co_return PasswordChangeOutcome::sessionKept;
  log().info(QStringLiteral("改密后旧会话已失效,用新密码重新登录"));
  try {
    auto signingIn = reSignIn();
    const bool signedIn = co_await std::move(signingIn);
    co_return signedIn ? PasswordChangeOutcome::sessionRestored
                       : PasswordChangeOutcome::needRelogin;
  } catch (...) {
    log().warn(QStringLiteral("改密后重新登录失败"), LoggedError::current());
  }
  co_return PasswordChangeOutcome::needRelogin;
}

QCoro::Task<bool> SignInPasswordReSignIn::signInWithPassword(QString email, QString password) {
  auto signingIn = signIn_.sdkLoginWithPassword(std::move(email), std::move(password));
  co_return co_await std::move(signingIn);
}

PasswordChange::PasswordChange(PasswordChangeDeps deps) : deps_(deps) {
  const char* missing = !deps_.container     ? "container"
                        : !deps_.reSignIn    ? "reSignIn"
                        : !deps_.credentials ? "credentials"
                        : !deps_.page        ? "page"
                                             : nullptr;
  if (missing) throw std::invalid_argument(std::string("password change built without ") + missing);
}

QCoro::Task<void> PasswordChange::changePassword(PasswordChangeForm form) {
  if (form.oldPassword.isEmpty() || form.newPassword.isEmpty() || form.confirmation.isEmpty()) {
    showErrorToast(kEmpty.text());
    co_return;
  }
  if (form.newPassword != form.confirmation) {
    showErrorToast(kMismatch.text());
    co_return;
  }
  if (form.newPassword.size() < kMinimumLength) {
    showErrorToast(kTooShort.text());
    co_return;
  }

  deps_.page->setBusy(true);
  bool changed = false;
  std::optional<QString> refusal;
  std::exception_ptr failure;
  std::optional<PasswordChangeOutcome> outcome;
  try {
    auto reading = readPanelSdk(*deps_.container);
    PanelServices* services = co_await std::move(reading);
    board::BoardSdk& sdk = services->sdk();
    sdk.requireSdkInitialized();
    const Json body{{"old_password", form.oldPassword.toStdString()},
                    {"new_password", form.newPassword.toStdString()}};
    auto posting = postJson(*sdk.httpService(), services->clock(),
                            QStringLiteral("/user/changePassword"), body);
    const Json answer = co_await std::move(posting);
    const auto data = answer.find("data");
    changed = data != answer.end() && data->is_boolean() && data->get<bool>();
    if (!changed) {
      const auto message = answer.find("message");
      if (message != answer.end() && message->is_string() && !message->get<std::string>().empty())
        refusal = QString::fromStdString(message->get<std::string>());
    }
  } catch (...) {
    failure = std::current_exception();
  }

  if (changed) {
    const std::optional<QString>& stateEmail = deps_.container->read(accountProvider).state.email;
    const QString email = stateEmail.value_or(QString());
    auto repairing = repairSession(email, form.newPassword);
    outcome = co_await std::move(repairing);
    lastOutcome_ = outcome;
    log().info(QStringLiteral("密码已修改: ") + toString(*outcome));
    auto remembering = rememberNewPassword(email, form.newPassword);
    co_await std::move(remembering);
  }

  if (deps_.page->isShown()) {
    if (changed) {
      deps_.page->close();
      if (*outcome == PasswordChangeOutcome::needRelogin)
        showToast(kRelogin.text());
      else
        showSuccessToast(kSuccess.text());
    } else if (failure) {
      showErrorToast(kFailed.text() + QStringLiteral(": ") + friendlyErrorText(failure));
    } else {
      showErrorToast(refusal.value_or(kFailed.text()));
    }
  }
  deps_.page->setBusy(false);
}

QCoro::Task<PasswordChangeOutcome> PasswordChange::repairSession(QString email,
                                                                 QString newPassword) {
  state::Container* container = deps_.container;
  PasswordReSignIn* reSignIn = deps_.reSignIn;
  std::function<QCoro::Task<void>()> check = [container]() -> QCoro::Task<void> {
    auto reading = readPanelSdk(*container);
    PanelServices* services = co_await std::move(reading);
    board::BoardSdk& sdk = services->sdk();
    sdk.requireSdkInitialized();
    // The panel's refusal here is expected after a change; it must not sign the user out.
    auto getting = getJson(*sdk.httpService(), services->clock(), QStringLiteral("/user/info"),
                           Json{{board::extra::kSkipAuthError, true}});
    co_await std::move(getting);
  };
  std::function<QCoro::Task<bool>()> signIn = [reSignIn, email,
                                               newPassword]() -> QCoro::Task<bool> {
    if (email.isEmpty()) co_return false;
    auto signingIn = reSignIn->signInWithPassword(email, newPassword);
    co_return co_await std::move(signingIn);
  };
  std::function<QCoro::Task<PasswordChangeOutcome>()> operation =
      [check, signIn]() -> QCoro::Task<PasswordChangeOutcome> {
    return checkSessionAfterPasswordChange(check, signIn);
  };
  std::function<bool(const PasswordChangeOutcome&)> accept = [](const PasswordChangeOutcome& o) {
    return o != PasswordChangeOutcome::needRelogin;
  };
  const std::shared_ptr<AccountNotifier> notifier = deps_.container->read(accountProvider).notifier;
  auto running = runWithExpiryDeferred<PasswordChangeOutcome>(notifier, accept, operation);
  co_return co_await std::move(running);
}

QCoro::Task<void> PasswordChange::rememberNewPassword(QString accountEmail, QString newPassword) {
  try {
    auto loading = deps_.credentials->loadCredentials();
    const StoreResult<StoredCredentials> stored = co_await std::move(loading);
    if (!stored.isSuccess() || !stored.value().rememberPassword) co_return;
    const QString email = stored.value().email.value_or(accountEmail);
    auto saving = deps_.credentials->saveCredentials(email, newPassword, true);
    co_await std::move(saving);
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("改密后更新记住的密码失败(忽略): ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace vusk::panel_api
