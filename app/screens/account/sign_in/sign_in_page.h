#pragma once

// The sign-in page's view-model: the form over the sign-in actions, the login control's text
// and state while the panel configuration loads or a sign-in runs, the failure card (start-up
// failed, or the remote configuration unreadable) with its connectivity probe and Retry, the
// links to the mail-link sheet, the reset and registration pages, and the support control.
// Every text comes from the catalogue. The page never navigates after a sign-in: the shell
// follows the account state.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "models/enums.h"
#include "panel_api/account/login_hooks.h"
#include "panel_api/account/sign_in_page_actions.h"

namespace vusk::screens::account {

// The panel connection's start-up as the page shows it.
enum class SignInStartup { loading, ready, failed };

struct SignInPageFacts {
  SignInStartup startup = SignInStartup::loading;
  std::optional<QString> startupError;
  // Every source of the remote configuration failed in a way that shows it could not be read.
  bool remoteConfigUnreadable = false;
  // The panel configuration's mail-login switch (false while none is loaded).
  bool mailLoginEnabled = false;
  // A support chat is configured.
  bool supportAvailable = false;
  bool operator==(const SignInPageFacts&) const = default;
};

// What the page reads of the running services, with one change callback for all of them.
class SignInPageSources {
 public:
  virtual ~SignInPageSources() = default;
  virtual SignInPageFacts facts() = 0;
  virtual state::Subscription watch(std::function<void()> changed) = 0;
};

// Where the page's links lead; filled by the shell (and the registration, reset and mail-link
// pages' owners).
class SignInPageHost {
 public:
  virtual ~SignInPageHost() = default;
  // Full pages; complete when closed.
  virtual QCoro::Task<void> pushRegistrationPage() = 0;
  virtual QCoro::Task<void> pushPasswordResetPage() = 0;
  // The mail-link sheet over the page, with the typed e-mail.
  virtual void openMailLoginSheet(QString email) = 0;
  virtual void openCustomerService() = 0;
  // The panel connection's start-up, after the next drawn frame.
  virtual void scheduleInitializationAfterFrame() = 0;
  // Retry of the failure card: the forced re-initialisation of the panel connection.
  virtual QCoro::Task<void> retryInitialization() = 0;
};

// The failure card's text for a failed start-up: while the probe runs "Checking network…";
// without a verdict the start-up error (or "Please check network and retry"); with one, the
// hint for offline and hijacked, for a panel that answers now the start-up error as without a
// verdict, the error itself when it is not the stock connection failure and either reads as no
// network failure or as a TLS failure, else the hint. Sanitised.
QString startupFailureText(const std::optional<QString>& startupError, bool probePending,
                           std::optional<NetVerdict> verdict);

// The failure card's probe: started once per failure, reset when the start-up is no longer
// failed; the generation keeps a late verdict of an older probe out.
class FailureCardProbe {
 public:
  FailureCardProbe(panel_api::ConnectivityProbe& probe, std::function<void()> changed);
  ~FailureCardProbe();
  FailureCardProbe(const FailureCardProbe&) = delete;
  FailureCardProbe& operator=(const FailureCardProbe&) = delete;

  // Each build tells whether the start-up has failed.
  void update(bool startupFailed);
  bool pending() const { return pending_; }
  std::optional<NetVerdict> verdict() const { return verdict_; }
  int generation() const { return generation_; }

 private:
  QCoro::Task<void> run(int generation);

  panel_api::ConnectivityProbe& probe_;
  std::function<void()> changed_;
  bool started_ = false;
  bool pending_ = false;
  int generation_ = 0;
  std::optional<NetVerdict> verdict_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct SignInPageModelDeps {
  Clock* clock = nullptr;
  // Holds the account notifier.
  state::Container* container = nullptr;
  panel_api::LoginFlowEntry* login = nullptr;
  panel_api::CredentialMemory* credentials = nullptr;
  panel_api::ConnectivityProbe* probe = nullptr;
  SignInPageSources* sources = nullptr;
  SignInPageHost* host = nullptr;
  // None: the app's root navigator.
  GlobalNavigator* navigator = nullptr;
  // The display name the subtitle names, and the build's greeting that replaces title and
  // subtitle ("{app}" inside it becomes the display name); none: the catalogue's.
  QString displayName = QStringLiteral("Tolvi");
  std::optional<QString> greetingOverride;
};

class SignInPageModel : public QObject, private panel_api::SignInPageNavigation {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString emailText READ emailText CONSTANT)
  Q_PROPERTY(QString passwordText READ passwordText CONSTANT)
  Q_PROPERTY(QString rememberText READ rememberText CONSTANT)
  Q_PROPERTY(QString mailLoginText READ mailLoginText CONSTANT)
  Q_PROPERTY(QString forgotText READ forgotText CONSTANT)
  Q_PROPERTY(QString noAccountText READ noAccountText CONSTANT)
  Q_PROPERTY(QString registerText READ registerText CONSTANT)
  Q_PROPERTY(QString supportText READ supportText CONSTANT)
  Q_PROPERTY(QString retryText READ retryText CONSTANT)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
  Q_PROPERTY(bool rememberPassword READ rememberPassword WRITE setRememberPassword NOTIFY changed)
  Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY changed)
  Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
  Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
  Q_PROPERTY(bool configLoading READ configLoading NOTIFY changed)
  Q_PROPERTY(bool signingIn READ signingIn NOTIFY changed)
  Q_PROPERTY(bool loginEnabled READ loginEnabled NOTIFY changed)
  Q_PROPERTY(QString loginText READ loginText NOTIFY changed)
  Q_PROPERTY(bool mailLoginOffered READ mailLoginOffered NOTIFY changed)
  Q_PROPERTY(bool supportAvailable READ supportAvailable NOTIFY changed)
  Q_PROPERTY(bool failureShown READ failureShown NOTIFY changed)
  Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
  // "init-fail-text" or "config-unreadable-text"; empty without a card.
  Q_PROPERTY(QString failureKey READ failureKey NOTIFY changed)
  // The failure card's connectivity probe is running.
  Q_PROPERTY(bool probing READ probing NOTIFY changed)

