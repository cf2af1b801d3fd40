#pragma once

// What the password reset page does, apart from how it looks: the send-code button (the captcha
// step, then the code mailed; the page moves on to its reset step) and the reset button (the new
// password with the mailed code; the page closes on success). Refusals reach the user as the
// account error notice.
//
// Once the page is no longer shown its actions tell nothing and change nothing on it; once the
// actions object is gone, an action still running stops at its next wait.

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "models/enums.h"
#include "panel_api/account/account_entry.h"
#include "panel_api/account/captcha.h"

namespace vusk::panel_api {

// The page's fields as typed, and where it stands.
struct PasswordResetForm {
  QString email;
  QString emailCode;
  QString newPassword;
  QString confirmPassword;
  // It stays at resetPassword once a code was sent.
  ResetPasswordStep step = ResetPasswordStep::sendCode;
  // Set while an action runs.
  bool busy = false;
};

// Every pointer is required; each must outlive the actions.
struct PasswordResetPageDeps {
  AccountEntryDeps entry;
  AccountEntryPage* page = nullptr;
  CaptchaHost* captcha = nullptr;
};

class PasswordResetPageActions {
 public:
  // Throws std::invalid_argument naming the first required dependency that is missing.
  explicit PasswordResetPageActions(PasswordResetPageDeps deps);
  ~PasswordResetPageActions() { *alive_ = false; }
  PasswordResetPageActions(const PasswordResetPageActions&) = delete;
  PasswordResetPageActions& operator=(const PasswordResetPageActions&) = delete;

  PasswordResetForm& form() { return form_; }
  const PasswordResetForm& form() const { return form_; }

  // The reset button.
  QCoro::Task<void> resetPasswordFlow();
  // The send-code button.
  QCoro::Task<void> sendCodeFlow();

 private:
  void setBusy(bool busy);
  GlobalNavigator& navigator() const;

  PasswordResetPageDeps deps_;
  PasswordResetForm form_;
  // Cleared when the actions go; running actions look at it after each wait.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::panel_api
