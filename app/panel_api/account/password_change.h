#pragma once

// Changing the panel password from the user centre, and repairing the session the change may
// cost: panels may drop every session of the account when its password changes, so the change
// checks the session afterwards and, when the panel refused it, signs in again with the new
// password. While it runs, an auth-expired event of the panel does not end the session at once:
// it is kept back and acted on after the change, and only when the session could not be
// repaired. The remembered password is replaced only while remembering is on.

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "panel_api/account/account_notifier.h"

namespace vusk::panel_api {

class SavedCredentials;
class SignIn;

enum class PasswordChangeOutcome {
  sessionKept,      // the session survived the change
  sessionRestored,  // it was lost and the sign-in with the new password worked
  needRelogin,      // it was lost and the sign-in with the new password failed
};
QString toString(PasswordChangeOutcome outcome);

// The check of the session after the change: the outcome. A check refused as unauthorised
// (UnauthorizedError, or an ApiError of status 401 or 403) runs the re-sign-in: true gives
// sessionRestored, false or a failure needRelogin. Any other failure of the check keeps the
// session. Never fails.
QCoro::Task<PasswordChangeOutcome> checkSessionAfterPasswordChange(
    std::function<QCoro::Task<void>()> check, std::function<QCoro::Task<bool>()> reSignIn);

// Runs `operation` with the notifier's auth-expired handling held back. When the outermost such
// operation ends and an auth-expired event arrived meanwhile, the token expiry is handled then:
// only when the result fails `accept` (or the operation failed) and the account is still signed
// in. The operation's result or failure is passed on.
template <class T>
QCoro::Task<T> runWithExpiryDeferred(std::shared_ptr<AccountNotifier> notifier,
                                     std::function<bool(const T&)> accept,
                                     std::function<QCoro::Task<T>()> operation) {
  if (notifier->expiryDeferrals == 0) notifier->expiryDuringDeferral = false;
  ++notifier->expiryDeferrals;
  std::optional<T> result;
  std::exception_ptr failure;
  try {
    auto running = operation();
    result = co_await std::move(running);
  } catch (...) {
    failure = std::current_exception();
  }
  const bool outermost = notifier->expiryDeferrals-- == 1;
  if (outermost && notifier->expiryDuringDeferral) {
    notifier->expiryDuringDeferral = false;
    const bool accepted = !failure && accept(*result);
    if (!accepted && notifier->state().isAuthenticated) notifier->startTokenExpiryHandling();
  }
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*result);
}

// The sign-in with the new password; true when a new session token is stored. May fail.
class PasswordReSignIn {
 public:
  virtual ~PasswordReSignIn() = default;
  virtual QCoro::Task<bool> signInWithPassword(QString email, QString password) = 0;
};

// The re-sign-in through the sign-in's own panel login (it stores the token).
class SignInPasswordReSignIn final : public PasswordReSignIn {
 public:
  explicit SignInPasswordReSignIn(SignIn& signIn) : signIn_(signIn) {}
  QCoro::Task<bool> signInWithPassword(QString email, QString password) override;

 private:
  SignIn& signIn_;
};

// The change-password page as the change uses it.
class PasswordChangePage {
 public:
  virtual ~PasswordChangePage() = default;
  virtual bool isShown() const = 0;
  virtual void setBusy(bool busy) = 0;
  virtual void close() = 0;
};

struct PasswordChangeForm {
  QString oldPassword;
  QString newPassword;
  QString confirmation;
};

// Every pointer is required; each must outlive the change.
struct PasswordChangeDeps {
  // Holds the account notifier and the panel SDK holder.
  state::Container* container = nullptr;
  PasswordReSignIn* reSignIn = nullptr;
  SavedCredentials* credentials = nullptr;
  PasswordChangePage* page = nullptr;
};

class PasswordChange {
 public:
  // Throws std::invalid_argument naming the first required dependency that is missing.
  explicit PasswordChange(PasswordChangeDeps deps);

  // The page's save button: the fields checked (nothing is sent when they fail), the change at
  // the panel, the session repaired, the remembered password replaced, the outcome told.
  QCoro::Task<void> changePassword(PasswordChangeForm form);

  // The outcome of the last change the panel accepted; none before.
  const std::optional<PasswordChangeOutcome>& lastOutcome() const { return lastOutcome_; }

  static constexpr int kMinimumLength = 8;

 private:
  QCoro::Task<PasswordChangeOutcome> repairSession(QString email, QString newPassword);
  QCoro::Task<void> rememberNewPassword(QString accountEmail, QString newPassword);

  PasswordChangeDeps deps_;
  std::optional<PasswordChangeOutcome> lastOutcome_;
};

}  // namespace vusk::panel_api
