// The captcha dialog in a real web engine, offscreen: the generated page loads the stand-in
// provider scripts from the stand-in panel over HTTPS (its throw-away CA trusted through the
// script hosts' setting), and its one report crosses the web channel. Every kind gives its
// token; a page that reports twice is heard once; a refusal is rejected; a widget that never
// loads is unreachable after 60 s of the injected clock; a dismissal is cancelled.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/started_task.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel_api/account/captcha.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/panel_holders.h"
#include "platform/credential_store.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/sign_in/captcha_dialog.h"
#include "support/await.h"
#include "support/issue_capture.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "support/web_engine_main.h"
#include "testbed/panel/panel_server.h"
#include "ui_kit/controls/root_navigator.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::account {
namespace {

using panel_api::CaptchaChallenge;
using panel_api::captchaKindName;
using panel_api::CaptchaResult;
using testbed::CaptchaScriptMode;

// Two kinds of time run side by side here. Page loads, TLS and web-channel calls take real time,
// so the tests wait for them with waitUntil and settle. The dialog's 60 s limit runs on the
// virtual clock, which moves when a test advances it. A slow page load therefore does not use up
// the limit, and reaching the limit costs no real minute.
class CaptchaWebTest : public ::testing::Test {
 protected:
  // The order matters: the listener must exist before its base URL can be read into hosts, and the
  // warnings are watched before the scene loads so that load-time warnings count too. The two
  // ASSERTs end the set-up early, because a failed load leaves no root item to put in the window.
  void SetUp() override {
    test::useTestLanguage("en");
    useAccountQmlTypes();
    https = panel.addHttps("captcha", "127.0.0.1", {"localhost"});
    hosts.recaptcha = QString::fromStdString(https.baseUrl());
    // One listener plays both providers. The script path tells them apart, which is why the tests
    // count requests per path and not per host.
    hosts.turnstile = hosts.recaptcha;
    hosts.extraRootsPem = {QString::fromStdString(panel.ca().certPem())};
    installCaptchaDialog(navigator);
    engine.addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(engine);
    loaded =
        test::loadQmlText(engine, test::kRootNavigatorScene, {{"nav", QVariant::fromValue<QObject*>(&navigator)}});
    ASSERT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
    ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    window = std::make_unique<QQuickWindow>();
    window->resize(900, 680);
    // Qt Quick draws an item once it belongs to a window's scene. Setting the visual parent passes
    // no ownership, so loaded.object still has to delete the item.
    qobject_cast<QQuickItem*>(loaded.object.get())->setParentItem(window->contentItem());
    window->show();
    GlobalNavigator::instance().mount(&navigator);
  }
  void TearDown() override {
    GlobalNavigator::instance().unmount(&navigator);
    navigator.dismissAll();
    // Closing takes a few turns of the event loop. Letting them run before the warnings are read
    // means that a QML warning raised while a dialog closes fails the test as well.
    test::settle(50);
    const QStringList problems = test::withoutEngineStartLines(warnings.seen());
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    // The root item goes before the window that shows it. Objects queued with deleteLater are then
    // flushed by hand, since nothing after this point in the method spins the event loop, and the
    // engine member is about to be destroyed.
    loaded.object.reset();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
  }

  // Runs one dialog for `challenge` with the page's origin on the panel's name.
  StartedPtr<CaptchaResult> start(WebEngineCaptchaHost& host, CaptchaChallenge challenge) {
    // Callers declare the host before the run they keep, so on leaving the test the run is dropped
    // first and the host it was given is still alive.
    return startTask<CaptchaResult>(panel_api::runCaptchaDialog(
        host, clock, QStringLiteral("https://panel-a.test:8443/"), std::move(challenge)));
  }
  // Waits in real time, 20 s by default, since the end of the task depends on the page. A run that
  // is still open, or ended without a value, fails the expectation or yields a default result, so
  // the empty optional is not dereferenced.
  CaptchaResult finish(const StartedPtr<CaptchaResult>& run, int ms = 20000) {
    test::waitUntil([&] { return run->done; }, ms);
    EXPECT_TRUE(run->done) << "the dialog did not end";
    if (!run->done || !run->value) return CaptchaResult{};
    return *run->value;
  }
  size_t scriptRequests(const char* path) { return panel.log().count(path); }

