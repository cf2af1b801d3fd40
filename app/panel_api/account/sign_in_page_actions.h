#pragma once

// What the sign-in page does, apart from how it looks: the form and its check, the sign-in with
// the remembered credentials saved afterwards and its outcome told (a success toast, or the
// account error dialog with what the sign-in left in the account state), the registration and
// password-reset pages with what follows their closing, the mail-link entry, and the page's
// start. The page's view-model builds on it; the navigation, the toasts and the dialogs are
// interfaces, so every action runs without a screen.
//
// Results that arrive after the page was closed are dropped: no toast, no dialog, no change of
// the form.

#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "panel_api/account/account_session_seams.h"
#include "panel_api/account/login_hooks.h"

namespace vusk::board {
class RemoteConfigKeyMismatch;
}

namespace vusk::panel_api {

class BoardUserStore;

// The sign-in page and its navigation, as the actions use them.
class SignInPageNavigation {
 public:
  virtual ~SignInPageNavigation() = default;
  // The page is still shown.
  virtual bool isShown() const = 0;
  // Push the page as a full page; complete when it has closed.
  virtual QCoro::Task<void> pushRegistrationPage() = 0;
  virtual QCoro::Task<void> pushPasswordResetPage() = 0;
  // Opens the mail-link sign-in sheet over the page with the e-mail filled in.
  virtual void openMailLoginSheet(QString email) = 0;
  // Queues the panel connection's start-up after the next drawn frame.
  virtual void scheduleInitializationAfterFrame() = 0;
  // Ends the form's input context, so that the platform may offer to keep the credentials.
  virtual void finishCredentialInput() = 0;
  // The page builds itself again from the present state.
  virtual void rebuild() = 0;
};

// The form as typed.
struct SignInForm {
  QString email;
  QString password;
  bool rememberPassword = false;
  bool showPassword = false;
  // The field errors of the last check (the field's own label as its message).
  std::optional<QString> emailError;
  std::optional<QString> passwordError;
};

// Every pointer is required except `navigator`; each must outlive the actions.
struct SignInPageDeps {
  Clock* clock = nullptr;
  // Holds the account notifier (its state and last failure).
  state::Container* container = nullptr;
  LoginFlowEntry* login = nullptr;
  CredentialMemory* credentials = nullptr;
  SignInPageNavigation* page = nullptr;
  ConnectivityProbe* probe = nullptr;
  // The remote configuration's failure flag; none: the process's (remoteConfigFailedNotifier).
  board::RemoteConfigKeyMismatch* remoteConfigFailed = nullptr;
  // None: the app's root navigator.
  GlobalNavigator* navigator = nullptr;
};

class SignInPageActions {
 public:
  // Throws std::invalid_argument naming the first required dependency that is missing.
  explicit SignInPageActions(SignInPageDeps deps);
  // Stops watching the remote configuration's failure flag.
  ~SignInPageActions();
  SignInPageActions(const SignInPageActions&) = delete;
  SignInPageActions& operator=(const SignInPageActions&) = delete;

  SignInForm& form() { return form_; }
  const SignInForm& form() const { return form_; }

  // The page's start, its steps in order without waiting between them: keeps the account store
  // for the page's life, watches the remote configuration's failure flag (a change rebuilds the
  // page while it is shown, nothing after it closed), starts filling the form from the
  // remembered credentials and schedules the panel start-up after the next frame. A second
  // call does nothing.
  void start();
  // Checks the fields and sets their errors (`emailErrorFor`, `passwordErrorFor`). True when
  // both pass.
  bool validateForm();
  // The login control.
  QCoro::Task<void> submitSignIn();
  // The "Register" link: the registration page, then the remembered credentials again and the
  // start-up scheduled.
  QCoro::Task<void> openRegisterFromSignIn();
  // The "Forgot Password" link: the reset page, then the start-up scheduled.
  QCoro::Task<void> openResetFromSignIn();
  // The "Email login" link: the mail-link sheet with the typed e-mail, trimmed.
  void openMailLoginEntry();
  // Fills the form from what is remembered while the page is shown; every failure is ignored.
  QCoro::Task<void> loadRememberedCredentials();

  // The fields' labels, which are also their error texts.
  static QString emailFieldText();
  static QString passwordFieldText();
  // The error a field shows for what was typed (its label), or an empty text when it passes:
  // an e-mail must not be empty and must hold "@", a password must not be empty.
  static QString emailErrorFor(const QString& text);
  static QString passwordErrorFor(const QString& text);

 private:
  SignInPageDeps deps_;
  SignInForm form_;
  bool started_ = false;
  std::shared_ptr<BoardUserStore> userStore_;
  QMetaObject::Connection remoteConfigWatch_;
  // False once the actions are gone: a running action checks it after each wait, since the page
  // (and these actions with it) may be destroyed while a sign-in or a dialog is under way.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::panel_api
