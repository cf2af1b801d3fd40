#pragma once

// What the account pages before sign-in share (registration, password reset, mail-link
// sign-in): the small text rules of their fields, the two account operations that publish their
// progress in the account state (registration and password reset), the dialogs they open, and
// the interfaces of what lies outside the account layer (the page itself, the clipboard, the
// outside browser, the clean-up after an expired session of another account).
//
// A registration or a reset never changes isAuthenticated: it leaves isLoading false and either
// no message (success) or the failure text in errorMessage, and the failure itself in
// lastAuthError. The typed password never reaches a log line.

#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "panel_api/account/captcha.h"
#include "panel_api/account/login_hooks.h"

namespace vusk::board {
class BoardConfig;
class BoardSdkProvider;
}  // namespace vusk::board

namespace vusk::panel_api {

class SignIn;

// ---- text rules ---------------------------------------------------------------------------------

// The registration e-mail: the typed text trimmed when the panel lists no allowed suffixes, else
// the trimmed prefix (the part before any "@"), "@" and the chosen suffix (the first when none or
// an empty one is chosen).
QString composeRegisterEmail(const QString& typed, const QStringList& allowedSuffixes,
                             const std::optional<QString>& chosenSuffix);
// The token of a pasted mail link: the value of a "verify=" parameter after "?", "&" or "#"
// (letters, digits, "_" and "-"), or the whole trimmed text when it is exactly 32 lower-case
// hexadecimal digits; none otherwise.
std::optional<QString> extractMailLoginToken(const QString& pasted);
// True when the text mentions human verification: "人机", or (any case) captcha, turnstile or
// recaptcha.
bool looksLikeCaptchaError(const QString& text);
// The cleaned message of a panel error, else the fallback (also for none).
QString errorMessageOr(std::exception_ptr error, const QString& fallback);

// The remote configuration's values the pages read; `config` none: the process's instance.
// Without a loaded configuration each is empty.
QString configuredWebsiteUrl(const board::BoardConfig* config = nullptr);
// The configuration's fixed invite code, trimmed.
QString presetInviteCode(const board::BoardConfig* config = nullptr);
bool hasFixedInviteCode(const board::BoardConfig* config = nullptr);
// Whether the website link can back the "Open website" button: an http or https link with a host.
bool isUsableWebsiteLink(const QString& url);

// The allowed e-mail suffixes of the panel's public configuration (empty without one).
QStringList allowedEmailSuffixes(const std::optional<panel::ConfigModel>& config);

// ---- what lies outside the account layer
// ----------------------------------------------------------

// After an expired session that kept its connection: the clean-up that the expiry skipped when
// another account now comes in. Never fails.
class AccountSwitchCleanup {
 public:
  virtual ~AccountSwitchCleanup() = default;
  virtual QCoro::Task<void> handleAccountSwitchCleanup(QString email) = 0;
};

// The sign-in's own clean-up, for the composition root.
class SignInSwitchCleanup final : public AccountSwitchCleanup {
 public:
  explicit SignInSwitchCleanup(SignIn& signIn) : signIn_(signIn) {}
  QCoro::Task<void> handleAccountSwitchCleanup(QString email) override;

 private:
  SignIn& signIn_;
};

// Opens a link in the outside browser or application; false when refused or failed.
class ExternalLinkOpener {
 public:
  virtual ~ExternalLinkOpener() = default;
  virtual bool openExternalLink(QString url) = 0;
};

// The system clipboard's text; none when it holds none. May fail.
class ClipboardText {
 public:
  virtual ~ClipboardText() = default;
  virtual std::optional<QString> clipboardText() = 0;
};

// An account page as its actions use it.
class AccountEntryPage : public PageLiveness {
 public:
  // Runs the page's own field validators (they show their messages); true when all pass.
  virtual bool validateForm() = 0;
  // The page builds itself again from its present state.
  virtual void rebuild() = 0;
  // Pops the page.
  virtual void closePage() = 0;
};

// What every page action works with. Every pointer is required except `board` and `navigator`;
// each must outlive the actions.
struct AccountEntryDeps {
  Clock* clock = nullptr;
  // Holds the account notifier, the panel SDK holder and the public-configuration holder.
  state::Container* container = nullptr;
  // The readiness wait of the panel SDK (the process's SDK).
  board::BoardSdkProvider* provider = nullptr;
  ConnectivityProbe* probe = nullptr;
  // None: the process's remote configuration, when there is one.
  board::BoardConfig* board = nullptr;
  // None: the app's root navigator.
  GlobalNavigator* navigator = nullptr;
};

// Throws std::invalid_argument naming the first required dependency that is missing.
void requireAccountEntryDeps(const AccountEntryDeps& deps, const char* page);

// ---- account operations -------------------------------------------------------------------------

// Resets the password with the mailed code (no captcha). True when the panel accepted; a refusal
// or failure publishes its text in errorMessage. Never fails.
QCoro::Task<bool> resetPasswordRequest(state::Container& container,
                                       board::BoardSdkProvider& provider, QString email,
                                       QString newPassword, QString emailCode);

struct RegisterRequest {
  QString email;
  QString password;
  std::optional<QString> inviteCode;  // none or empty: not sent
  QString emailCode;                  // empty: not sent
  CaptchaFields captcha;
};
// Creates the account. On success the clean-up after an expired session of another account runs
// and the e-mail is stored as the last user's; no token is stored (the user signs in afterwards).
// A refusal or failure publishes its text in errorMessage. Never fails.
QCoro::Task<bool> registerRequest(state::Container& container, board::BoardSdkProvider& provider,
                                  AccountSwitchCleanup& cleanup, RegisterRequest request);

// Asks the panel to mail a verification code, with the captcha fields in the body. True when
// the panel says it sent one; failures reach the caller.
QCoro::Task<bool> sendEmailCode(state::Container& container, QString email,
                                std::optional<CaptchaFields> captcha);

// The code request of the registration and reset pages: the SDK wait, the captcha step, then the
// request while the page is still shown. `abandoned` when the page's actions went away during a
// wait (nothing may be touched then); a failure of the wait or the request is kept, not thrown.
// The captcha step of a page over the page's dependencies.
CaptchaStep captchaStepFor(const AccountEntryDeps& entry, CaptchaHost* host,
                           const PageLiveness* page);

struct CodeSendAttempt {
  bool abandoned = false;
  std::exception_ptr failure;
  std::optional<CaptchaOutcome> outcome;
  bool sent = false;
};
QCoro::Task<CodeSendAttempt> sendCodeAfterCaptcha(const AccountEntryDeps& entry, CaptchaStep step,
                                                  QString email, std::shared_ptr<bool> alive);

// ---- dialogs
// --------------------------------------------------------------------------------------

// The web-captcha gate: kind "captchaGate" with "title", "content" and "actions" (a list of maps
// {"label", "result"}: "ok" first, then "openWebsite" when offered).
inline const QString kCaptchaGateDialogKind = QStringLiteral("captchaGate");
inline const QString kOpenWebsiteResult = QStringLiteral("openWebsite");
DialogContent captchaGateDialogContent(const QString& panelMessage, bool offerWebsite);
// Tells the user to register on the website; "Open website" (offered for a usable link) opens it.
QCoro::Task<void> showWebCaptchaGateDialog(GlobalNavigator& navigator, ExternalLinkOpener& links,
                                           QString website, QString panelMessage);
// The invite code is required: one button that closes it.
QCoro::Task<void> showInviteCodeRequiredDialog(GlobalNavigator& navigator);

}  // namespace vusk::panel_api
