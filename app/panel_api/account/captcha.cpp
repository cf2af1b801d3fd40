/*
 * Gets the human-verification token that a panel may demand with a form. The guest configuration
 * is loaded first and decides whether a check is needed and of which kind; a page origin is then
 * chosen and the host shows the dialog. The page's report, the readiness timer and the user's
 * closing of the dialog compete to end a run, and a shared run object lets only the first of them
 * set the result. A configuration that cannot be had does not block the user: the form goes on
 * without a token, and the outcome is flagged so that a later error can carry a hint.
 */
#include "panel_api/account/captcha.h"

#include <QRegularExpression>
#include <QUrl>
#include <memory>

#include "foundation/error_text.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

namespace {

const Msg kNoPanel{"captchaNoPanel",
                   "Could not determine the panel address, please try again later"};
const Msg kMissingKey{"captchaMissingKey",
                      "The panel has human verification enabled but no site key configured. "
                      "Please contact support"};
const Msg kLoadFailed{"captchaLoadFailed",
                      "Failed to load the verification service. Check your network and try again"};
const Msg kUnreachable{"captchaUnreachable",
                       "The verification service is unreachable on this network (it is "
                       "unavailable in some regions).\nPlease register on the website in a "
                       "browser, or contact support"};
const Msg kRejected{"captchaRejected", "Verification failed, please try again"};
const Msg kConfigHint{"captchaConfigUnavailableHint",
                      "(Panel settings could not be fetched at the time; if the error concerns "
                      "human verification, retry later or contact support)"};

std::optional<QString> qtext(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  return QString::fromStdString(*s);
}

// An exception is logged and becomes none, so a failed load reaches resolveCaptcha as an empty
// configuration and not as an error. The handle is taken by value because the coroutine needs it
// after it has been suspended.
QCoro::Task<std::optional<panel::ConfigModel>> fetchGuestConfig(PanelSdkHandle sdk) {
  try {
    PanelServices* services = co_await sdk.read();
    auto fetching = services->configService().fetchGuestConfig();
    panel::ConfigModel config = co_await std::move(fetching);
    co_return config;
  } catch (...) {
    logWarn(QStringLiteral("[captcha] 面板配置加载失败"), LoggedError::current());
  }
  co_return std::nullopt;
}

// The state of one dialog run, shared with the page's report callback and the timer, which may
// both outlive the run.
struct DialogRun {
  // Neither the clock nor the host is owned. Once a result is set, finish() returns before it uses
  // either pointer, so a late report does not reach a host that may be gone.
  Clock* clock = nullptr;
  CaptchaHost* host = nullptr;
  QString kindName;
  std::optional<CaptchaResult> result;
  std::optional<Clock::TimerId> timer;
  bool dialogOpen = true;

  void cancelTimer() {
    // The id is taken out before the cancel call, so a second call has nothing left to cancel.
    if (auto id = std::exchange(timer, std::nullopt)) clock->cancel(*id);
  }
  void closeDialog() {
    // The flag is cleared before the host is called, so a call that comes back in here during the
    // closing does not close twice.
    if (std::exchange(dialogOpen, false)) host->closeCaptchaDialog();
  }
  // Every way a run ends goes through here, so the result is given once and the dialog closes
  // once; later reports find the result set and do nothing.
  void finish(CaptchaResult r) {
    if (result) return;
    cancelTimer();
    // The result must be stored before the dialog closes: closing may resume runCaptchaDialog at
    // once, and with no result there it would record the run as cancelled by the user.
    result = std::move(r);
    closeDialog();
  }
};

}  // namespace

QString captchaKindName(CaptchaKind kind) {
  return QString::fromLatin1(enumName(kind).data(), qsizetype(enumName(kind).size()));
}

// The kind decides the name under which the token is submitted. The v2 name stands after the
// switch, so every path returns a key.
QString captchaFieldKey(CaptchaKind kind) {
  switch (kind) {
    case CaptchaKind::turnstile:
      return QStringLiteral("turnstile_token");
    case CaptchaKind::recaptchaV3:
      return QStringLiteral("recaptcha_v3_token");
    case CaptchaKind::recaptchaV2:
      break;
  }
  return QStringLiteral("recaptcha_data");
}

