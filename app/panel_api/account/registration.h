#pragma once

// What the registration page does, apart from how it looks: the invite code the remote
// configuration fixes, the register button (invite and e-mail-code checks, the captcha step, the
// account created, the credentials remembered so that the sign-in page shows the new account,
// the page closed a second later) and the send-code button. Refusals reach the user as the
// account error notice, or as the web-captcha gate when the panel refused over human
// verification.
//
// Once the page is no longer shown its actions tell nothing and change nothing on it; once the
// actions object is gone, an action still running stops at its next wait.

#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "panel_api/account/account_entry.h"
#include "panel_api/account/account_session_seams.h"
#include "panel_api/account/captcha.h"

namespace vusk::panel_api {

// The page's fields as typed.
struct RegistrationForm {
  // The whole address, or only its prefix when the panel restricts the suffixes.
  QString email;
  std::optional<QString> emailSuffix;
  QString password;
  QString inviteCode;
  QString emailCode;
  // Set while the register action runs.
  bool busy = false;
  // Set while a verification code is being sent; independent of `busy`, so that either button
  // stays usable while the other one's request runs.
  bool sendingCode = false;
};

// Every pointer is required; each must outlive the actions.
struct RegistrationPageDeps {
  AccountEntryDeps entry;
  AccountEntryPage* page = nullptr;
  CaptchaHost* captcha = nullptr;
  CredentialMemory* credentials = nullptr;
  AccountSwitchCleanup* cleanup = nullptr;
  ExternalLinkOpener* links = nullptr;
};

class RegistrationPageActions {
 public:
  static constexpr Millis kCloseAfterSuccess{1000};

  // Throws std::invalid_argument naming the first required dependency that is missing.
  explicit RegistrationPageActions(RegistrationPageDeps deps);
  // Stops listening to the remote configuration.
  ~RegistrationPageActions();
  RegistrationPageActions(const RegistrationPageActions&) = delete;
  RegistrationPageActions& operator=(const RegistrationPageActions&) = delete;

  RegistrationForm& form() { return form_; }
  const RegistrationForm& form() const { return form_; }

  // The page's start: the fixed invite code into the field, then every change of the remote
  // configuration syncs it again (and rebuilds the page when the field changed) while the page is
  // shown. Listening fails with the state error "BoardConfig not initialized. Call initialize()
  // first." while no remote configuration is loaded; the field is synced before that.
  void start();
  // Puts the configuration's fixed invite code into the field when there is one and the field
  // holds something else; true when the field changed.
  bool syncFixedInviteCode();

  // The register button.
  QCoro::Task<void> registerFlow();
  // The send-code button.
  QCoro::Task<void> sendCodeValidated();

  // The e-mail the page sends (composeRegisterEmail over the loaded public configuration).
  QString registerEmail();

 private:
  QCoro::Task<void> submit(std::optional<QString> inviteCode, bool emailVerify);
  void setBusy(bool busy);
  void setSendingCode(bool sending);
  void onConfigurationEvent();
  CaptchaStep captchaStep() const;
  GlobalNavigator& navigator() const;

  RegistrationPageDeps deps_;
  RegistrationForm form_;
  std::vector<QMetaObject::Connection> listeners_;
  // Cleared when the actions go; running actions look at it after each wait.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::panel_api
