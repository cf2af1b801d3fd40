// The captcha page and its web view's callbacks without a web view: the page text per kind
// (the site key sanitised in attributes and addresses, quoted in scripts), the script hosts,
// what the bridge's report means, which console lines are kept, load failures, the dialog's
// report path and the certificate check against the script hosts' extra roots.

#include <gtest/gtest.h>

#include <QSslCertificate>

#include "screens/account/sign_in/captcha_dialog.h"
#include "screens/account/sign_in/captcha_page.h"
#include "support/test_language.h"
#include "testbed/http/test_ca.h"

namespace vusk::screens::account {
namespace {

using panel_api::CaptchaChallenge;
using panel_api::captchaKindName;
using panel_api::CaptchaResult;

// One address ends in a slash and the other does not, so the address checks also show that exactly
// one slash stands before the path.
CaptchaScriptHosts hosts() {
  return {QStringLiteral("https://rc.example/"), QStringLiteral("https://ts.example"), {}};
}

// The sanitised form keeps letters, digits, underscore and hyphen and drops the rest. The script
// form keeps the text, spaces included, but escapes quotes and backslashes, leaves out line breaks
// and writes < as \x3C, so that a closing script tag inside a key cannot end the script block.
TEST(CaptchaPage, SiteKeysAreSanitisedForAttributesAndQuotedForScripts) {
  struct Case {
    const char* key;
    const char* sanitised;
    const char* literal;
  } cases[] = {
      {"6Lc_abc-XYZ09", "6Lc_abc-XYZ09", "'6Lc_abc-XYZ09'"},
      {"a'b\"c<d>e", "abcde", R"('a\'b\"c\x3Cd>e')"},
      {"back\\slash", "backslash", R"('back\\slash')"},
      {"line\nbreak\r", "linebreak", "'linebreak'"},
      {"", "", "''"},
      {" spa ce ", "space", "' spa ce '"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitizeSiteKey(QString::fromUtf8(c.key)), QString::fromUtf8(c.sanitised)) << c.key;
    EXPECT_EQ(jsStringLiteral(QString::fromUtf8(c.key)), QString::fromUtf8(c.literal)) << c.key;
  }
}

TEST(CaptchaPage, ScriptAddressesByKindOnTheSettingsHosts) {
  const QString v2 = captchaScriptUrl({CaptchaKind::recaptchaV2, "k"}, hosts());
  // Only this kind carries the key in the address, where it must be the sanitised one: k'<1
  // becomes k1.
  const QString v3 = captchaScriptUrl({CaptchaKind::recaptchaV3, "k'<1"}, hosts());
  const QString ts = captchaScriptUrl({CaptchaKind::turnstile, "k"}, hosts());
  EXPECT_EQ(v2, QStringLiteral("https://rc.example/recaptcha/api.js"));
  EXPECT_EQ(v3, QStringLiteral("https://rc.example/recaptcha/api.js?render=k1"));
  EXPECT_EQ(ts, QStringLiteral("https://ts.example/turnstile/v0/api.js"));
  const CaptchaScriptHosts builtIn = defaultCaptchaScriptHosts();
  EXPECT_TRUE(builtIn.recaptcha.startsWith(QLatin1String("https://")));
  EXPECT_TRUE(builtIn.turnstile.startsWith(QLatin1String("https://")));
  EXPECT_TRUE(builtIn.extraRootsPem.isEmpty()) << "a shipped build trusts no extra root";
}

TEST(CaptchaPage, EachKindsPageReportsOnceThroughTheCaptchaHandler) {
  // Holds both kinds of quote and a <, the characters that would end an attribute, a script string
  // or the markup around them. It appears in the pages as keyx in attributes and addresses, and
  // escaped in scripts.
  const QString key = QStringLiteral("ke\"y<'x");
  for (CaptchaKind kind :
       {CaptchaKind::recaptchaV2, CaptchaKind::recaptchaV3, CaptchaKind::turnstile}) {
    const QString page = buildCaptchaPage({kind, key}, hosts());
    SCOPED_TRACE(captchaKindName(kind).toStdString());
    EXPECT_TRUE(page.startsWith(QLatin1String("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QLatin1String("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(page.contains(QLatin1String("width=device-width, initial-scale=1")));
    EXPECT_TRUE(page.contains(QLatin1String("background: transparent")));
    EXPECT_TRUE(page.contains(QLatin1String("callHandler('captcha'")));
    // The page's own latch: whichever of success or failure comes first sets it, and later
    // callbacks return without reporting.
    EXPECT_TRUE(page.contains(QLatin1String("if (sent) return; sent = true;")));
    EXPECT_TRUE(page.contains(QLatin1String("{ok: true, token: t}")));
    EXPECT_TRUE(page.contains(QLatin1String("{ok: false, reason: reason}")));
    EXPECT_FALSE(page.contains(key)) << "the raw key never reaches the page";
  }
  const QString v2 = buildCaptchaPage({CaptchaKind::recaptchaV2, key}, hosts());
  // An expired widget calls the same function as a failed one, so expiry is reported as a failure
  // too.
  EXPECT_TRUE(v2.contains(
      QLatin1String("<div class=\"g-recaptcha\" data-sitekey=\"keyx\" data-callback=\"send\" "
                    "data-error-callback=\"onErr\" data-expired-callback=\"onErr\">")));
  EXPECT_TRUE(v2.contains(QLatin1String("fail('recaptcha-error')")));
  EXPECT_TRUE(v2.contains(
      QLatin1String("<script src=\"https://rc.example/recaptcha/api.js\" async defer>")));

  // The key is used twice on this page: sanitised in the script's address, and quoted in the call
  // that runs the check. The run starts from the load event, and the page has its own failure
  // reason for a script that is missing by then.
  const QString v3 = buildCaptchaPage({CaptchaKind::recaptchaV3, key}, hosts());
  EXPECT_TRUE(v3.contains(
      QLatin1String("<script src=\"https://rc.example/recaptcha/api.js?render=keyx\"></script>")));
  EXPECT_TRUE(
      v3.contains(QLatin1String(R"(grecaptcha.execute('ke\"y\x3C\'x', {action: 'register'}))")));
  EXPECT_TRUE(v3.contains(QLatin1String("fail('script-not-loaded')")));
  EXPECT_TRUE(v3.contains(QLatin1String("fail('execute-failed')")));
  EXPECT_TRUE(v3.contains(QLatin1String("window.addEventListener('load', run)")));

  const QString ts = buildCaptchaPage({CaptchaKind::turnstile, key}, hosts());
  EXPECT_TRUE(ts.contains(QLatin1String("<div id=\"box\"></div>")));
  EXPECT_TRUE(ts.contains(QLatin1String(R"(sitekey: 'ke\"y\x3C\'x')")));
  EXPECT_TRUE(ts.contains(QLatin1String("turnstile.render('#box'")));
  EXPECT_TRUE(ts.contains(QLatin1String("fail('turnstile-error')")));
  EXPECT_TRUE(ts.contains(QLatin1String("fail('turnstile-timeout')")));
  // The page adds the onload parameter itself, since captchaScriptUrl returns this address without
  // it. The name given there is the function that the loaded script calls.
  EXPECT_TRUE(ts.contains(QLatin1String(
      "src=\"https://ts.example/turnstile/v0/api.js?onload=onloadTurnstileCallback\" async "
      "defer")));
}

TEST(CaptchaPage, TheBridgeReportDecidesTheResult) {
  // Builds the argument a page would send: one map, which captchaBridgeResult expects as the first
  // item of the list.
  const auto map = [](std::initializer_list<std::pair<QString, QVariant>> l) {
    QVariantMap m;
    for (const auto& [k, v] : l) m.insert(k, v);
    return QVariant(m);
  };
  // Only a boolean true in "ok" counts as success, so the text "true" is rejected even with a
  // token beside it. A token that is a number is taken as text. The page's own reason is not
  // carried over: turnstile-error becomes plain rejected, as do a missing argument and one that is
  // not a map.
  struct Case {
    const char* what;
    QVariantList args;
    CaptchaResult expected;
  } cases[] = {
      {"token", {map({{"ok", true}, {"token", "T1"}})}, CaptchaResult::withToken("T1")},
      {"numeric token as text",
       {map({{"ok", true}, {"token", 42}})},
       CaptchaResult::withToken("42")},
      {"ok without token", {map({{"ok", true}})}, CaptchaResult{}},
      {"ok with empty token", {map({{"ok", true}, {"token", ""}})}, CaptchaResult::withToken("")},
      {"failure",
       {map({{"ok", false}, {"reason", "turnstile-error"}})},
       CaptchaResult::failed(CaptchaFailure::rejected)},
      {"ok as text is no success",
       {map({{"ok", "true"}, {"token", "T"}})},
       CaptchaResult::failed(CaptchaFailure::rejected)},
      {"not a map",
       {QVariant(QStringLiteral("T"))},
       CaptchaResult::failed(CaptchaFailure::rejected)},
      {"no argument", {}, CaptchaResult::failed(CaptchaFailure::rejected)},
  };
  for (const Case& c : cases) {
    const CaptchaResult r = captchaBridgeResult(c.args);
    EXPECT_EQ(r, c.expected) << c.what;
  }
  // A success with an empty token equals withToken("") but is not solved, so callers must ask
  // solved() and not rely on the absence of a failure.
  EXPECT_FALSE(captchaBridgeResult({map({{"ok", true}, {"token", ""}})}).solved());
}

TEST(CaptchaPage, ConsoleLinesWorthKeeping) {
  // Longer than the limit on purpose: of the 250 characters the kept line holds 200 after its
  // prefix.
  const QString longText(250, u'x');
  // Only levels 2 and 3 are kept. Lines starting with %c are styled banners and are dropped unless
  // their text says something of use, such as ERROR or Cloudflare. A few known noisy messages are
  // dropped even at level 3, and the word "error" in them does not save them.
  struct Case {
    int level;
    QString text;
    std::optional<QString> line;
  } cases[] = {
      {1, "info", std::nullopt},
      {4, "other", std::nullopt},
      {2, "widget warning", "[captcha-console] 2: widget warning"},
      {3, "boom", "[captcha-console] 3: boom"},
      {2, "%c styled banner", std::nullopt},
      {3, "%c Turnstile failed", "[captcha-console] 3: %c Turnstile failed"},
      {2, "%c ERROR 600010", "[captcha-console] 2: %c ERROR 600010"},
      {2, "%c by Cloudflare", "[captcha-console] 2: %c by Cloudflare"},
      {3, "OTS parsing error: invalid version tag", std::nullopt},
      {2, "Error with Permissions-Policy header", std::nullopt},
      {2, "Unrecognized feature: 'interest-cohort'.", std::nullopt},
      {3, longText, "[captcha-console] 3: " + QString(200, u'x')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filterCaptchaConsole(c.level, c.text), c.line) << c.text.toStdString();
  // The web view counts info 0, warning 1, error 2.
  EXPECT_EQ(captchaConsoleLevel(0), 1);
  // Each level moves up by one, which puts the view's info at 1, where the filter drops it, and
  // its warnings and errors at 2 and 3, where it keeps them.
  EXPECT_EQ(captchaConsoleLevel(1), 2);
  EXPECT_EQ(captchaConsoleLevel(2), 3);
}

TEST(CaptchaPage, OnlyAFailedMainFrameEndsTheRun) {
  // A failed sub-resource gives a line for the log and nothing more, since the widget may still
  // work without it. Only the main frame's failure marks the page as unreachable.
  const CaptchaLoadVerdict sub = onCaptchaLoadError(false, QStringLiteral("net::ERR_FAILED"));
  EXPECT_FALSE(sub.unreachable);
  EXPECT_TRUE(sub.logLine.endsWith(QLatin1String("net::ERR_FAILED")));
  const CaptchaLoadVerdict main = onCaptchaLoadError(true, QStringLiteral("refused"));
  EXPECT_TRUE(main.unreachable);
  EXPECT_NE(main.logLine, sub.logLine);
  EXPECT_EQ(captchaBoxHeight(CaptchaKind::recaptchaV2), 520);
  EXPECT_EQ(captchaBoxHeight(CaptchaKind::recaptchaV3), 260);
  EXPECT_EQ(captchaBoxHeight(CaptchaKind::turnstile), 260);
}

TEST(CaptchaDialogModel, CarriesThePageAndReportsWhatTheViewSays) {
  // The title is a translated text, so the language is fixed for this test and put back at the end
  // for the tests that follow.
  test::useTestLanguage("en");
  std::vector<CaptchaResult> reports;
  CaptchaDialogModel model(
      {CaptchaKind::turnstile, QStringLiteral("key")}, QStringLiteral("https://panel-a.test:8443"),
      [&](CaptchaResult r) { reports.push_back(std::move(r)); }, hosts());
  EXPECT_EQ(model.title(), QStringLiteral("Please complete the human verification"));
  EXPECT_EQ(model.baseUrl(), QUrl(QStringLiteral("https://panel-a.test:8443")));
  // The model must carry exactly the page that the builder gives for the same challenge and hosts,
  // which lets the page tests above speak for the dialog too.
  EXPECT_EQ(model.pageHtml(), buildCaptchaPage({CaptchaKind::turnstile, "key"}, hosts()));
  EXPECT_EQ(model.boxHeight(), 260);
  EXPECT_TRUE(model.bridgeScript().contains(QLatin1String("QWebChannel")))
      << "the channel's client is injected with the bridge";
  EXPECT_TRUE(model.bridgeScript().contains(QLatin1String("window.vuskHost")));
  ASSERT_TRUE(model.webChannel());

  model.consoleMessage(2, QStringLiteral("noise"));
  model.loadFailed(false, QStringLiteral("sub-resource"));
  EXPECT_TRUE(reports.empty()) << "console lines and sub-resources end nothing";
  // Takes the same path as a report from the page: the argument list holds one map and is read by
  // the rules tested above.
  model.bridge().call({QVariantMap{{"ok", true}, {"token", "T"}}});
  model.loadFailed(true, QStringLiteral("main frame"));
  ASSERT_EQ(reports.size(), 2u) << "the model passes every report on; the run keeps the first";
  EXPECT_EQ(reports[0], CaptchaResult::withToken("T"));
  EXPECT_EQ(reports[1], CaptchaResult::failed(CaptchaFailure::unreachable));
  test::resetTestLanguage();
}

TEST(CaptchaDialogModel, ExtraRootsVouchOnlyForTheirOwnValidLeaves) {
  // Both authorities issue certificates for localhost, but only the first one's certificate is in
  // the roots, so the signature alone has to tell them apart.
  auto ca = testbed::TestCa::create();
  auto other = testbed::TestCa::create("Another CA");
  const QStringList roots{QString::fromStdString(ca->certPem())};
  // Reads every certificate in the PEM text, so the result is a list, as a server's chain would
  // be.
  const auto chainOf = [](const testbed::IssuedCert& leaf) {
    return QSslCertificate::fromData(QByteArray::fromStdString(leaf.certPem), QSsl::Pem);
  };
  // Issued with a host name and an IP address. Each must match under its own form, and a name that
  // is not in the certificate must not.
  const auto good = chainOf(ca->issue({"localhost"}, {"127.0.0.1"}));
  EXPECT_TRUE(chainVerifiesAgainst(good, "localhost", roots));
  EXPECT_TRUE(chainVerifiesAgainst(good, "127.0.0.1", roots));
  EXPECT_FALSE(chainVerifiesAgainst(good, "panel-a.test", roots)) << "another name";
  // The chain that passed above fails without extra roots, so no other source of trust is
  // consulted here.
  EXPECT_FALSE(chainVerifiesAgainst(good, "localhost", {})) << "no extra roots";
  EXPECT_FALSE(chainVerifiesAgainst(chainOf(other->issue({"localhost"}, {})), "localhost", roots))
      << "another authority";
  // The issuer and the name are right in this case, so the refusal can come only from the validity
  // period.
  EXPECT_FALSE(chainVerifiesAgainst(
      chainOf(ca->issue({"localhost"}, {}, testbed::CertKind::Expired)), "localhost", roots));
  // The name matches, but a certificate that signed itself has no link to the root in the list.
  EXPECT_FALSE(chainVerifiesAgainst(
      chainOf(ca->issue({"localhost"}, {}, testbed::CertKind::SelfSigned)), "localhost", roots));
  // An empty chain has nothing that could fail a check, so it must be refused explicitly and not
  // pass by default.
  EXPECT_FALSE(chainVerifiesAgainst({}, "localhost", roots));
}

}  // namespace
}  // namespace vusk::screens::account