Json captchaFieldsJson(const std::optional<CaptchaFields>& fields) {
  Json out = Json::object();
  // Without fields the result is an empty object, not a JSON null, so the caller can add to it or
  // merge it directly.
  if (fields)
    for (const auto& [key, value] : *fields) out[key.toStdString()] = value.toStdString();
  return out;
}

QString captchaConfigUnavailableHintText() { return kConfigHint.text(); }

std::optional<QString> captchaConfigHint(const CaptchaOutcome& outcome) {
  if (!outcome.configUnavailable) return std::nullopt;
  return kConfigHint.text();
}

// The older switch isRecaptcha counts only while isCaptcha is off, and the type is then ignored:
// isCaptcha false, isRecaptcha true and type "turnstile" give v2. A missing site key does not
// cancel the challenge; it becomes an empty key, which runCaptchaDialog reports as missingSiteKey.
std::optional<CaptchaChallenge> resolveCaptchaKind(const QString& captchaType, bool isCaptcha,
                                                   bool isRecaptcha,
                                                   const std::optional<QString>& recaptchaSiteKey,
                                                   const std::optional<QString>& recaptchaV3SiteKey,
                                                   const std::optional<QString>& turnstileSiteKey) {
  const auto key = [](const std::optional<QString>& k) { return k ? k->trimmed() : QString(); };
  if (!isCaptcha) {
    if (!isRecaptcha) return std::nullopt;
    return CaptchaChallenge{CaptchaKind::recaptchaV2, key(recaptchaSiteKey)};
  }
  const QString type = captchaType.trimmed().toLower();
  if (type == QLatin1String("turnstile"))
    return CaptchaChallenge{CaptchaKind::turnstile, key(turnstileSiteKey)};
  if (type == QLatin1String("recaptcha-v3"))
    return CaptchaChallenge{CaptchaKind::recaptchaV3, key(recaptchaV3SiteKey)};
  // Any other type, an empty one included, is treated as v2.
  return CaptchaChallenge{CaptchaKind::recaptchaV2, key(recaptchaSiteKey)};
}

std::optional<CaptchaChallenge> resolveCaptchaKind(const panel::ConfigModel& c) {
  return resolveCaptchaKind(QString::fromStdString(c.captchaType), c.isCaptcha, c.isRecaptcha,
                            qtext(c.recaptchaSiteKey), qtext(c.recaptchaV3SiteKey),
                            qtext(c.turnstileSiteKey));
}

// Looks only at the shape of the text: four groups of one to three digits match even when a group
// is above 255. Pass a bare host, because any colon counts as IPv6 and a name followed by a port
// would be taken for an address.
bool isIpLiteralHost(const QString& host) {
  if (host.isEmpty()) return false;
  static const QRegularExpression dotted(QStringLiteral(R"(^\d{1,3}(\.\d{1,3}){3}$)"));
  if (dotted.match(host).hasMatch()) return true;
  if (host.contains(u':')) return true;
  return host.startsWith(u'[') && host.endsWith(u']');
}

// Candidates are tried in order: base URL, allowed panels, website. The first one with a domain
// name wins. If the base URL uses an IP address and the only panel entry is blank, the website is
// returned. When none fits, the base URL comes back unchanged, even if it is empty or an IP
// address.
QString chooseCaptchaOrigin(const QString& baseUrl, const QStringList& allowedPanels,
                            const QString& website) {
  QStringList candidates{baseUrl};
  candidates << allowedPanels << website;
  for (const QString& candidate : candidates) {
    const QString trimmed = candidate.trimmed();
    if (trimmed.isEmpty()) continue;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) continue;
    // An entry written without a scheme parses as a path, so its host is empty and it is passed
    // over.
    const QString host = url.host();
    if (!host.isEmpty() && !isIpLiteralHost(host)) return trimmed;
  }
  return baseUrl;
}

// A null config means the process-wide one, and if that is missing too, only the base URL is
// considered. An exception while the settings are read also falls back to the base URL.
QString pickCaptchaOrigin(const QString& baseUrl, const board::BoardConfig* config) {
  try {
    const board::BoardConfig* c = config ? config : board::boardConfigInstance();
    if (!c) return chooseCaptchaOrigin(baseUrl, {}, QString());
    return chooseCaptchaOrigin(baseUrl, board::allowedPanelDomains(*c), c->fields().website);
  } catch (...) {
    return baseUrl;
  }
}

