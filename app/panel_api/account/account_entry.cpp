#include "panel_api/account/account_entry.h"

#include <QRegularExpression>
#include <QUrl>
#include <QVariant>
#include <stdexcept>
#include <string>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/panel_http.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/login_errors.h"
#include "panel_api/account/sign_in.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("account_entry"));
  return l;
}

const Msg kRegisterFailed{"registerFailed", "Registration failed"};
const Msg kGateTitle{"captchaGateTitle", "Complete the verification on the website"};
const Msg kGateBody{"captchaGateBody",
                    "This service requires a web captcha that cannot be completed in the app.\n"
                    "Please register on the website in your browser, then come back to sign in."};
const Msg kGatePanelHint{"captchaGatePanelHint", "Panel message: {1}"};
const Msg kIKnow{"iKnow", "Got it"};
const Msg kOpenWebsite{"openWebsite", "Open website"};
const Msg kInviteRequiredTitle{"inviteCodeRequired", "Invite Code Required"};
const Msg kIUnderstand{"iUnderstand", "I Understand"};

QString inviteRequiredMessage() {
  return userMessage("inviteCodeRequiredMessage",
                     "Registration requires an invite code. Please contact a registered user to "
                     "get an invite code before registering.");
}

const board::BoardConfig* configOrInstance(const board::BoardConfig* config) {
  return config ? config : board::boardConfigInstance();
}

// The message of a failure in flight, for the account state: the panel client's own message,
// else the exception's text; `sdk` tells which it was.
QString failureMessage(std::exception_ptr error, bool* sdk) {
  *sdk = false;
  try {
    std::rethrow_exception(error);
  } catch (const board::SdkError& e) {
    *sdk = true;
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return exceptionText(error);
}

// A panel error's message in the interface language (itself when the tables do not know it);
// other failures get the network text of their text, else the text.
QString resetFailureText(std::exception_ptr error) {
  bool sdk = false;
  const QString message = failureMessage(error, &sdk);
  if (sdk) return redactForReport(localizePanelMessage(message).value_or(message));
  return redactForReport(networkErrorMessage(message).value_or(message));
}

QString registerFailureText(std::exception_ptr error) {
  bool sdk = false;
  const QString message = failureMessage(error, &sdk);
  if (auto localized = localizePanelMessage(message)) return redactForReport(*localized);
  return redactForReport(networkErrorMessage(message).value_or(message));
}

AccountStateChange loading(bool on) {
  AccountStateChange c;
  c.isLoading = on;
  if (on) c.errorMessage = ErrorField(std::nullopt);
  return c;
}

AccountStateChange failed(const QString& message) {
  AccountStateChange c;
  c.isLoading = false;
  c.errorMessage = ErrorField(message);
  return c;
}

void publishIfLive(const std::shared_ptr<AccountNotifier>& n, const AccountStateChange& change) {
  if (n->isLive()) n->publish(change);
}

}  // namespace

// ---- text rules ---------------------------------------------------------------------------------

QString composeRegisterEmail(const QString& typed, const QStringList& allowedSuffixes,
                             const std::optional<QString>& chosenSuffix) {
  const QString text = typed.trimmed();
  if (allowedSuffixes.isEmpty()) return text;
  const qsizetype at = text.indexOf(u'@');
  const QString prefix = (at < 0 ? text : text.left(at)).trimmed();
  const QString suffix = chosenSuffix && !chosenSuffix->trimmed().isEmpty()
                             ? chosenSuffix->trimmed()
                             : allowedSuffixes.first().trimmed();
  return prefix + u'@' + suffix;
}

std::optional<QString> extractMailLoginToken(const QString& pasted) {
  static const QRegularExpression parameter(QStringLiteral("[?&#]verify=([A-Za-z0-9_-]+)"));
  if (const auto m = parameter.match(pasted); m.hasMatch()) return m.captured(1);
  static const QRegularExpression bare(QStringLiteral("^[0-9a-f]{32}$"));
  const QString trimmed = pasted.trimmed();
  if (bare.match(trimmed).hasMatch()) return trimmed;
  return std::nullopt;
}

bool looksLikeCaptchaError(const QString& text) {
  if (text.contains(QStringLiteral("人机"))) return true;
  const QString lower = text.toLower();
  return lower.contains(QLatin1String("captcha")) || lower.contains(QLatin1String("turnstile")) ||
         lower.contains(QLatin1String("recaptcha"));
}

