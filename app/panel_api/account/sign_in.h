#pragma once

// Signing a user in to the panel: the panel's auth token for an e-mail and a password (or the
// token of a mail link), stored through the SDK's token manager; then the user and the
// subscription, loaded at the same time with up to three attempts, published into the account
// state and the record holders and saved to the account store; then the user's subscription
// imported in the background and the subscription URL pool re-discovered. Around it: the
// clean-up left over from an expired session of another account, one switch of the panel line
// when the panel could not be reached, and the small rules the sign-in page uses.
//
// Outcomes: a refused second start and every failure before the token leave the session as it
// was (false); a user or subscription that cannot be loaded after the token signs in partly
// ("PARTIAL_LOGIN", true, token kept) unless the panel refused the new session (false, token
// cleared by the panel sign-out). Whatever the outcome, a top-level sign-in ends with
// `loginInFlight` cleared and its own mark of the app controller released; the background import
// holds a mark of its own until it ends.
//
// The password and the token never reach a log line or a diagnostic.

#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "panel_api/account/account_session_seams.h"
#include "panel_api/account/account_store.h"
#include "panel_api/account/login_hooks.h"

namespace vusk {
class ConnectGuard;
class LoggedOutBootstrap;
class PreferencesStore;
class SubscribeUrlPool;
class SubscriptionImporter;
class VpnSession;
namespace board {
class BoardSdkProvider;
class InitializationNotifier;
}  // namespace board
}  // namespace vusk

namespace vusk::panel_api {

class AccountNotifier;

// What the sign-in works with. Every pointer is required except `bootstrap`; each must outlive the
// sign-in. The container holds the account notifier, the panel SDK holder that `provider` is
// bound to, and the user and subscription holders; the token goes to the process's panel SDK,
// which `provider` builds.
struct SignInDeps {
  Clock* clock = nullptr;
  state::Container* container = nullptr;
  board::BoardSdkProvider* provider = nullptr;
  board::InitializationNotifier* initialization = nullptr;
  PreferencesStore* prefs = nullptr;
  SessionEnd* sessionEnd = nullptr;
  // The import that makes the user's subscription the current profile.
  SubscriptionImporter* importer = nullptr;
  SubscribeUrlPool* urlPool = nullptr;
  SupportChatPrewarm* supportChat = nullptr;
  PanelReadyNotice* panelReady = nullptr;
  // The connection session and the plan guard, for a re-login with the expired account.
  const VpnSession* session = nullptr;
  ConnectGuard* guard = nullptr;
  // The logged-out bootstrap of the app controller, which stays deferred while sign-ins run;
  // none (no controller yet): the marks are skipped.
  LoggedOutBootstrap* bootstrap = nullptr;
};

class SignIn final : public LoginFlowEntry {
 public:
  // Throws std::invalid_argument naming the first required dependency that is missing.
  explicit SignIn(SignInDeps deps);
  ~SignIn() override;
  SignIn(const SignIn&) = delete;
  SignIn& operator=(const SignIn&) = delete;

  // The whole sign-in; true when signed in, also partly. Pages start it through
  // runLoginInTraceZone / runMailLoginInTraceZone (login_diagnostics.h).
  QCoro::Task<bool> loginFlow(QString email, QString password,
                              std::optional<QString> mailToken) override;

  // The panel's auth value for the credentials, stored; false when the panel gave none.
  // Failures reach the caller unchanged.
  QCoro::Task<bool> sdkLoginWithPassword(QString email, QString password);
  // The same for the token of a mail link; false when the panel gave none or an empty one.
  QCoro::Task<bool> sdkLoginWithMailToken(QString token);
  // Requires the SDK to be initialised, then stores the token through its token manager.
  QCoro::Task<void> storeSessionToken(QString token);
  // The account store's "xboard_user_email".
  QCoro::Task<StoreResult<bool>> saveLastUserEmail(QString email);
  // Counts a sign-in in (true) or out (false) at the app controller's logged-out bootstrap;
  // nothing without one, and a failure is ignored.
  void markLoginInFlight(bool started);
  // After an expired session that kept its connection: the same account keeps everything (and
  // the plan guard restarts while connected); another account gets the clean-up the expiry
  // skipped. Never fails.
  QCoro::Task<void> handleAccountSwitchCleanup(QString email);
  // The background import of the new session's subscription; it releases the import's mark of
  // the app controller and, while the session that started it lasts, warms the URL pool up.
  // Never fails.
  QCoro::Task<void> importSubscriptionAfterLogin(QString subscribeUrl, std::uint64_t generation);
  // Re-discovers the subscription URL pool unless it is fresh. Never fails.
  QCoro::Task<void> warmUpUrlPoolAfterLogin();

  // The background import started by the last successful sign-in, none before the first.
  const StartedPtr<bool>& lastBackgroundImport() const { return lastImport_; }

 private:
  struct Attempt;
  QCoro::Task<bool> runSignIn(std::shared_ptr<AccountNotifier> notifier, Attempt attempt);
  QCoro::Task<bool> afterToken(std::shared_ptr<AccountNotifier> notifier, Attempt attempt);
  QCoro::Task<bool> failedBeforeToken(std::shared_ptr<AccountNotifier> notifier, Attempt attempt,
                                      std::exception_ptr error);
  // The one switch of the panel line of a sign-in; the repeat's result when it ran.
  QCoro::Task<std::optional<bool>> switchLineAndRepeat(std::shared_ptr<AccountNotifier> notifier,
                                                       Attempt attempt);
  std::shared_ptr<AccountNotifier> notifier() const;

  SignInDeps deps_;
  Clock& clock_;
  StartedPtr<bool> lastImport_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The forced re-initialisation of the panel connection (also the sign-in page's retry): the
// start-up back to idle, the SDK build dropped, the stored copy of the remote configuration
// removed, then the start-up run again with a fresh remote configuration.
QCoro::Task<void> forceRefreshInitialization(board::InitializationNotifier& initialization,
                                             board::BoardSdkProvider& provider,
                                             PreferencesStore& prefs);

// True for an authorisation failure: an UnauthorizedError, an ApiError with HTTP status 401 or
// 403, or an HTTP-client failure whose answer has status 401 or 403.
bool isAuthorizationFailure(std::exception_ptr error);

// The sign-in page's subtitle from the build setting: the first line (split at runs of CR and
// LF) of the Base64 UTF-8 text, trimmed (blank lines before it do not count); none when the
// setting is empty, does not decode or is blank.
std::optional<QString> signInSubtitleOverride();
std::optional<QString> signInSubtitleFrom(const QString& base64);

// Whether an error notice with this text probes connectivity: false for a text carrying an
// error-code note ("(错误码: 12)", "（code：3）", ...) and for the `loginFirst` text.
bool loginErrorNeedsProbe(const QString& text);

}  // namespace vusk::panel_api
