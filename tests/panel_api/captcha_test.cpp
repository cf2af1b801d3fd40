// The captcha step of the account forms: the kind the panel's switches select, the origin the
// captcha page carries, one dialog run on the virtual clock (first report wins, 60 s without a
// report is unreachable, dismissal cancels, the dialog closes once), and the whole step behind
// the registration page's send-code button against the stand-in panel in both flavours: what
// reaches the panel's request body, and the toast and report of each failure.

#include <gtest/gtest.h>

#include "account_entry_fixture.h"
#include "foundation/started_task.h"
#include "panel_api/account/registration.h"
#include "support/log_capture.h"

namespace vusk::panel_api::entry_test {
namespace {

using testbed::Fault;
using testbed::Flavour;

// ---- the kind
// ------------------------------------------------------------------------------------

TEST(CaptchaKindTest, TheSwitchesAndTheExactTypeTextPickTheKindAndItsKey) {
  // The blanks around the v2 key are deliberate: the expected challenges hold "v2-key", so a key
  // is trimmed before it goes into the challenge.
  const std::optional<QString> v2 = QStringLiteral(" v2-key "), v3 = QStringLiteral("v3-key"),
                               ts = QStringLiteral("ts-key");
  // With both switches off the result is none, whatever the type text says. The legacy switch
  // alone always means v2, so "turnstile" with only isRecaptcha on gives recaptchaV2. With
  // isCaptcha on, the type is compared after trimming and without regard to case, and a text that
  // matches no name, the empty one included, falls back to v2.
  const struct {
    const char* type;
    bool isCaptcha, isRecaptcha;
    std::optional<CaptchaChallenge> expected;
  } cases[] = {
      {"turnstile", false, false, std::nullopt},
      {"turnstile", false, true, CaptchaChallenge{CaptchaKind::recaptchaV2, "v2-key"}},
      {" Turnstile ", true, false, CaptchaChallenge{CaptchaKind::turnstile, "ts-key"}},
      {"RECAPTCHA-V3\t", true, false, CaptchaChallenge{CaptchaKind::recaptchaV3, "v3-key"}},
      {"recaptcha", true, false, CaptchaChallenge{CaptchaKind::recaptchaV2, "v2-key"}},
      {"", true, true, CaptchaChallenge{CaptchaKind::recaptchaV2, "v2-key"}},
      // Only the exact names count, not texts that contain them.
      {"cloudflare-turnstile", true, false, CaptchaChallenge{CaptchaKind::recaptchaV2, "v2-key"}},
      {"recaptcha-v3-enterprise", true, false,
       CaptchaChallenge{CaptchaKind::recaptchaV2, "v2-key"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolveCaptchaKind(QString::fromUtf8(c.type), c.isCaptcha, c.isRecaptcha, v2, v3, ts),
              c.expected)
        << c.type << " " << c.isCaptcha << c.isRecaptcha;
  // An absent key is the empty text.
  EXPECT_EQ(resolveCaptchaKind(QStringLiteral("turnstile"), true, false, v2, v3, std::nullopt),
            (CaptchaChallenge{CaptchaKind::turnstile, QString()}));
  // From the panel's model, with the body field of each kind.
  panel::ConfigModel model;
  // This overload reads the switches, type and keys straight from the model, and " Turnstile "
  // shows that it normalises the type in the same way. Only the fields this case needs are set;
  // the others keep the model's defaults.
  model.isCaptcha = true;
  model.captchaType = " Turnstile ";
  model.turnstileSiteKey = "0x4AAA";
  const auto challenge = resolveCaptchaKind(model);
  ASSERT_TRUE(challenge);
  // These names are part of the request the panel receives, so changing one breaks the exchange
  // with the panel. CaptchaStepTest checks the same names in the bodies that are sent.
  EXPECT_EQ(captchaFieldKey(challenge->kind), QStringLiteral("turnstile_token"));
  EXPECT_EQ(captchaFieldKey(CaptchaKind::recaptchaV3), QStringLiteral("recaptcha_v3_token"));
  EXPECT_EQ(captchaFieldKey(CaptchaKind::recaptchaV2), QStringLiteral("recaptcha_data"));
  EXPECT_EQ(captchaKindName(CaptchaKind::recaptchaV3), QStringLiteral("recaptchaV3"));
}

// ---- the origin
// ----------------------------------------------------------------------------------

TEST(CaptchaOriginTest, AnAddressLiteralLosesToTheFirstCandidateWithAHostName) {
  EXPECT_TRUE(isIpLiteralHost(QStringLiteral("203.0.113.9")));
  EXPECT_TRUE(isIpLiteralHost(QStringLiteral("::1")));
  // An IPv6 host counts as an address with or without brackets, because a URL carries it as [::1]
  // while a parsed host may not.
  EXPECT_TRUE(isIpLiteralHost(QStringLiteral("[fe80::1]")));
  EXPECT_FALSE(isIpLiteralHost(QStringLiteral("panel.example")));
  // Leading numeric labels do not make an address: the whole host has to be a literal.
  EXPECT_FALSE(isIpLiteralHost(QStringLiteral("1.2.3.example")));
  EXPECT_FALSE(isIpLiteralHost(QString()));

  const QString ipBase = QStringLiteral("http://203.0.113.9:8080");
  const struct {
    const char* name;
    QString base;
    QStringList allowed;
    QString website;
    QString expected;
  } cases[] = {
      {"IP base, allowed domain",
       ipBase,
       {QStringLiteral("https://198.51.100.1"), QStringLiteral(" https://panel.example ")},
       QStringLiteral("https://www.example"),
       QStringLiteral("https://panel.example")},
      {"IPv6 base, website",
       QStringLiteral("https://[2001:db8::1]:8443"),
       {},
       QStringLiteral("https://www.example"),
       QStringLiteral("https://www.example")},
      {"named base wins",
       QStringLiteral(" https://api.example/api "),
       {QStringLiteral("https://panel.example")},
       QString(),
       QStringLiteral("https://api.example/api")},
      {"every candidate an address",
       ipBase,
       {QStringLiteral("https://198.51.100.1")},
       QStringLiteral("http://[::1]"),
       ipBase},
      {"a website without scheme has no host", ipBase, {}, QStringLiteral("www.example"), ipBase},
      {"nothing at all", QString(), {QString(), QStringLiteral("  ")}, QString(), QString()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(chooseCaptchaOrigin(c.base, c.allowed, c.website), c.expected) << c.name;
}

TEST(CaptchaOriginTest, ThePageOriginIsHttpsWithTheBracketedHostAndOnlyAnUnusualPort) {
  const struct {
    const char* url;
    const char* expected;
  } cases[] = {
      {"http://[2001:db8::1]:8443/api", "https://[2001:db8::1]:8443"},
      {"http://panel.example:443", "https://panel.example"},
      {"https://panel.example:80/x?y=1", "https://panel.example"},
      {"https://panel.example:8080", "https://panel.example:8080"},
      {"  https://panel.example/path  ", "https://panel.example"},
      {"http://[::1]", "https://[::1]"},
      {"panel.example", "panel.example"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(captchaPageOrigin(QString::fromUtf8(c.url)), QString::fromUtf8(c.expected)) << c.url;
}

// ---- one dialog run
// ------------------------------------------------------------------------------

class CaptchaDialogTest : public ::testing::Test {
 protected:
  // The default budget of 120 virtual seconds lies above the 60 s readiness limit, so a page that
  // stays silent ends in a result before the wait itself gives up. The address passed in has http
  // and port 443 on purpose: the run has to turn it into the page origin that the first test
  // expects.
  CaptchaResult run(CaptchaChallenge challenge, Millis maxVirtual = Millis(120'000)) {
    return test::awaitTask(
        runCaptchaDialog(host, clock, QStringLiteral("http://panel.example:443"), challenge), clock,
        maxVirtual, Millis(1000));
  }
  // gtest builds a new fixture for each test, so the timer and close counts below start from zero
  // every time.
  VirtualClock clock;
  FakeCaptchaHost host;
  const CaptchaChallenge turnstile{CaptchaKind::turnstile, QStringLiteral("0x4AAA")};
};

TEST_F(CaptchaDialogTest, TheFirstReportWinsAndTheDialogClosesOnce) {
  // All three reports arrive while the dialog is still being opened, so the run must keep a result
  // that comes before it starts waiting, and ignore those that follow.
  host.onOpen = [](FakeCaptchaHost& h) {
    h.report(CaptchaResult::withToken(QStringLiteral("tok-1")));
    h.report(CaptchaResult::failed(CaptchaFailure::rejected));
    h.report(CaptchaResult::withToken(QStringLiteral("tok-2")));
  };
  const CaptchaResult r = run(turnstile);
  EXPECT_EQ(r, CaptchaResult::withToken(QStringLiteral("tok-1")));
  EXPECT_EQ(host.closes, 1);
  // An ASSERT, since the next lines index the first entry.
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0].origin, QStringLiteral("https://panel.example"));
  EXPECT_EQ(host.opened[0].challenge, turnstile);
  // The readiness timer went with the result; a report after the run changes nothing.
  EXPECT_EQ(clock.pendingTimers(), 0u);
  host.report(CaptchaResult::failed(CaptchaFailure::unreachable));
  EXPECT_EQ(host.closes, 1);
}

TEST_F(CaptchaDialogTest, NoReportWithinSixtySecondsIsUnreachable) {
  test::LogCapture log;
  // Started in the background instead of through run(), so that the test can stop the clock one
  // millisecond before the limit and look at the unfinished state.
  auto started = startTask<CaptchaResult>(
      runCaptchaDialog(host, clock, QStringLiteral("https://panel.example"), turnstile));
  clock.advance(Millis(59'999));
  EXPECT_FALSE(started->done);
  EXPECT_TRUE(host.open);
  // 59,999 ms plus 1 ms is exactly 60,000 ms: the limit itself already counts as expired.
  clock.advance(Millis(1));
  QCoreApplication::processEvents();
  ASSERT_TRUE(started->done);
  EXPECT_EQ(*started->value, CaptchaResult::failed(CaptchaFailure::unreachable));
  // On a timeout nobody else has closed the dialog, so the run does it. That differs from a
  // dismissal, where the close count stays at zero.
  EXPECT_EQ(host.closes, 1);
  EXPECT_TRUE(log.contains(QStringLiteral("[captcha] turnstile 控件 60s 未就绪,判定不可达")))
      << log.joined().toStdString();
  // The page answering late is not heard.
  host.report(CaptchaResult::withToken(QStringLiteral("late")));
  EXPECT_EQ(host.closes, 1);
}

TEST_F(CaptchaDialogTest, DismissalCancelsAndAnEmptyKeyOpensNothing) {
  host.onOpen = [](FakeCaptchaHost& h) { h.dismiss(); };
  EXPECT_EQ(run(turnstile), CaptchaResult::failed(CaptchaFailure::cancelled));
  EXPECT_EQ(host.closes, 0);  // the user closed it already
  EXPECT_EQ(clock.pendingTimers(), 0u);

  // The dismissed run left its entry here, which would make the check for no dialog fail.
  host.opened.clear();
  // A key of blanks counts as missing. The page would still dismiss itself if it were opened, so a
  // wrongly opened dialog would show up as cancelled instead of missingSiteKey.
  EXPECT_EQ(run(CaptchaChallenge{CaptchaKind::recaptchaV2, QStringLiteral("  ")}),
            CaptchaResult::failed(CaptchaFailure::missingSiteKey));
  EXPECT_TRUE(host.opened.empty());

  // A report with "ok" but no token ends the run without a token or a failure.
  host.onOpen = [](FakeCaptchaHost& h) { h.report(CaptchaResult{QString(), std::nullopt}); };
  const CaptchaResult empty = run(turnstile);
  // This is a third state besides token and failure: code that reads a missing failure as success
  // would go on with an empty token.
  EXPECT_FALSE(empty.solved());
  EXPECT_FALSE(empty.failure);
}

TEST_F(CaptchaDialogTest, AHostThatCannotShowTheDialogCountsAsUnreachable) {
  // The exception must not leave the run. It becomes an ordinary result, the readiness timer is
  // dropped, and nothing is closed because no dialog was shown.
  host.onOpen = [](FakeCaptchaHost&) { throw std::runtime_error("no web view"); };
  EXPECT_EQ(run(turnstile), CaptchaResult::failed(CaptchaFailure::unreachable));
  EXPECT_EQ(host.closes, 0);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// ---- the whole step, behind the registration page's send-code button
// -----------------------------

class CaptchaStepTest : public AccountEntryTest {
 protected:
  // The base set-up comes first because entryDeps() and the fakes belong to the base fixture. The
  // dependencies hold plain pointers into the fixture, so everything they point to must outlive
  // the actions.
  void SetUp() override {
    AccountEntryTest::SetUp();
    RegistrationPageDeps d;
    d.entry = entryDeps();
    d.page = &page;
    d.captcha = &host;
    d.credentials = &credentials;
    d.cleanup = &cleanup;
    d.links = &links;
    actions = std::make_unique<RegistrationPageActions>(d);
    actions->form().email = QStringLiteral("bob@vusk.test");
  }
  std::vector<nlohmann::json> codeRequests() { return bodies("/passport/comm/sendEmailVerify"); }

  FakeCredentials credentials;
  FakeCleanup cleanup;
  FakeLinks links;
  // Declared last, so it is destroyed first, while the fakes it points to still exist.
  std::unique_ptr<RegistrationPageActions> actions;
};

TEST_P(CaptchaStepTest, WhatTheStepSendsAndTellsForEachPanelSetting) {
  const QString sent = QStringLiteral("Verification code sent, please check your email");
  // This text is for Turnstile only. A reCAPTCHA that never gets ready shows the longer text
  // below, which points to the website, although both failures are the same captcha_unreachable.
  const QString loadFailed =
      QStringLiteral("Failed to load the verification service. Check your network and try again");
  const QString unreachable = QStringLiteral(
      "The verification service is unreachable on this network (it is unavailable in some "
      "regions).\nPlease register on the website in a browser, or contact support");
  const QString missingKey = QStringLiteral(
      "The panel has human verification enabled but no site key configured. Please contact "
      "support");
  const QString rejected = QStringLiteral("Verification failed, please try again");
  // What the fake page does once the dialog opens. staysSilent has no branch in the handler below,
  // so only the readiness limit ends such a run.
  enum class Page { reportsToken, rejects, dismisses, staysSilent };
  const struct Case {
    const char* name;
    nlohmann::json config;
    Page page;
    std::optional<CaptchaKind> dialogKind;  // none: no dialog
    // The empty text is a separate value: the request is sent, but with none of the captcha
    // fields, as in the row with the captcha off.
    std::optional<std::string> field;       // the captcha field sent; none: nothing sent
    QStringList toasts;
    QString report;  // "type: kind"; empty: none
  } cases[] = {
      {"captcha off",
       {{"is_captcha", 0}, {"is_recaptcha", 0}},
       Page::reportsToken,
       std::nullopt,
       "",
       {sent},
       {}},
      {"turnstile with blanks and capitals",
       {{"is_captcha", 1}, {"captcha_type", " Turnstile "}, {"turnstile_site_key", "0x4AAA"}},
       Page::reportsToken,
       CaptchaKind::turnstile,
       "turnstile_token",
       {sent},
       {}},
      {"only the legacy switch",
       {{"is_captcha", 0}, {"is_recaptcha", 1}, {"recaptcha_site_key", "6Lc-v2"}},
       Page::reportsToken,
       CaptchaKind::recaptchaV2,
       "recaptcha_data",
       {sent},
       {}},
      {"v3 without its key",
       {{"is_captcha", 1}, {"captcha_type", "recaptcha-v3"}, {"recaptcha_site_key", "6Lc-v2"}},
       Page::reportsToken,
       std::nullopt,
       std::nullopt,
       {missingKey},
       "captcha_missing_site_key: recaptchaV3"},
      {"dismissed",
       {{"is_captcha", 1}, {"captcha_type", "turnstile"}, {"turnstile_site_key", "0x4AAA"}},
       Page::dismisses,
       CaptchaKind::turnstile,
       std::nullopt,
       {},
       {}},
      {"turnstile never ready",
       {{"is_captcha", 1}, {"captcha_type", "turnstile"}, {"turnstile_site_key", "0x4AAA"}},
       Page::staysSilent,
       CaptchaKind::turnstile,
       std::nullopt,
       {loadFailed},
       "captcha_unreachable: turnstile"},
      {"reCAPTCHA never ready",
       {{"is_captcha", 1}, {"captcha_type", "recaptcha"}, {"recaptcha_site_key", "6Lc-v2"}},
       Page::staysSilent,
       CaptchaKind::recaptchaV2,
       std::nullopt,
       {unreachable},
       "captcha_unreachable: recaptchaV2"},
      {"rejected by the widget",
       {{"is_captcha", 1}, {"captcha_type", "recaptcha-v3"}, {"recaptcha_v3_site_key", "6Lc-v3"}},
       Page::rejects,
       CaptchaKind::recaptchaV3,
       std::nullopt,
       {rejected},
       "captcha_rejected: recaptchaV3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setGuestConfig(c.config);
    // All rows share one fixture, so each recorder is emptied here. Otherwise the counts of one
    // row would include the requests, toasts and reports of the rows before it.
    panel.log().clear();
    toasts.toasts.clear();
    issues.events.clear();
    host.opened.clear();
    // The token contains the row's name, for example "tok-only the legacy switch", so a token kept
    // from an earlier row would fail the comparison with the request body.
    host.onOpen = [&c](FakeCaptchaHost& h) {
      if (c.page == Page::reportsToken)
        h.report(CaptchaResult::withToken("tok-" + QString(c.name)));
      if (c.page == Page::rejects) h.report(CaptchaResult::failed(CaptchaFailure::rejected));
      if (c.page == Page::dismisses) h.dismiss();
    };
    drive(actions->sendCodeValidated());
    QCoreApplication::processEvents();

    // A failed ASSERT ends the whole test, not just this row, but it is needed before opened[0] is
    // read.
    ASSERT_EQ(host.opened.size(), c.dialogKind ? 1u : 0u);
    if (c.dialogKind) {
      EXPECT_EQ(host.opened[0].challenge.kind, *c.dialogKind);
      // The base address is an IP literal: the page carries the allowed panel domain's origin.
      EXPECT_EQ(host.opened[0].origin, QString::fromLatin1(kPanelDomain));
    }
    const auto requests = codeRequests();
    ASSERT_EQ(requests.size(), c.field ? 1u : 0u);
    if (c.field) {
      const nlohmann::json& body = requests[0];
      // Exactly the expected field may be present. When the expected field is the empty text it
      // equals none of the names, so all three must be absent.
      for (const char* key : {"turnstile_token", "recaptcha_v3_token", "recaptcha_data"})
        EXPECT_EQ(body.contains(key), *c.field == key) << key;
      if (!c.field->empty()) {
        EXPECT_EQ(body.value(*c.field, std::string()), "tok-" + std::string(c.name));
      }
    }
    EXPECT_EQ(toasts.texts(), c.toasts);
    QStringList reports = issues.titles();
    // A dismissal expects neither toast nor report, since the user chose it. The failures carry
    // the kind in the report, so "v3 without its key" names recaptchaV3 although a v2 key was
    // configured: the keys do not stand in for each other.
    EXPECT_EQ(reports, c.report.isEmpty() ? QStringList{} : QStringList{c.report});
    // The form has to be released on every path, failures included, or the user could not try
    // again.
    EXPECT_FALSE(actions->form().busy);
  }
}

TEST_P(CaptchaStepTest, ASlowPanelConfigurationLetsTheFormGoOnAndARefusalSaysWhy) {
  test::AppLogCapture appLog;
  // The fault applies to one request only. Its 1.5 s is shorter than the 8000 ms in the expected
  // log line, so the step's limit can only expire first because it is counted on the virtual
  // clock.
  panel.setFault("/guest/comm/config", Fault::delayed(std::chrono::milliseconds(1500)).once());
  // Drops the configuration held by the provider, so that the step has to fetch it again and runs
  // into the delay.
  state::invalidate(container, guestConfigProvider);
  // The address is taken already: the panel refuses the registration.
  actions->form().email = QString::fromLatin1(kKnownEmail);
  actions->form().password = QStringLiteral("another-pass-1");
  drive(actions->registerFlow(), true);

  // Without a configuration the step cannot know whether a captcha is wanted, so it opens no
  // dialog and lets the registration go out without a token.
  EXPECT_TRUE(host.opened.empty());
  const auto requests = bodies("/passport/auth/register");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].contains("turnstile_token") || requests[0].contains("recaptcha_data"));
  EXPECT_TRUE(appLog.contains(QStringLiteral("[captcha] 面板配置不可用(timeout after 8000ms)")))
      << appLog.joined().toStdString();
  // The refusal and the hint share one toast: the panel's own text first, then the hint on a new
  // line, because the skipped captcha may be why the panel refused.
  ASSERT_EQ(toasts.texts().size(), 1);
  EXPECT_EQ(toasts.texts()[0],
            QStringLiteral("邮箱已在系统中存在\n") + captchaConfigUnavailableHintText());
  EXPECT_TRUE(credentials.saved.empty());
}

TEST_P(CaptchaStepTest, NoPanelAddressAtAllStopsTheFormWithItsToast) {
  setGuestConfig({{"is_captcha", 1}, {"captcha_type", "turnstile"}, {"turnstile_site_key", "k"}});
  // Loaded before the SDK lets go of its address, so the step knows that a Turnstile captcha is
  // required and only the missing address can stop it.
  loadGuestConfig();
  board::boardSdk().releaseBoardSdkResources(false);  // no base address now
  board::BoardConfig empty(nullptr, clock, panelType(), QStringLiteral("/api/v1"));
  // The step is driven directly, not through the page, so that it can be given the board
  // configuration that has no address.
  CaptchaStep step;
  step.clock = &clock;
  step.container = &container;
  step.host = &host;
  step.page = &page;
  step.board = &empty;
  const CaptchaOutcome outcome = drive(resolveCaptcha(step));
  // Missing fields tell the calling form to stop. A configuration timeout is treated differently:
  // there the registration is still sent.
  EXPECT_FALSE(outcome.fields);
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(
      toasts.texts(),
      QStringList{QStringLiteral("Could not determine the panel address, please try again later")});
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, CaptchaStepTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) {
                           // gtest builds the test names from this text, so it must be unique for
                           // each flavour and contain only letters, digits and underscores.
                           return std::string(testbed::toString(info.param));
                         });

}  // namespace
}  // namespace vusk::panel_api::entry_test