  testbed::PanelServer panel;
  testbed::ListenerInfo https;
  CaptchaScriptHosts hosts;
  VirtualClock clock{QDateTime::currentDateTimeUtc()};
  // Members are destroyed in reverse order of declaration, so the engine goes before the navigator
  // that the loaded scene was given as a plain object pointer.
  ui::RootNavigatorState navigator;
  QQmlEngine engine;
  test::QmlWarningCollector warnings;
  test::QmlLoadResult loaded;
  std::unique_ptr<QQuickWindow> window;
};

TEST_F(CaptchaWebTest, EveryKindHandsOverTheStandInToken) {
  struct Case {
    CaptchaKind kind;
    const char* script;
  } cases[] = {{CaptchaKind::turnstile, "/turnstile/v0/api.js"},
               {CaptchaKind::recaptchaV2, "/recaptcha/api.js"},
               {CaptchaKind::recaptchaV3, "/recaptcha/api.js"}};
  for (const Case& c : cases) {
    // The token differs per kind, so a result left over from the previous round could not pass for
    // this one.
    panel.setCaptchaToken("token-of-" + captchaKindName(c.kind).toStdString());
    // Both reCAPTCHA kinds load the same path, so the count is compared with its value before the
    // run. When v3 starts, v2 has already raised it above zero, and a plain check for one request
    // would pass without v3 loading anything.
    const size_t before = scriptRequests(c.script);
    WebEngineCaptchaHost host(hosts);
    auto run = start(host, CaptchaChallenge{c.kind, QStringLiteral("site-key_1")});
    const CaptchaResult result = finish(run);
    EXPECT_EQ(result.token, QString::fromLatin1("token-of-") + captchaKindName(c.kind))
        << captchaKindName(c.kind).toStdString();
    EXPECT_GT(scriptRequests(c.script), before) << "the page loaded the provider script";
    test::settle(50);
    EXPECT_FALSE(navigator.open()) << "the dialog closed with the result";
  }
  // The last request on this path belongs to v3 because v3 is the last case. Its site key travels
  // in the script URL's render parameter, so the server log is enough to check it.
  const auto v3 = panel.log().last("/recaptcha/api.js");
  ASSERT_TRUE(v3);
  EXPECT_EQ(v3->queryValue("render"), "site-key_1");
}

TEST_F(CaptchaWebTest, APageThatReportsTwiceIsHeardOnce) {
  panel.setCaptchaScriptMode(CaptchaScriptMode::ReportTwice);
  panel.setCaptchaToken("first");
  WebEngineCaptchaHost host(hosts);
  int reports = 0;
  auto run = start(host, CaptchaChallenge{CaptchaKind::turnstile, QStringLiteral("k")});
  // The bridge can be reached only once the dialog is open, and the counter has to be connected
  // before the page's first report comes in, or that report would be missed.
  test::waitUntil([&] { return host.openDialog() != nullptr; });
  ASSERT_TRUE(host.openDialog());
  QObject::connect(&host.openDialog()->bridge(), &CaptchaBridge::called,
                   [&](const QVariantList&) { ++reports; });
  EXPECT_EQ(finish(run).token, QStringLiteral("first"));
  test::settle(300);  // the stand-in's second report would have come by now
  // The counter sits on the bridge's own signal, ahead of the dialog's result. It would read 2 if
  // the page passed both reports on, even though the result would still hold just one token.
  EXPECT_EQ(reports, 1) << "the page's own guard let one report through";
  EXPECT_FALSE(navigator.open());
}

TEST_F(CaptchaWebTest, TheProvidersRefusalIsRejected) {
  panel.setCaptchaScriptMode(CaptchaScriptMode::Fail);
  for (CaptchaKind kind :
       {CaptchaKind::turnstile, CaptchaKind::recaptchaV2, CaptchaKind::recaptchaV3}) {
    // A fresh host per kind keeps one refused dialog from affecting the next; the script mode set
    // above holds for the whole loop.
    WebEngineCaptchaHost host(hosts);
    auto run = start(host, CaptchaChallenge{kind, QStringLiteral("k")});
    EXPECT_EQ(finish(run), CaptchaResult::failed(CaptchaFailure::rejected))
        << captchaKindName(kind).toStdString();
  }
}

TEST_F(CaptchaWebTest, AWidgetThatNeverLoadsIsUnreachableAfterSixtyVirtualSeconds) {
  panel.setCaptchaScriptMode(CaptchaScriptMode::NeverLoads);
  WebEngineCaptchaHost host(hosts);
  auto run = start(host, CaptchaChallenge{CaptchaKind::turnstile, QStringLiteral("k")});
  // The request in the log proves that the page is up and has asked for its script. Without this
  // wait the time-out could be reached before the page had loaded, and the test would say nothing
  // about a widget that hangs.
  test::waitUntil([&] { return scriptRequests("/turnstile/v0/api.js") > 0; }, 15000);
  ASSERT_GT(scriptRequests("/turnstile/v0/api.js"), 0u);
  test::settle(200);
  // 59,000 ms leaves the dialog one second short of its limit; the further 1,000 ms below make
  // exactly 60,000. The pair pins the limit from both sides.
  clock.advance(Millis(59'000));
  test::settle(50);
  EXPECT_FALSE(run->done) << "still waiting before the limit";
  EXPECT_TRUE(navigator.open());
  clock.advance(Millis(1'000));
  EXPECT_EQ(finish(run), CaptchaResult::failed(CaptchaFailure::unreachable));
  test::settle(50);
  EXPECT_FALSE(navigator.open()) << "the time-out closed the dialog";
}

// The page is left waiting, so neither a token nor a refusal can end the run before the dismissal
// does.
TEST_F(CaptchaWebTest, DismissingTheDialogCancelsQuietly) {
  panel.setCaptchaScriptMode(CaptchaScriptMode::Wait);
  WebEngineCaptchaHost host(hosts);
  auto run = start(host, CaptchaChallenge{CaptchaKind::recaptchaV2, QStringLiteral("k")});
  test::waitUntil([&] { return scriptRequests("/recaptcha/api.js") > 0; }, 15000);
  test::settle(200);
  ASSERT_TRUE(navigator.open());
  // Pictures are taken on request only: the extra 1.5 s of real time would slow down an ordinary
  // run.
  if (qEnvironmentVariableIsSet("VUSK_VIEW_SHOTS")) {
    test::settle(1500);  // the widget waiting for its click
    test::saveViewShot(window->grabWindow(), QStringLiteral("captcha-dialog"));
  }
  navigator.barrierTapped();
  EXPECT_EQ(finish(run), CaptchaResult::failed(CaptchaFailure::cancelled));
  // This passes the whole 60 s limit after the end. A timer still running would fire here and
  // could turn cancelled into unreachable.
  clock.advance(Millis(60'000));
  EXPECT_EQ(*run->value, CaptchaResult::failed(CaptchaFailure::cancelled))
      << "the timer went with the dismissal";
}

TEST_F(CaptchaWebTest, AnUntrustedScriptHostNeverLoadsTheWidget) {
  // The roots are cleared before the host is built from hosts. The panel's certificate then has no
  // trusted issuer, and the outcome is the same as for a script that hangs: silence until the
  // limit.
  hosts.extraRootsPem.clear();
  WebEngineCaptchaHost host(hosts);
  auto run = start(host, CaptchaChallenge{CaptchaKind::turnstile, QStringLiteral("k")});
  // Real time for the connection to be tried and refused; the virtual clock stands still
  // meanwhile, so a result at this point could not come from the time-out.
  test::settle(1500);
  EXPECT_FALSE(run->done) << "a refused certificate loads no script, so nothing reports";
  clock.advance(Millis(60'000));
  EXPECT_EQ(finish(run), CaptchaResult::failed(CaptchaFailure::unreachable));
}

// The whole captcha step of a form with this dialog: the panel's public configuration, the
// process panel SDK on the stand-in's loopback address, and a remote configuration naming the
// panel by its domain.
class CaptchaStepWebTest : public CaptchaWebTest {
 protected:
  static constexpr const char* kPanelDomain = "https://panel.vusk.test";

  // The page counts as shown throughout, so a captcha step is not cut short because its form went
  // away.
  struct ShownPage final : panel_api::PageLiveness {
    bool isShown() const override { return true; }
  };

  void SetUp() override {
    CaptchaWebTest::SetUp();
    api = panel.addHttp("api", "127.0.0.1");
    shared = SharedPreferences::load(dir.filePath(QStringLiteral("prefs.json")).toStdString());
    prefs = std::make_unique<PreferencesStore>(shared);
    // The SDK gets the system clock because its requests to the panel are real, while the board
    // configuration and the dialog stay on the virtual one.
    board::BoardSdkDeps deps{.clock = &systemClock(), .credentials = &creds, .prefs = prefs.get()};
    test::awaitTask(board::boardSdk().initializeBoardSdk(QString::fromStdString(api.baseUrl()),
                                                         QStringLiteral("/api/v1"), {}, {}, {},
                                                         QStringLiteral("xboard"), deps));
    services = std::make_unique<panel_api::PanelServices>(board::boardSdk(), systemClock());
    config = std::make_unique<board::BoardConfig>(nullptr, clock, QStringLiteral("xboard"),
                                                  QStringLiteral("/api/v1"));
    // The remote configuration names the panel by domain, whereas the SDK was started on a
    // loopback URL. The two differ on purpose, so the page's origin shows which one was chosen.
    config->applyRemoteConfigJson(
        board::Json{
            {"panelType", "xboard"},
            {"panels",
             {{"xboard", board::Json::array({{{"url", kPanelDomain}, {"description", "main"}}})}}}},
        QStringLiteral("live"));
    panel_api::PanelServices* s = services.get();
    // The handle captures a plain pointer to services, so the provider must not be asked again
    // once TearDown has reset them.
    container.holder(panel_api::boardSdkProvider)
        .set(panel_api::PanelSdkHandle{
            [s]() -> QCoro::Task<panel_api::PanelServices*> { co_return s; }, 1});
  }
  // The SDK's resources are released before the services built on it, and the base class comes
  // last because it takes down the window and scene that a dialog lives in.
  void TearDown() override {
    board::boardSdk().releaseBoardSdkResources(false);
    services.reset();
    CaptchaWebTest::TearDown();
  }

  // The step borrows pointers to fixture members, and the wait keeps this frame and the step alive
  // until the run ends. After 20 s the expectation fails and an empty outcome is returned.
  panel_api::CaptchaOutcome resolve(WebEngineCaptchaHost& host) {
    panel_api::CaptchaStep step{&clock, &container, &host, &page, config.get()};
    auto run = startTask<panel_api::CaptchaOutcome>(panel_api::resolveCaptcha(step));
    test::waitUntil([&] { return run->done; }, 20000);
    EXPECT_TRUE(run->done);
    return run->done && run->value ? *run->value : panel_api::CaptchaOutcome{};
  }

  QTemporaryDir dir;
  testbed::ListenerInfo api;
  std::shared_ptr<SharedPreferences> shared;
  std::unique_ptr<PreferencesStore> prefs;
  platform::MemoryCredentialStore creds;
  std::unique_ptr<panel_api::PanelServices> services;
  std::unique_ptr<board::BoardConfig> config;
  state::Container container;
  ShownPage page;
  test::ToastCapture toasts;
  // The clock is a member of the base class, so it is already constructed when this initialiser
  // uses it.
  test::IssueCapture issues{clock};
};

TEST_F(CaptchaStepWebTest, APaddedTurnstileTypeGivesItsTokenFromAPageOfTheNamedPanel) {
  // The type is padded and capitalised, yet must be read as turnstile. Both site keys are present,
  // so the choice of widget has to come from the type and not from whichever key is filled in.
  panel.setGuestConfig({{"is_captcha", 1},
                        {"captcha_type", " Turnstile "},
                        {"turnstile_site_key", "0x4AAAA-key"},
                        {"recaptcha_site_key", "6Lc-v2"}});
  panel.setCaptchaToken("cf-token");
  WebEngineCaptchaHost host(hosts);
  const panel_api::CaptchaOutcome outcome = resolve(host);
  ASSERT_TRUE(outcome.fields);
  EXPECT_EQ(
      *outcome.fields,
      (panel_api::CaptchaFields{{QStringLiteral("turnstile_token"), QStringLiteral("cf-token")}}));
  EXPECT_FALSE(outcome.configUnavailable);
  EXPECT_TRUE(toasts.texts().isEmpty());
  const auto script = panel.log().last("/turnstile/v0/api.js");
  ASSERT_TRUE(script) << "Turnstile's script, not reCAPTCHA's";
  EXPECT_EQ(panel.log().count("/recaptcha/api.js"), 0u);
  // The stand-in's loopback address loses to the panel's name: the page's origin says so.
  EXPECT_EQ(script->header("referer").rfind(kPanelDomain, 0), 0u) << script->header("referer");
}

TEST_F(CaptchaStepWebTest, ABlankSiteKeyToastsAndReportsWithoutADialog) {
  // Three spaces are not an empty string, but they must count as a missing key.
  panel.setGuestConfig(
      {{"is_captcha", 1}, {"captcha_type", "turnstile"}, {"turnstile_site_key", "   "}});
  WebEngineCaptchaHost host(hosts);
  int opened = 0;
  // Counting at the signal also catches a dialog that opens and closes again during the step,
  // which a single look at navigator.open() afterwards would miss.
  QObject::connect(&navigator, &ui::RootNavigatorState::dialogChanged, [&] {
    if (navigator.open()) ++opened;
  });
  const panel_api::CaptchaOutcome outcome = resolve(host);
  EXPECT_FALSE(outcome.fields) << "the form stops";
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral("The panel has human verification enabled but no site key "
                                       "configured. Please contact support")});
  EXPECT_EQ(issues.titles(), QStringList{QStringLiteral("captcha_missing_site_key: turnstile")});
  EXPECT_EQ(panel.log().count("/turnstile/v0/api.js"), 0u);
}

}  // namespace
}  // namespace vusk::screens::account

// Qt wants WebEngine initialised before the QGuiApplication exists, so the program starts through
// the web engine runner and not through gtest's stock main.
int main(int argc, char** argv) { return vusk::test::runWebEngineTests(argc, argv); }
