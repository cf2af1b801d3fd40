/*
 * Runs the actions behind the sign-in form: the start, the field check, the login with its
 * outcome, and the trips to the pages opened from it. The coroutines share one form and one alive
 * flag, and after a wait they test their own copy of that flag before touching a member. start()
 * runs its steps once and sets off the filling of the form, which ends in a rebuild of the page.
 * submitSignIn() validates, copies the form, logs in, saves the credentials and then tells the
 * outcome, taking a failure's text from the account state in the container.
 */
#include "panel_api/account/sign_in_page_actions.h"

#include <stdexcept>
#include <string>

#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel/remote_config_manager.h"
#include "panel_api/account/account_action_error.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_store.h"
#include "panel_api/account/login_diagnostics.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("sign_in_page"));
  return l;
}

const Msg kEmailField{"xboardEmail", "Email"};
const Msg kPasswordField{"xboardPassword", "Password"};

AccountErrorOptions dialogOptions(std::optional<QString> detail) {
  AccountErrorOptions o;
  o.detail = std::move(detail);
  o.forceDialog = true;
  return o;
}

}  // namespace

QString SignInPageActions::emailFieldText() { return kEmailField.text(); }
QString SignInPageActions::passwordFieldText() { return kPasswordField.text(); }

// Only emptiness and the presence of "@" are tested: "user" gives the label, while "a@" passes.
QString SignInPageActions::emailErrorFor(const QString& text) {
  return text.isEmpty() || !text.contains(u'@') ? emailFieldText() : QString();
}

QString SignInPageActions::passwordErrorFor(const QString& text) {
  return text.isEmpty() ? passwordFieldText() : QString();
}

SignInPageActions::SignInPageActions(SignInPageDeps deps) : deps_(deps) {
  // The chain stops at the first null pointer, so with both clock and page missing the exception
  // names "clock".
  const char* missing = !deps_.clock         ? "clock"
                        : !deps_.container   ? "container"
                        : !deps_.login       ? "login"
                        : !deps_.credentials ? "credentials"
                        : !deps_.page        ? "page"
                        : !deps_.probe       ? "probe"
                                             : nullptr;
  if (missing) throw std::invalid_argument(std::string("sign-in page built without ") + missing);
  // These two pointers fall back to process-wide objects instead of failing the construction.
  if (!deps_.navigator) deps_.navigator = &GlobalNavigator::instance();
  if (!deps_.remoteConfigFailed) deps_.remoteConfigFailed = &board::remoteConfigFailedNotifier();
}

SignInPageActions::~SignInPageActions() {
  *alive_ = false;
  // The connection has no context object and its lambda holds the page pointer, so without this a
  // later change of the flag would still call into the page.
  QObject::disconnect(remoteConfigWatch_);
}

void SignInPageActions::start() {
  if (started_) return;
  started_ = true;
  userStore_ = deps_.container->read(userStoreProvider);
  SignInPageNavigation* page = deps_.page;
  remoteConfigWatch_ = QObject::connect(
      deps_.remoteConfigFailed, &board::RemoteConfigKeyMismatch::valueChanged, [page](bool) {
        if (page->isShown()) page->rebuild();
      });
  // Not awaited: the start-up below is scheduled even while the credentials still load. The
  // coroutine swallows a failed load itself.
  startDetached(loadRememberedCredentials());
  deps_.page->scheduleInitializationAfterFrame();
}

bool SignInPageActions::validateForm() {
  // Both fields are checked before the result is formed, so both errors can show at once. "a@b"
  // with an empty password clears the e-mail error, sets the password error and returns false.
  const QString emailError = emailErrorFor(form_.email);
  const QString passwordError = passwordErrorFor(form_.password);
  form_.emailError = emailError.isEmpty() ? std::nullopt : std::optional(emailError);
  form_.passwordError = passwordError.isEmpty() ? std::nullopt : std::optional(passwordError);
  return !form_.emailError && !form_.passwordError;
}

