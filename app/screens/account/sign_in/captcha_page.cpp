/*
 * Turns a captcha challenge into a self-contained HTML page and reads back what that page reports.
 * buildCaptchaPage joins the provider script and the widget, and whichever callback fires first
 * goes through send or fail to window.vuskHost, which captchaBridgeScript defines. The arguments
 * then arrive as a list in captchaBridgeResult, which makes them a token, an empty result or a
 * rejection. The bridge script has to run before the page's own scripts, since report does nothing
 * while vuskHost is missing.
 */
#include "screens/account/sign_in/captcha_page.h"

#include <QFile>
#include <QRegularExpression>
#include <QVariantMap>

#include "foundation/logger.h"

namespace vusk::screens::account {

using panel_api::CaptchaChallenge;
using panel_api::CaptchaResult;

namespace {

// A variable that is unset, empty or only blanks gives the fallback, so a blank setting cannot
// produce an address without a host.
QString envOr(const char* name, const QString& fallback) {
  const QString value = qEnvironmentVariable(name).trimmed();
  return value.isEmpty() ? fallback : value;
}

QString withoutTrailingSlash(QString host) {
  while (host.endsWith(u'/')) host.chop(1);
  return host;
}

// Reports once: a second call of send or fail does nothing.
const char* const kReportScript = R"(<script>
var sent = false;
function report(result) {
  if (window.vuskHost && window.vuskHost.callHandler) window.vuskHost.callHandler('captcha', result);
}
function send(t) { if (sent) return; sent = true; report({ok: true, token: t}); }
function fail(reason) { if (sent) return; sent = true; report({ok: false, reason: reason}); }
</script>
)";

}  // namespace

CaptchaScriptHosts defaultCaptchaScriptHosts() {
  CaptchaScriptHosts hosts;
  hosts.recaptcha =
      envOr("VUSK_RECAPTCHA_SCRIPT_HOST", QStringLiteral("https://www.recaptcha.net"));
  hosts.turnstile =
      envOr("VUSK_TURNSTILE_SCRIPT_HOST", QStringLiteral("https://challenges.cloudflare.com"));
  return hosts;
}

// The static is filled on the first call; a change to the environment variables after that has no
// effect in this process.
const CaptchaScriptHosts& captchaScriptHosts() {
  static const CaptchaScriptHosts hosts = defaultCaptchaScriptHosts();
  return hosts;
}

QString sanitizeSiteKey(const QString& key) {
  static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9_\\-]"));
  QString out = key;
  out.remove(outside);
  return out;
}

// Backslashes are doubled first: done later, that step would also double the ones added for
// quotes, and the quote would end the string again. For example a'b becomes 'a\'b'. Escaping "<"
// keeps a "</script>" inside the text from closing the script element around it.
QString jsStringLiteral(const QString& text) {
  QString out = text;
  out.replace(u'\\', QStringLiteral("\\\\"));
  out.replace(u'\'', QStringLiteral("\\'"));
  out.replace(u'"', QStringLiteral("\\\""));
  out.replace(u'<', QStringLiteral("\\x3C"));
  out.remove(u'\n');
  out.remove(u'\r');
  return u'\'' + out + u'\'';
}

QString captchaScriptUrl(const CaptchaChallenge& challenge, const CaptchaScriptHosts& hosts) {
  switch (challenge.kind) {
    case CaptchaKind::turnstile:
      return withoutTrailingSlash(hosts.turnstile) + QStringLiteral("/turnstile/v0/api.js");
    case CaptchaKind::recaptchaV3:
      return withoutTrailingSlash(hosts.recaptcha) + QStringLiteral("/recaptcha/api.js?render=") +
             sanitizeSiteKey(challenge.siteKey);
    case CaptchaKind::recaptchaV2:
      break;
  }
  // Reached by reCAPTCHA v2, whose address carries no key; the widget's data-sitekey attribute
  // supplies it instead.
  return withoutTrailingSlash(hosts.recaptcha) + QStringLiteral("/recaptcha/api.js");
}