 public:
  // Throws std::invalid_argument naming the first required dependency that is missing. Starts
  // the page: the remembered credentials into the form, the start-up after the first frame.
  explicit SignInPageModel(SignInPageModelDeps deps, QObject* parent = nullptr);
  ~SignInPageModel() override;

  QString title() const;
  QString subtitle() const;
  static QString emailText();
  static QString passwordText();
  static QString rememberText();
  static QString mailLoginText();
  static QString forgotText();
  static QString noAccountText();
  static QString registerText();
  static QString supportText();
  static QString retryText();

  QString email() const { return actions_->form().email; }
  void setEmail(const QString& v);
  QString password() const { return actions_->form().password; }
  void setPassword(const QString& v);
  bool rememberPassword() const { return actions_->form().rememberPassword; }
  void setRememberPassword(bool v);
  bool showPassword() const { return actions_->form().showPassword; }
  void setShowPassword(bool v);
  QString emailError() const { return actions_->form().emailError.value_or(QString()); }
  QString passwordError() const { return actions_->form().passwordError.value_or(QString()); }
  // What a field shows for the text typed into it (the fields' own validators).
  Q_INVOKABLE QString emailErrorFor(const QString& text) const {
    return panel_api::SignInPageActions::emailErrorFor(text);
  }
  Q_INVOKABLE QString passwordErrorFor(const QString& text) const {
    return panel_api::SignInPageActions::passwordErrorFor(text);
  }

  bool configLoading() const { return facts_.startup == SignInStartup::loading; }
  bool signingIn() const;
  bool loginEnabled() const { return !configLoading() && !signingIn(); }
  QString loginText() const;
  bool mailLoginOffered() const { return facts_.mailLoginEnabled; }
  bool supportAvailable() const { return facts_.supportAvailable; }
  bool failureShown() const;
  QString failureText() const;
  QString failureKey() const;
  const FailureCardProbe& probe() const { return cardProbe_; }
  bool probing() const { return cardProbe_.pending(); }

  // The login control; nothing while disabled.
  Q_INVOKABLE void submit();
  // The remember row: a tap toggles the flag.
  Q_INVOKABLE void toggleRemember() { setRememberPassword(!rememberPassword()); }
  Q_INVOKABLE void toggleShowPassword() { setShowPassword(!showPassword()); }
  Q_INVOKABLE void openMailLogin();
  Q_INVOKABLE void openForgotPassword();
  Q_INVOKABLE void openRegister();
  Q_INVOKABLE void openSupport();
  Q_INVOKABLE void retry();
  // The page left the screen: later results change nothing on it.
  Q_INVOKABLE void close();

  // The running sign-in (tests wait for it); none before the first.
  QCoro::Task<void> submitAndWait();

 signals:
  void changed();

 private:
  // SignInPageNavigation
  bool isShown() const override { return shown_; }
  QCoro::Task<void> pushRegistrationPage() override;
  QCoro::Task<void> pushPasswordResetPage() override;
  void openMailLoginSheet(QString email) override;
  void scheduleInitializationAfterFrame() override;
  void finishCredentialInput() override {}
  // Reads the sources again and shows the present state (nothing once the page closed).
  void rebuild() override;

  SignInPageModelDeps deps_;
  bool shown_ = true;
  SignInPageFacts facts_;
  FailureCardProbe cardProbe_;
  std::unique_ptr<panel_api::SignInPageActions> actions_;
  state::Subscription sourcesWatch_;
  state::Subscription accountWatch_;
};

}  // namespace vusk::screens::account