QCoro::Task<void> SignInPageActions::submitSignIn() {
  if (!validateForm()) {
    deps_.page->rebuild();
    co_return;
  }
  const std::shared_ptr<bool> alive = alive_;
  // Copied before the wait, so that what is saved is what was submitted, even if the form changes
  // during the login.
  const bool remember = form_.rememberPassword;
  const QString email = form_.email;
  const QString password = form_.password;
  // The credential memory is the app's: a sign-in that succeeds after its page went still
  // remembers what was typed.
  CredentialMemory* credentials = deps_.credentials;
  auto signingIn = runLoginInTraceZone(*deps_.login, email, password, *deps_.clock);
  const bool signedIn = co_await std::move(signingIn);
  if (signedIn) {
    try {
      // With the box off the e-mail is still handed over, but with an empty password.
      auto saving = credentials->saveCredentials(email, remember ? password : QString(), remember);
      co_await std::move(saving);
    } catch (const std::exception& e) {
      log().warn(QStringLiteral("保存登录凭据失败(忽略): ") + QString::fromUtf8(e.what()));
    }
    if (!*alive) co_return;
    deps_.page->finishCredentialInput();
  }
  if (!*alive) co_return;
  // Tested after the alive flag, because the page pointer is reached through this object.
  if (!deps_.page->isShown()) co_return;
  if (signedIn) {
    showSuccessToast(loginSuccessText());
    co_return;
  }
  const AccountHandle account = deps_.container->read(accountProvider);
  // No message: a second sign-in refused while one runs; nothing to tell.
  if (!account.state.errorMessage) co_return;
  auto showing = showAccountActionError(*deps_.probe, *account.state.errorMessage,
                                        account.notifier->lastAuthError,
                                        dialogOptions(account.state.errorDetail), *deps_.navigator);
  co_await std::move(showing);
}

QCoro::Task<void> SignInPageActions::openRegisterFromSignIn() {
  const std::shared_ptr<bool> alive = alive_;
  const bool box = form_.rememberPassword;
  auto pushing = deps_.page->pushRegistrationPage();
  co_await std::move(pushing);
  if (!*alive) co_return;
  auto loading = loadRememberedCredentials();
  co_await std::move(loading);
  if (!*alive) co_return;
  // "Remember Password" stays as the user left it on this page; a password is shown only with
  // the box on.
  if (form_.rememberPassword != box) {
    // Example: box off here, but a remembered password on file. The load switched the box on and
    // filled the password, so both are undone and the page is drawn again.
    form_.rememberPassword = box;
    if (!box) form_.password.clear();
    deps_.page->rebuild();
  }
  deps_.page->scheduleInitializationAfterFrame();
}

QCoro::Task<void> SignInPageActions::openResetFromSignIn() {
  const std::shared_ptr<bool> alive = alive_;
  auto pushing = deps_.page->pushPasswordResetPage();
  co_await std::move(pushing);
  if (!*alive) co_return;
  deps_.page->scheduleInitializationAfterFrame();
}

void SignInPageActions::openMailLoginEntry() {
  deps_.page->openMailLoginSheet(form_.email.trimmed());
}

QCoro::Task<void> SignInPageActions::loadRememberedCredentials() {
  const std::shared_ptr<bool> alive = alive_;
  RememberedCredentials remembered;
  try {
    auto loading = deps_.credentials->loadRememberedCredentials();
    remembered = co_await std::move(loading);
  } catch (...) {
    co_return;
  }
  // The alive flag must come first: the short circuit keeps deps_ from being read after
  // destruction.
  if (!*alive || !deps_.page->isShown()) co_return;
  // Empty remembered texts leave what was typed in place, while the box below takes the remembered
  // value in either case.
  if (!remembered.email.isEmpty()) form_.email = remembered.email;
  if (remembered.rememberPassword && !remembered.password.isEmpty())
    form_.password = remembered.password;
  form_.rememberPassword = remembered.rememberPassword;
  deps_.page->rebuild();
}

}  // namespace vusk::panel_api
