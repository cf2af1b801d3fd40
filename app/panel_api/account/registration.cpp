#include "panel_api/account/registration.h"

#include <stdexcept>
#include <string>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel_api/account/account_action_error.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/account/login_errors.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("registration"));
  return l;
}

const Msg kEnterCode{"pleaseEnterVerificationCode", "Please enter email verification code"};
const Msg kRegisterSuccess{"xboardRegisterSuccess",
                           "Registration successful! Redirecting to login page..."};
const Msg kRegisterFailed{"xboardRegisterFailed", "Registration failed"};
const Msg kEnterEmail{"pleaseEnterEmailAddress", "Please enter email address"};
const Msg kEnterValidEmail{"pleaseEnterValidEmailAddress", "Please enter a valid email address"};
const Msg kCodeSent{"verificationCodeSentCheckEmail",
                    "Verification code sent, please check your email"};
const Msg kSendCodeFailed{"sendVerificationCodeFailed", "Failed to send verification code: {1}"};
const Msg kSendFailed{"sendFailed", "Send failed"};

QString withHint(QString text, const CaptchaOutcome& outcome) {
  if (auto hint = captchaConfigHint(outcome)) text += u'\n' + *hint;
  return text;
}

}  // namespace

RegistrationPageActions::RegistrationPageActions(RegistrationPageDeps deps)
    : deps_(std::move(deps)) {
  requireAccountEntryDeps(deps_.entry, "registration page");
  const char* missing = !deps_.page          ? "page"
                        : !deps_.captcha     ? "captcha"
                        : !deps_.credentials ? "credentials"
                        : !deps_.cleanup     ? "cleanup"
                        : !deps_.links       ? "links"
                                             : nullptr;
  if (missing)
    throw std::invalid_argument(std::string("registration page built without ") + missing);
}

RegistrationPageActions::~RegistrationPageActions() {
  *alive_ = false;
  for (const auto& c : listeners_) QObject::disconnect(c);
}

GlobalNavigator& RegistrationPageActions::navigator() const {
  return deps_.entry.navigator ? *deps_.entry.navigator : GlobalNavigator::instance();
}

CaptchaStep RegistrationPageActions::captchaStep() const {
  return captchaStepFor(deps_.entry, deps_.captcha, deps_.page);
}

void RegistrationPageActions::setBusy(bool busy) {
  form_.busy = busy;
  if (deps_.page->isShown()) deps_.page->rebuild();
}

void RegistrationPageActions::setSendingCode(bool sending) {
  form_.sendingCode = sending;
  if (deps_.page->isShown()) deps_.page->rebuild();
}

bool RegistrationPageActions::syncFixedInviteCode() {
  const QString fixed = presetInviteCode(deps_.entry.board);
  if (fixed.isEmpty() || form_.inviteCode == fixed) return false;
  form_.inviteCode = fixed;
  return true;
}

void RegistrationPageActions::start() {
  syncFixedInviteCode();
  if (!listeners_.empty()) return;
  board::BoardConfig* config = deps_.entry.board ? deps_.entry.board : &board::requireBoardConfig();
  listeners_.push_back(QObject::connect(config, &board::BoardConfig::remoteConfigChanges, config,
                                        [this](const board::Json&) { onConfigurationEvent(); }));
  listeners_.push_back(
      QObject::connect(config, &board::BoardConfig::configStream, config,
                       [this](const board::ParsedConfiguration&) { onConfigurationEvent(); }));
}

void RegistrationPageActions::onConfigurationEvent() {
  if (!deps_.page->isShown()) return;
  if (syncFixedInviteCode()) deps_.page->rebuild();
}

QString RegistrationPageActions::registerEmail() {
  const auto config = loadedGuestConfig(*deps_.entry.container);
  return composeRegisterEmail(form_.email, allowedEmailSuffixes(config), form_.emailSuffix);
}

QCoro::Task<void> RegistrationPageActions::registerFlow() {
  const std::shared_ptr<bool> alive = alive_;
  const auto config = loadedGuestConfig(*deps_.entry.container);
  const bool inviteForced = config && config->isInviteForce;
  const bool emailVerify = config && config->isEmailVerify;
  const QString preset = presetInviteCode(deps_.entry.board);
  const QString invite = !preset.isEmpty() ? preset : form_.inviteCode.trimmed();
  if (inviteForced && invite.isEmpty()) {
    auto showing = showInviteCodeRequiredDialog(navigator());
    co_await std::move(showing);
    co_return;
  }
  if (emailVerify && form_.emailCode.trimmed().isEmpty()) {
    showErrorToast(kEnterCode.text());
    co_return;
  }
  if (!deps_.page->validateForm()) co_return;

  setBusy(true);
  std::exception_ptr failure;
  try {
    auto submitting =
        submit(invite.isEmpty() ? std::nullopt : std::optional<QString>(invite), emailVerify);
    co_await std::move(submitting);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive || !deps_.page->isShown()) co_return;
  if (failure) {
    QString text = exceptionText(failure);
    if (text.startsWith(QLatin1String("Exception: "))) text = text.mid(11);
    showErrorToast(text);
  }
  setBusy(false);
}