QString buildCaptchaPage(const CaptchaChallenge& challenge, const CaptchaScriptHosts& hosts) {
  // The key is needed in two forms: reduced to the permitted characters for the HTML attribute,
  // and as an escaped literal for use inside a script. The script address is HTML-escaped because
  // it lands in a src attribute.
  const QString key = sanitizeSiteKey(challenge.siteKey);
  const QString literal = jsStringLiteral(challenge.siteKey);
  const QString script = captchaScriptUrl(challenge, hosts).toHtmlEscaped();
  QString page = QStringLiteral(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<style>\nhtml, body { margin: 0; height: 100%; display: flex; align-items: center; "
      "justify-content: center; background: transparent; font: 14px system-ui, -apple-system, "
      "'Segoe UI', sans-serif; }\n</style>\n");
  // Goes into the head so that send and fail exist as globals before any widget code runs; the v2
  // markup refers to send by name alone.
  page += QString::fromLatin1(kReportScript);
  page += QStringLiteral("</head>\n<body>\n");
  switch (challenge.kind) {
    case CaptchaKind::recaptchaV2:
      // onErr is defined ahead of the provider's async script, so it exists whenever that script
      // looks the name up. An expired answer is reported like an error. The two-argument form of
      // arg fills both places in one pass, so a "%2" inside the first value would not be expanded.
      page += QStringLiteral(
                  "<div class=\"g-recaptcha\" data-sitekey=\"%1\" data-callback=\"send\" "
                  "data-error-callback=\"onErr\" data-expired-callback=\"onErr\"></div>\n"
                  "<script>function onErr() { fail('recaptcha-error'); }</script>\n"
                  "<script src=\"%2\" async defer></script>\n")
                  .arg(key, script);
      break;
    // No widget is drawn here: the token is requested as soon as the window has loaded. The
    // provider script is neither async nor deferred, so by the load event it has either run or
    // failed, and a missing grecaptcha is reported at once as script-not-loaded.
    case CaptchaKind::recaptchaV3:
      page +=
          QStringLiteral(
              "<script src=\"%1\"></script>\n"
              "<script>\n"
              "function run() {\n"
              "  if (typeof grecaptcha === 'undefined') { fail('script-not-loaded'); return; }\n"
              "  grecaptcha.ready(function () {\n"
              "    grecaptcha.execute(%2, {action: 'register'})\n"
              "      .then(function (t) { send(t); }, function () { fail('execute-failed'); });\n"
              "  });\n"
              "}\n"
              "window.addEventListener('load', run);\n"
              "</script>\n")
              .arg(script, literal);
      break;
    case CaptchaKind::turnstile:
      // The callback must be assigned before the provider script is requested, because that script
      // calls it by the name given in "?onload=". The query can be appended directly since the
      // turnstile address has none of its own.
      page += QStringLiteral(
                  "<div id=\"box\"></div>\n"
                  "<script>\n"
                  "window.onloadTurnstileCallback = function () {\n"
                  "  turnstile.render('#box', {\n"
                  "    sitekey: %1,\n"
                  "    callback: function (t) { send(t); },\n"
                  "    'error-callback': function () { fail('turnstile-error'); },\n"
                  "    'timeout-callback': function () { fail('turnstile-timeout'); }\n"
                  "  });\n"
                  "};\n"
                  "</script>\n"
                  "<script src=\"%2?onload=onloadTurnstileCallback\" async defer></script>\n")
                  .arg(literal, script);
      break;
  }
  page += QStringLiteral("</body>\n</html>\n");
  return page;
}

QString captchaBridgeScript() {
  QString script;
  // The channel client is placed first because connect below needs its QWebChannel constructor.
  QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (channel.open(QIODevice::ReadOnly)) script = QString::fromUtf8(channel.readAll());
  // connect tries again every 10 ms until the web view has provided its transport. Until the
  // channel answers, calls collect in waiting; they are then delivered in the order they were
  // made, with the argument array handed to the named object's call method. A name without a
  // channel object is ignored.
  script += QStringLiteral(R"(
(function () {
  var objects = null;
  var waiting = [];
  function deliver(name, args) {
    var handler = objects[name];
    if (handler) handler.call(args);
  }
  window.vuskHost = {
    callHandler: function (name) {
      var args = Array.prototype.slice.call(arguments, 1);
      if (objects) deliver(name, args); else waiting.push([name, args]);
    }
  };
  function connect() {
    if (!(window.qt && qt.webChannelTransport)) { setTimeout(connect, 10); return; }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      objects = channel.objects;
      var queued = waiting;
      waiting = [];
      queued.forEach(function (c) { deliver(c[0], c[1]); });
    });
  }
  connect();
})();
)");
  return script;
}

CaptchaResult captchaBridgeResult(const QVariantList& args) {
  QVariantMap report;
  if (!args.isEmpty() && args.front().typeId() == QMetaType::QVariantMap)
    report = args.front().toMap();
  const QVariant ok = report.value(QStringLiteral("ok"));
  // Only a real boolean true counts as success; a text "true" or a number falls through to the
  // rejection below.
  if (ok.typeId() == QMetaType::Bool && ok.toBool()) {
    const QVariant token = report.value(QStringLiteral("token"));
    // Success without a token is kept apart from a rejection: it gives a default result, not a
    // failure.
    if (!token.isValid() || token.isNull()) return CaptchaResult{};
    return CaptchaResult::withToken(token.toString());
  }
  logInfo(QStringLiteral("[captcha] 控件回报失败: ") +
          report.value(QStringLiteral("reason")).toString());
  return CaptchaResult::failed(CaptchaFailure::rejected);
}

// A warning, 1 in the web view, becomes 2 and passes the filter's level test; an info line, 0,
// becomes 1 and is dropped.
int captchaConsoleLevel(int webViewLevel) { return webViewLevel + 1; }

std::optional<QString> filterCaptchaConsole(int level, const QString& text) {
  if (level != 2 && level != 3) return std::nullopt;
  if (text.startsWith(QLatin1String("%c"))) {
    // The keywords are compared in lower case, so "%cCloudflare" is kept. The noise list further
    // down is case-sensitive and also applies to styled lines that got this far.
    const QString lower = text.toLower();
    if (!lower.contains(QLatin1String("turnstile")) && !lower.contains(QLatin1String("error")) &&
        !lower.contains(QLatin1String("cloudflare")))
      return std::nullopt;
  }
  for (const char* noise : {"OTS parsing", "Permissions-Policy", "Unrecognized feature"})
    if (text.contains(QLatin1String(noise))) return std::nullopt;
  const QString shown = text.size() > 200 ? text.left(200) : text;
  return QStringLiteral("[captcha-console] ") + QString::number(level) + QStringLiteral(": ") +
         shown;
}

CaptchaLoadVerdict onCaptchaLoadError(bool mainFrame, const QString& description) {
  if (!mainFrame)
    return {QStringLiteral("[captcha] 子资源加载失败(忽略,不中断): ") + description, false};
  return {QStringLiteral("[captcha] 主框架加载失败: ") + description, true};
}

int captchaBoxHeight(CaptchaKind kind) { return kind == CaptchaKind::recaptchaV2 ? 520 : 260; }

}  // namespace vusk::screens::account
