#pragma once

// The page the captcha dialog shows: a small generated HTML document that loads the captcha
// provider's browser script, renders the widget and reports its one outcome through the script
// bridge the web view injects ("captcha" handler). Also the helpers that read what the page and
// its web view say back: the bridge's report, console lines, load failures.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "panel_api/account/captcha.h"

namespace vusk::screens::account {

// Where the captcha providers' browser scripts come from, and extra certificate authorities the
// dialog's web view trusts for them (none in a shipped build; the testbed's stand-in scripts
// are served under a throw-away CA).
struct CaptchaScriptHosts {
  QString recaptcha;  // scheme://host[:port] of "/recaptcha/api.js"
  QString turnstile;  // scheme://host[:port] of "/turnstile/v0/api.js"
  QStringList extraRootsPem;
  bool operator==(const CaptchaScriptHosts&) const = default;
};

// The built-in hosts (reCAPTCHA's alternative domain, reachable where the main one is not, and
// Cloudflare's challenge host), each replaced by VUSK_RECAPTCHA_SCRIPT_HOST /
// VUSK_TURNSTILE_SCRIPT_HOST when set.
CaptchaScriptHosts defaultCaptchaScriptHosts();
// The process's setting: the defaults, read once.
const CaptchaScriptHosts& captchaScriptHosts();

// Keeps only A-Z, a-z, 0-9, "_" and "-".
QString sanitizeSiteKey(const QString& key);
// A single-quoted script string: backslash, quotes and "<" escaped, line breaks removed.
QString jsStringLiteral(const QString& text);
// The provider script of the kind on its host (v3 with "?render=" and the sanitised key).
QString captchaScriptUrl(const panel_api::CaptchaChallenge& challenge,
                         const CaptchaScriptHosts& hosts);
// The whole page for the challenge.
QString buildCaptchaPage(const panel_api::CaptchaChallenge& challenge,
                         const CaptchaScriptHosts& hosts = captchaScriptHosts());

// What the web view injects before the page's own scripts: the channel's client and
// `window.vuskHost.callHandler(name, ...args)`, which hands the arguments to the channel object
// of that name (calls made before the channel is up wait for it).
QString captchaBridgeScript();

// A report of the page's bridge call: the first argument when it is a map (else an empty one);
// "ok" true gives its "token" as text (none when missing), anything else rejected.
panel_api::CaptchaResult captchaBridgeResult(const QVariantList& args);

// The web view's console levels (info 0, warning 1, error 2) in the numbering the filter uses
// (info 1, warning 2, error 3).
int captchaConsoleLevel(int webViewLevel);
// The log line of a console message worth keeping ("[captcha-console] <level>: <text>", the text
// cut to 200 characters), none for one dropped: levels other than 2 and 3, styled "%c" lines
// unless they mention turnstile, error or cloudflare, and the browser's font and feature-policy
// chatter.
std::optional<QString> filterCaptchaConsole(int level, const QString& text);

// The log line of a load failure, and whether it ends the run: a failed sub-resource is only
// noted, a failed main frame makes the service unreachable.
struct CaptchaLoadVerdict {
  QString logLine;
  bool unreachable = false;
};
CaptchaLoadVerdict onCaptchaLoadError(bool mainFrame, const QString& description);

// The dialog's box: 520 high for the reCAPTCHA v2 checkbox (its image challenge needs room),
// 260 for the others.
int captchaBoxHeight(CaptchaKind kind);

}  // namespace vusk::screens::account
