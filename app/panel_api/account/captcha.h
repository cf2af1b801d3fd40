#pragma once

// The human-verification step of the account forms that make the panel send mail or create an
// account (registration, its e-mail code, the reset page's e-mail code). The panel's public
// configuration says whether a captcha is wanted and of which kind; the step then shows the
// captcha in a dialog that a captcha host provides (a web page in the app), waits for the page's
// first report, and hands the form either the extra request field with the token, an empty map
// (no captcha wanted, or the configuration could not be had), or nothing at all (stop: the
// reason was shown, or the user dismissed the dialog).
//
// The host's page, its script bridge and its look belong to the screens; here the host is an
// interface. Every wait runs on the injected clock.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/async_holder.h"
#include "foundation/state/state_container.h"
#include "models/enums.h"
#include "models/panel_commerce.h"
#include "models/record.h"

namespace vusk::board {
class BoardConfig;
}

namespace vusk::panel_api {

// What the panel asks the user to solve. The site key is trimmed; empty when the panel gave none.
struct CaptchaChallenge {
  CaptchaKind kind = CaptchaKind::recaptchaV2;
  QString siteKey;
  bool operator==(const CaptchaChallenge&) const = default;
};

// The end of one captcha dialog: a token, or the failure that ended it. A report with an empty
// token has neither a usable token nor a failure.
struct CaptchaResult {
  std::optional<QString> token;
  std::optional<CaptchaFailure> failure;
  bool solved() const { return token && !token->isEmpty(); }
  static CaptchaResult withToken(QString token) { return CaptchaResult{std::move(token), {}}; }
  static CaptchaResult failed(CaptchaFailure f) { return CaptchaResult{std::nullopt, f}; }
  bool operator==(const CaptchaResult&) const = default;
};

// Request field name to token.
using CaptchaFields = std::map<QString, QString>;

// What a form action gets from the step. `fields` none: do not submit. An empty map: submit
// without captcha. Otherwise the one field of the kind, merged into the request body.
struct CaptchaOutcome {
  std::optional<CaptchaFields> fields;
  // The panel's public configuration could not be had (the form then went without captcha).
  bool configUnavailable = false;
};

// The member name of the kind ("turnstile", "recaptchaV3", "recaptchaV2"): logs and reports.
QString captchaKindName(CaptchaKind kind);
// "turnstile_token", "recaptcha_v3_token", "recaptcha_data".
QString captchaFieldKey(CaptchaKind kind);
// The fields as a request body's extra members (an empty object for none).
Json captchaFieldsJson(const std::optional<CaptchaFields>& fields);
// The hint a later refusal gains when the configuration was not had; none otherwise.
std::optional<QString> captchaConfigHint(const CaptchaOutcome& outcome);
QString captchaConfigUnavailableHintText();

// The challenge of the panel's switches: none when both are off. With `isCaptcha` on, the type
// trimmed and lower-cased decides by exact match: "turnstile", "recaptcha-v3", anything else
// reCAPTCHA v2; with only `isRecaptcha` on, reCAPTCHA v2. Each kind takes its own key.
std::optional<CaptchaChallenge> resolveCaptchaKind(const QString& captchaType, bool isCaptcha,
                                                   bool isRecaptcha,
                                                   const std::optional<QString>& recaptchaSiteKey,
                                                   const std::optional<QString>& recaptchaV3SiteKey,
                                                   const std::optional<QString>& turnstileSiteKey);
std::optional<CaptchaChallenge> resolveCaptchaKind(const panel::ConfigModel& config);

// True for an address literal: dotted IPv4, anything with ":", or a bracketed host.
bool isIpLiteralHost(const QString& host);
// The first of the base address, the allowed panel addresses and the website link that, trimmed,
// is not empty and parses with a host name that is no address literal (returned trimmed); the
// base address unchanged when none qualifies.
QString chooseCaptchaOrigin(const QString& baseUrl, const QStringList& allowedPanels,
                            const QString& website);
// chooseCaptchaOrigin over the configuration's allowed panel addresses and website link; the base
// address unchanged when there is no configuration or anything fails.
QString pickCaptchaOrigin(const QString& baseUrl, const board::BoardConfig* config);
// The origin the host page is loaded with: always https, the host bracketed when it holds ":",
// the port only when given and neither 80 nor 443. Input unchanged when it has no host.
QString captchaPageOrigin(const QString& url);

// The panel's public configuration, or none when it cannot be had (SDK not ready, request
// failed). Computed again when the panel SDK moves.
extern const state::AsyncDef<std::optional<panel::ConfigModel>> guestConfigProvider;
// The configuration the holder holds now, without waiting; none while not loaded.
std::optional<panel::ConfigModel> loadedGuestConfig(state::Container& container);

// Whether the page that started an action is still shown.
class PageLiveness {
 public:
  virtual ~PageLiveness() = default;
  virtual bool isShown() const = 0;
};

// The dialog that hosts the captcha page, as the screens provide it.
class CaptchaHost {
 public:
  virtual ~CaptchaHost() = default;
  // Opens the dismissible dialog with the page built for `challenge`, loaded with the origin
  // `pageOrigin`, and completes when the dialog has closed (by closeCaptchaDialog or by the
  // user). The page's reports (token, rejection, unreachable service) go to `report`, which may
  // be called any number of times, also after the dialog closed.
  virtual QCoro::Task<void> showCaptchaDialog(CaptchaChallenge challenge, QString pageOrigin,
                                              std::function<void(CaptchaResult)> report) = 0;
  // Closes the dialog that is open, if any.
  virtual void closeCaptchaDialog() = 0;
};

// How long the page may take to report anything.
inline constexpr Millis kCaptchaReadinessLimit{60'000};
// How long the step waits for the panel's public configuration.
inline constexpr Millis kGuestConfigWait{8'000};

// One dialog run: missingSiteKey at once for an empty key; else the first report of the page,
// unreachable when none came within 60 s, cancelled when the user closed the dialog first. The
// dialog closes once.
QCoro::Task<CaptchaResult> runCaptchaDialog(CaptchaHost& host, Clock& clock, QString origin,
                                            CaptchaChallenge challenge);

// What the step works with. Every pointer is required except `board`; each must outlive the step.
struct CaptchaStep {
  Clock* clock = nullptr;
  // Holds the public-configuration holder and the panel SDK holder it reads.
  state::Container* container = nullptr;
  CaptchaHost* host = nullptr;
  const PageLiveness* page = nullptr;
  // The remote configuration of the origin choice; none: the process's instance, when there is one.
  const board::BoardConfig* board = nullptr;
};

// The whole step (toasts and reports for its failures included), with the process panel SDK's
// current base address. Never fails.
QCoro::Task<CaptchaOutcome> resolveCaptcha(CaptchaStep step);

}  // namespace vusk::panel_api