QCoro::Task<void> RegistrationPageActions::submit(std::optional<QString> invite, bool emailVerify) {
  const std::shared_ptr<bool> alive = alive_;
  RegisterRequest request;
  request.email = registerEmail();
  request.password = form_.password;
  request.inviteCode = std::move(invite);
  request.emailCode =
      emailVerify && !form_.emailCode.trimmed().isEmpty() ? form_.emailCode : QString();
  const QString email = request.email;
  const QString password = request.password;

  auto resolving = resolveCaptcha(captchaStep());
  const CaptchaOutcome outcome = co_await std::move(resolving);
  if (!*alive || !outcome.fields || !deps_.page->isShown()) co_return;
  request.captcha = *outcome.fields;
  auto registering = registerRequest(*deps_.entry.container, *deps_.entry.provider, *deps_.cleanup,
                                     std::move(request));
  const bool registered = co_await std::move(registering);
  if (!*alive) co_return;

  if (registered) {
    // The account exists now: remember its e-mail even when the page has gone, so that the
    // sign-in page offers it. Its password is kept only when the user keeps "Remember Password"
    // on; registering never turns it on.
    try {
      auto reading = deps_.credentials->loadRememberedCredentials();
      const bool remember = (co_await std::move(reading)).rememberPassword;
      auto saving =
          deps_.credentials->saveCredentials(email, remember ? password : QString(), remember);
      co_await std::move(saving);
    } catch (const std::exception& e) {
      log().warn(QStringLiteral("保存注册凭据失败(忽略): ") + QString::fromUtf8(e.what()));
    }
    if (!*alive || !deps_.page->isShown()) co_return;
    showSuccessToast(kRegisterSuccess.text());
    co_await deps_.entry.clock->sleep(kCloseAfterSuccess);
    if (*alive && deps_.page->isShown()) deps_.page->closePage();
    co_return;
  }

  if (!deps_.page->isShown()) co_return;
  const AccountHandle account = deps_.entry.container->read(accountProvider);
  QString message = account.state.errorMessage.value_or(kRegisterFailed.text());
  const std::exception_ptr lastError = account.notifier->lastAuthError;
  if (looksLikeCaptchaError(message)) {
    auto gate = showWebCaptchaGateDialog(navigator(), *deps_.links,
                                         configuredWebsiteUrl(deps_.entry.board), message);
    co_await std::move(gate);
    co_return;
  }
  if (!isPanelNetworkError(lastError)) message = withHint(message, outcome);
  AccountErrorOptions options;
  options.title = kRegisterFailed.text();
  auto showing =
      showAccountActionError(*deps_.entry.probe, message, lastError, options, navigator());
  co_await std::move(showing);
}

QCoro::Task<void> RegistrationPageActions::sendCodeValidated() {
  const std::shared_ptr<bool> alive = alive_;
  const QString email = registerEmail();
  if (email.isEmpty() || email.startsWith(u'@')) {
    showErrorToast(kEnterEmail.text());
    co_return;
  }
  if (!email.contains(u'@')) {
    showErrorToast(kEnterValidEmail.text());
    co_return;
  }
  setSendingCode(true);
  auto attempting = sendCodeAfterCaptcha(deps_.entry, captchaStep(), email, alive);
  const CodeSendAttempt attempt = co_await std::move(attempting);
  if (attempt.abandoned) co_return;
  const std::exception_ptr failure = attempt.failure;
  const std::optional<CaptchaOutcome>& outcome = attempt.outcome;
  const bool sent = attempt.sent;
  if (!*alive || !deps_.page->isShown()) co_return;
  if (failure) {
    AccountErrorOptions options;
    options.title = kSendFailed.text();
    auto showing =
        showAccountActionError(*deps_.entry.probe, kSendCodeFailed.text(friendlyErrorText(failure)),
                               failure, options, navigator());
    co_await std::move(showing);
    if (!*alive) co_return;
  } else if (outcome && outcome->fields) {
    if (sent)
      showSuccessToast(kCodeSent.text());
    else
      showErrorToast(withHint(kSendCodeFailed.text(kSendFailed.text()), *outcome));
  }
  setSendingCode(false);
}

}  // namespace vusk::panel_api