QString errorMessageOr(std::exception_ptr error, const QString& fallback) {
  if (!error) return fallback;
  try {
    std::rethrow_exception(error);
  } catch (const board::SdkError& e) {
    return friendlyErrorText(e.message());
  } catch (...) {
  }
  return fallback;
}

QString configuredWebsiteUrl(const board::BoardConfig* config) {
  const board::BoardConfig* c = configOrInstance(config);
  return c ? c->fields().website.trimmed() : QString();
}

QString presetInviteCode(const board::BoardConfig* config) {
  const board::BoardConfig* c = configOrInstance(config);
  return c ? c->fields().fixedInviteCode.trimmed() : QString();
}

bool hasFixedInviteCode(const board::BoardConfig* config) {
  return !presetInviteCode(config).isEmpty();
}

bool isUsableWebsiteLink(const QString& url) {
  const QUrl parsed(url.trimmed(), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return false;
  const QString scheme = parsed.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QStringList allowedEmailSuffixes(const std::optional<panel::ConfigModel>& config) {
  QStringList out;
  if (!config) return out;
  for (const std::string& s : config->emailWhitelistSuffix) {
    const QString suffix = QString::fromStdString(s).trimmed();
    if (!suffix.isEmpty()) out << suffix;
  }
  return out;
}

// ---- seams
// ------------------------------------------------------------------------------------------

QCoro::Task<void> SignInSwitchCleanup::handleAccountSwitchCleanup(QString email) {
  auto cleaning = signIn_.handleAccountSwitchCleanup(std::move(email));
  co_await std::move(cleaning);
}

void requireAccountEntryDeps(const AccountEntryDeps& deps, const char* page) {
  const char* missing = !deps.clock       ? "clock"
                        : !deps.container ? "container"
                        : !deps.provider  ? "provider"
                        : !deps.probe     ? "probe"
                                          : nullptr;
  if (missing) throw std::invalid_argument(std::string(page) + " built without " + missing);
}

// ---- account operations -------------------------------------------------------------------------

QCoro::Task<bool> resetPasswordRequest(state::Container& container,
                                       board::BoardSdkProvider& provider, QString email,
                                       QString newPassword, QString emailCode) {
  const std::shared_ptr<AccountNotifier> n = container.read(accountProvider).notifier;
  n->lastAuthError = nullptr;
  publishIfLive(n, loading(true));
  log().info(QStringLiteral("重置密码: ") + email);
  std::exception_ptr failure;
  bool reset = false;
  try {
    auto ready = provider.ensureSdkReady(board::SdkReadyLogTexts::commerce());
    co_await std::move(ready);
    PanelServices* services = co_await readPanelSdk(container);
    auto request = services->accountApi().resetPasswordByEmail(email, emailCode, newPassword);
    reset = co_await std::move(request);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    n->lastAuthError = failure;
    log().warn(QStringLiteral("重置密码出错: ") + exceptionText(failure));
    publishIfLive(n, failed(resetFailureText(failure)));
    co_return false;
  }
  if (!reset) {
    publishIfLive(n, failed(resetPasswordFailed()));
    co_return false;
  }
  log().info(QStringLiteral("密码重置成功"));
  publishIfLive(n, loading(false));
  co_return true;
}

QCoro::Task<bool> registerRequest(state::Container& container, board::BoardSdkProvider& provider,
                                  AccountSwitchCleanup& cleanup, RegisterRequest request) {
  const std::shared_ptr<AccountNotifier> n = container.read(accountProvider).notifier;
  n->lastAuthError = nullptr;
  publishIfLive(n, loading(true));
  log().info(QStringLiteral("开始注册: ") + request.email);
  std::exception_ptr failure;
  bool registered = false;
  try {
    auto ready = provider.ensureSdkReady(board::SdkReadyLogTexts::commerce());
    co_await std::move(ready);
    PanelServices* services = co_await readPanelSdk(container);
    std::optional<QString> invite = request.inviteCode;
    if (invite && invite->isEmpty()) invite.reset();
    auto sending = services->accountApi().registerReturnsToken(request.email, request.password,
                                                               invite, request.emailCode,
                                                               captchaFieldsJson(request.captcha));
    registered = co_await std::move(sending);
    if (registered) {
      log().info(QStringLiteral("注册成功"));
      auto cleaning = cleanup.handleAccountSwitchCleanup(request.email);
      co_await std::move(cleaning);
      auto saving = n->userStore().saveStoreString(QString::fromLatin1(accountkey::kUserEmail),
                                                   request.email);
      co_await std::move(saving);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    n->lastAuthError = failure;
    log().error(QStringLiteral("注册出错: ") + exceptionText(failure));
    publishIfLive(n, failed(registerFailureText(failure)));
    co_return false;
  }
  if (!registered) {
    publishIfLive(n, failed(kRegisterFailed.text()));
    co_return false;
  }
  publishIfLive(n, loading(false));
  co_return true;
}

QCoro::Task<bool> sendEmailCode(state::Container& container, QString email,
                                std::optional<CaptchaFields> captcha) {
  PanelServices* services = co_await readPanelSdk(container);
  auto sending = services->accountApi().sendEmailCode(std::move(email), captchaFieldsJson(captcha));
  const VerificationCodeResponse response = co_await std::move(sending);
  co_return response.success;
}

CaptchaStep captchaStepFor(const AccountEntryDeps& entry, CaptchaHost* host,
                           const PageLiveness* page) {
  CaptchaStep step;
  step.clock = entry.clock;
  step.container = entry.container;
  step.host = host;
  step.page = page;
  step.board = entry.board;
  return step;
}

QCoro::Task<CodeSendAttempt> sendCodeAfterCaptcha(const AccountEntryDeps& entry, CaptchaStep step,
                                                  QString email, std::shared_ptr<bool> alive) {
  CodeSendAttempt attempt;
  try {
    auto ready = entry.provider->ensureSdkReady(board::SdkReadyLogTexts::screen());
    co_await std::move(ready);
    if (!*alive) {
      attempt.abandoned = true;
      co_return attempt;
    }
    auto resolving = resolveCaptcha(step);
    attempt.outcome = co_await std::move(resolving);
    if (*alive && attempt.outcome->fields && step.page->isShown()) {
      auto sending = sendEmailCode(*entry.container, std::move(email), attempt.outcome->fields);
      attempt.sent = co_await std::move(sending);
    }
  } catch (...) {
    attempt.failure = std::current_exception();
  }
  attempt.abandoned = attempt.abandoned || !*alive;
  co_return attempt;
}

// ---- dialogs
// --------------------------------------------------------------------------------------

DialogContent captchaGateDialogContent(const QString& panelMessage, bool offerWebsite) {
  QString content = kGateBody.text();
  if (!panelMessage.trimmed().isEmpty())
    content += QStringLiteral("\n\n") + kGatePanelHint.text(panelMessage);
  QVariantList actions;
  actions.append(QVariantMap{{QStringLiteral("label"), kIKnow.text()},
                             {QStringLiteral("result"), QStringLiteral("ok")}});
  if (offerWebsite)
    actions.append(QVariantMap{{QStringLiteral("label"), kOpenWebsite.text()},
                               {QStringLiteral("result"), kOpenWebsiteResult}});
  return DialogContent{kCaptchaGateDialogKind,
                       QVariantMap{{QStringLiteral("title"), kGateTitle.text()},
                                   {QStringLiteral("content"), content},
                                   {QStringLiteral("actions"), actions}}};
}

QCoro::Task<void> showWebCaptchaGateDialog(GlobalNavigator& navigator, ExternalLinkOpener& links,
                                           QString website, QString panelMessage) {
  const bool offer = isUsableWebsiteLink(website);
  auto showing = showRootDialog(navigator, captchaGateDialogContent(panelMessage, offer), true);
  const std::optional<QVariant> result = co_await std::move(showing);
  if (offer && result && result->toString() == kOpenWebsiteResult) {
    if (!links.openExternalLink(website.trimmed()))
      log().warn(QStringLiteral("打开官网失败: ") + website.trimmed());
  }
}

QCoro::Task<void> showInviteCodeRequiredDialog(GlobalNavigator& navigator) {
  DialogContent dialog =
      confirmDialogContent(DialogText{inviteRequiredMessage(), false}, kInviteRequiredTitle.text(),
                           false, kIUnderstand.text());
  auto showing = showRootDialog(navigator, std::move(dialog), true);
  co_await std::move(showing);
}

}  // namespace vusk::panel_api