// Reduces a URL to scheme, host and port, dropping path and query. The scheme becomes https
// whatever it was: http with port 8080 gives https with port 8080, while 80 and 443 are left out.
// A text that does not parse to a host is returned as given.
QString captchaPageOrigin(const QString& url) {
  const QString trimmed = url.trimmed();
  const QUrl parsed(trimmed, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return url;
  QString host = parsed.host();
  // QUrl::host() gives an IPv6 address without brackets; they are put back so that its colons
  // cannot be confused with the one before the port.
  if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';
  const int port = parsed.port();
  if (port < 0 || port == 80 || port == 443) return QStringLiteral("https://") + host;
  return QStringLiteral("https://") + host + u':' + QString::number(port);
}

const state::AsyncDef<std::optional<panel::ConfigModel>> guestConfigProvider{
    QStringLiteral("guestConfigProvider"),
    [](state::Ref& ref) -> state::AsyncJob<std::optional<panel::ConfigModel>> {
      // The SDK handle is fetched while the holder is being built and copied into the job, so the
      // job does not use ref after this function has returned.
      PanelSdkHandle sdk = ref.watch(boardSdkProvider);
      return [sdk]() { return fetchGuestConfig(sdk); };
    }};

// Gives only what is already loaded and does not wait. A load still running, a failed one and a
// configuration that came back empty all read as none, so the caller cannot tell them apart.
std::optional<panel::ConfigModel> loadedGuestConfig(state::Container& container) {
  auto& holder = guestConfigProvider.in(container);
  if (!holder.hasValue()) return std::nullopt;
  const auto& value = holder.get();
  if (value.phase != state::AsyncPhase::data || !value.data) return std::nullopt;
  return *value.data;
}

// Shows one dialog and waits until it has closed; each path ends with a token, a failure or the
// page's own report. The host and the clock are held by reference across the wait and must outlive
// the run.
QCoro::Task<CaptchaResult> runCaptchaDialog(CaptchaHost& host, Clock& clock, QString origin,
                                            CaptchaChallenge challenge) {
  const QString kind = captchaKindName(challenge.kind);
  if (challenge.siteKey.trimmed().isEmpty()) {
    logInfo(QStringLiteral("[captcha] 面板开了 ") + kind + QStringLiteral(" 但未下发 site key"));
    co_return CaptchaResult::failed(CaptchaFailure::missingSiteKey);
  }
  auto run = std::make_shared<DialogRun>();
  run->clock = &clock;
  run->host = &host;
  run->kindName = kind;
  // The timer starts before the dialog is asked for, so a dialog that is slow to open uses up the
  // same limit.
  run->timer = clock.schedule(kCaptchaReadinessLimit, [run] {
    // The callback may be destroyed while it is still running, and its captured pointer with it;
    // the local copy keeps the run alive until the end.
    const std::shared_ptr<DialogRun> keep = run;
    // This timer has already fired, so its id is dropped and finish() does not try to cancel it.
    keep->timer.reset();
    if (keep->result) return;
    logInfo(QStringLiteral("[captcha] ") + keep->kindName + QStringLiteral(" 控件 ") +
            QString::number(kCaptchaReadinessLimit.count() / 1000) +
            QStringLiteral("s 未就绪,判定不可达"));
    keep->finish(CaptchaResult::failed(CaptchaFailure::unreachable));
  });
  std::function<void(CaptchaResult)> report = [run](CaptchaResult r) {
    const std::shared_ptr<DialogRun> keep = run;
    keep->finish(std::move(r));
  };
  try {
    auto showing = host.showCaptchaDialog(challenge, captchaPageOrigin(origin), std::move(report));
    co_await std::move(showing);
  } catch (...) {
    // The dialog could not be shown at all: the service counts as unreachable.
    logWarn(QStringLiteral("[captcha] 验证对话框打开失败"), LoggedError::current());
    // Cleared before finish(), so the host is not asked to close a dialog that did not open. If a
    // report came in before the exception, that result stands.
    run->dialogOpen = false;
    run->finish(CaptchaResult::failed(CaptchaFailure::unreachable));
  }
  // The host's task has ended, so the dialog is gone and nothing may ask for it to be closed
  // again.
  run->dialogOpen = false;
  if (!run->result) {
    // Closed by the user before any report.
    run->cancelTimer();
    run->result = CaptchaResult::failed(CaptchaFailure::cancelled);
  }
  co_return *run->result;
}

// Gives empty fields when the form can be sent without a token, one field when the check was
// solved, and a default outcome when no token was obtained. The user is told about failures here
// by toast, so the caller need not show them again. The pointers in the step are used after waits
// and must stay valid until the end; step.board may be null.
QCoro::Task<CaptchaOutcome> resolveCaptcha(CaptchaStep step) {
  Clock& clock = *step.clock;
  using Config = std::optional<panel::ConfigModel>;
  auto reading = startTask<Config>(readAsync(*step.container, guestConfigProvider));
  const bool arrived = co_await waitWithin<Config>(reading, clock, kGuestConfigWait);
  // The order matters: the task's error is looked at only after it has arrived, and a timeout is
  // given its own reason text.
  if (!arrived || reading->error) {
    const QString reason = arrived ? exceptionText(reading->error)
                                   : QStringLiteral("timeout after ") +
                                         QString::number(kGuestConfigWait.count()) +
                                         QStringLiteral("ms");
    appLog(QStringLiteral("[captcha] 面板配置不可用(") + reason +
           QStringLiteral("),跳过人机验证直接提交"));
    co_return CaptchaOutcome{CaptchaFields{}, true};
  }
  // There are two levels of none here: the task without a value, and a value without a
  // configuration, which is what fetchGuestConfig gives after a failed load.
  if (!reading->value || !*reading->value) {
    appLog(QStringLiteral("[captcha] 面板配置为空,跳过人机验证直接提交"));
    co_return CaptchaOutcome{CaptchaFields{}, true};
  }
  const std::optional<CaptchaChallenge> challenge = resolveCaptchaKind(**reading->value);
  // The panel asks for no check. The flag is false because the settings were read, so
  // captchaConfigHint adds nothing to a later error.
  if (!challenge) co_return CaptchaOutcome{CaptchaFields{}, false};

  const QString baseUrl = board::boardSdk().currentPanelBaseUrl().value_or(QString());
  const QString origin = pickCaptchaOrigin(baseUrl, step.board);
  if (origin.trimmed().isEmpty()) {
    showErrorToast(kNoPanel.text());
    co_return CaptchaOutcome{};
  }
  const QUrl originUrl(origin.trimmed());
  // Only the host goes to the log; the full text is used when no host can be parsed from it.
  const QString shownHost = originUrl.host().isEmpty() ? origin : originUrl.host();
  logInfo(QStringLiteral("[captcha] 验证码来源域名: ") + shownHost);
  // The user may have left the page while the configuration was loading, so this is checked right
  // before the dialog would open over another screen.
  if (!step.page->isShown()) co_return CaptchaOutcome{};

  auto dialog = runCaptchaDialog(*step.host, clock, origin, *challenge);
  const CaptchaResult result = co_await std::move(dialog);
  if (result.solved())
    co_return CaptchaOutcome{CaptchaFields{{captchaFieldKey(challenge->kind), *result.token}},
                             false};
  if (!result.failure) co_return CaptchaOutcome{};  // a report without a token: nothing to tell

  const QString kind = captchaKindName(challenge->kind);
  switch (*result.failure) {
    case CaptchaFailure::missingSiteKey:
      showErrorToast(kMissingKey.text());
      reportIssue(QStringLiteral("captcha_missing_site_key"), kind);
      break;
    case CaptchaFailure::unreachable:
      // Turnstile gets the advice to check the network and retry; the reCAPTCHA kinds get the text
      // about regions where the service is unavailable, which points to the website instead.
      showErrorToast(challenge->kind == CaptchaKind::turnstile ? kLoadFailed.text()
                                                               : kUnreachable.text());
      reportIssue(QStringLiteral("captcha_unreachable"), kind);
      break;
    case CaptchaFailure::rejected:
      showErrorToast(kRejected.text());
      reportIssue(QStringLiteral("captcha_rejected"), kind);
      break;
    // The user closed the dialog on purpose, so there is neither a toast nor an issue report.
    case CaptchaFailure::cancelled:
      break;
  }
  co_return CaptchaOutcome{};
}

}  // namespace vusk::panel_api
