// The "/login" route in the application view over the sign-in page's binding: a signed-out
// user sees the sign-in page; the panel connection's start-up begins only after the page's
// first frame, once per page; its failure shows the failure card; and the page follows the
// remote configuration's unreadable flag while it is shown.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/user_messages.h"
#include "l10n/catalogue_message_source.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/build_constants.h"
#include "panel/domain_status.h"
#include "panel/panel_errors.h"
#include "panel/panel_startup.h"
#include "panel/remote_config_manager.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_store.h"
#include "platform/credential_store.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/sign_in/sign_in_page.h"
#include "shell/app/application_state.h"
#include "shell/composition/sign_in_page_binding.h"
#include "shell/router/app_router.h"
#include "shell/view/app_view.h"
#include "state/app_holders.h"
#include "state/tun_switch.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/screen_teardown.h"
#include "support/temp_root.h"

namespace vusk::shell {
namespace {

using vusk::test::shown;

// With a clock, each turn also moves it on by 200 ms (at most a minute of virtual time).
bool runUntil(const std::function<bool()>& done, VirtualClock* clock = nullptr) {
  // Without a clock the wait runs in real time and virtual time stands still, which suits changes
  // that need only the event loop.
  if (!clock) {
    vusk::test::waitUntil(done, 3000);
    return done();
  }
  // The condition is tested before each turn, so one that already holds moves the clock not at
  // all. The limit is 300 turns of 200 ms, which is 60 s of virtual time, though far less real
  // time.
  for (int i = 0; i < 300 && !done(); ++i) {
    // The clock moves first and events are processed after it, so work posted by a timer that has
    // just fired can run in the same turn.
    clock->advance(std::chrono::milliseconds(200));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return done();
}

// Refuses each login at once with false and counts the attempts, so no panel is contacted.
struct NoLogin final : panel_api::LoginFlowEntry {
  QCoro::Task<bool> loginFlow(QString, QString, std::optional<QString>) override {
    ++calls;
    co_return false;
  }
  int calls = 0;
};

// Gives a fixed verdict without touching the network, which keeps a failed start-up's outcome the
// same on any machine.
struct AnsweringProbe final : panel_api::ConnectivityProbe {
  QCoro::Task<NetVerdict> probeConnectivity() override { co_return NetVerdict::serverUnreachable; }
};

// The fixture builds a real start-up notifier whose one refresh step fails, and a binding whose
// frame queue is moved by hand. A test thereby decides when the first frame ends and can look at
// the state on either side of it.
class SignInRouteTest : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    installCatalogueMessageSource();
    screens::account::useAccountQmlTypes();
    // These overrides come before the binding and the router are created, so the pages they open
    // find a signed-out account kept in the temporary folder.
    container.overrideValue(panel_api::hasStoredTokenHolder, false);
    container.overrideValue(
        panel_api::storageProvider,
        std::shared_ptr<panel_api::AccountStorage>(std::make_shared<panel_api::SharedPrefsStorage>(
            SharedPreferences::load(tempPath("prefs.json")))));
    container.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("p.json")));
    board::StartupDeps d;
    d.clock = &clock;
    d.board = [this] { return &config; };
    d.refreshRemoteConfigNow = [this]() -> QCoro::Task<void> {
      // Counted before the throw, so a failed attempt is counted too; the tests use it to tell one
      // start from several.
      ++refreshes;
      throw board::PlainError(QStringLiteral("Panel list is empty"));
      // Not reached, but needed: it makes the lambda a coroutine. The error then travels inside
      // the returned task to whoever awaits it, instead of being thrown at the call.
      co_return;
    };
    init = std::make_unique<board::InitializationNotifier>(std::move(d), domains);
    binding = std::make_unique<SignInPageBinding>(SignInPageBindingParts{
        .clock = clock,
        .container = container,
        .frames = frames,
        .prefs = *prefs,
        .initialization = *init,
        .provider = provider,
        .login = login,
        .secureStore = secure,
        .probe = probe,
        .config = &config,
    });
    router = makeAppRouter(signIn, QStringLiteral("/login"));
  }
  // The failure flag and the SDK object are reached through free functions and outlive the
  // fixture, so they are put back here for the next test.
  void TearDown() override {
    board::remoteConfigFailedNotifier().set(false);
    board::boardSdk().releaseBoardSdkResources(false);
  }

  // Declaration order matters because destruction runs backwards: the binding goes before the
  // notifier, preferences, login and probe it was given, and the clock and container outlast them
  // all.
  VirtualClock clock;
  state::Container container;
  vusk::test::ManualAfterFrame frames;
  board::BoardConfig config{nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1")};
  board::DomainStatusNotifier domains{clock};
  board::BoardSdkProvider provider{board::SdkProviderDeps{}};
  platform::MemoryCredentialStore secure;
  NoLogin login;
  AnsweringProbe probe;
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<board::InitializationNotifier> init;
  std::unique_ptr<SignInPageBinding> binding;
  AccountSignInState signIn{container};
  std::unique_ptr<AppRouter> router;
  int refreshes = 0;
};

// The same model is inspected in three stages: loaded with the start-up queued, then started by
// the end of the frame, then failed.
TEST_F(SignInRouteTest, TheLoginRouteShowsTheSignInPageAndStartsThePanelAfterItsFrame) {
  AppViewModel viewModel(container, *router);
  QQmlEngine engine;
  // The view is created after the engine and released by hand at the end of the test, so its items
  // never outlive the engine that runs them.
  auto r = vusk::test::loadQml(engine, QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/AppView.qml")),
                               {{"router", QVariant::fromValue<QObject*>(router.get())},
                                {"viewModel", QVariant::fromValue<QObject*>(&viewModel)},
                                {"signInPages", QVariant::fromValue<QObject*>(binding.get())},
                                {"width", 900},
                                {"height", 680}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QObject* view = r.object.get();
  QQuickItem* page = shown(view, QStringLiteral("signInPage"));
  ASSERT_TRUE(page) << "a signed-out user lands on the sign-in page";
  EXPECT_FALSE(shown(view, QStringLiteral("placeholder_login")));
  // The model is read through the item's property, so the checks below concern the very object the
  // QML page shows.
  QObject* model = page->property("model").value<QObject*>();
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->property("configLoading").toBool());

  // The start-up is queued for after the frame: nothing before it, one start per page.
  EXPECT_EQ(frames.pending(), 1u);
  EXPECT_EQ(init->state().status, board::InitializationStatus::idle);
  EXPECT_EQ(refreshes, 0);
  // Releases the queued callback, as the end of a drawn frame would.
  frames.frameEnded();
  // The clock is passed so that delays on the way to the failure go by in virtual time.
  ASSERT_TRUE(runUntil([&] { return init->state().status == board::InitializationStatus::failed; },
                       &clock));
  // Still one after all the turns the wait needed, so neither the failure nor the passing time set
  // off another refresh.
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(frames.pending(), 0u);
  // The status changes before the view has necessarily caught up, so the failure text is waited
  // for separately.
  ASSERT_TRUE(runUntil([&] { return shown(view, QStringLiteral("init-fail-text")) != nullptr; }));
  EXPECT_TRUE(shown(view, QStringLiteral("signInFailureCard")));
  EXPECT_FALSE(model->property("configLoading").toBool());
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  r.object.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The sources read the remote configuration's failure flag; its changes reach the page through
// the page's own start (once per change, and only while the page is shown).
TEST_F(SignInRouteTest, TheSourcesReadTheUnreadableFlagAndThePageFollowsItWhileShown) {
  // Built straight over the notifier, without any page. It was never started, and the facts report
  // that idle state as loading.
  ServiceSignInSources sources(*init, &config);
  EXPECT_EQ(sources.facts().startup, screens::account::SignInStartup::loading);
  EXPECT_FALSE(sources.facts().remoteConfigUnreadable);
  EXPECT_FALSE(sources.facts().mailLoginEnabled) << "no configuration loaded";
  board::remoteConfigFailedNotifier().set(true);
  EXPECT_TRUE(sources.facts().remoteConfigUnreadable);
  board::remoteConfigFailedNotifier().set(false);

  // Handed to newPage in place of the QML route item; it also serves as the connection's context,
  // so the counting lambda is disconnected when it goes.
  QObject route;
  auto* page = qobject_cast<screens::account::SignInPageModel*>(binding->newPage(&route));
  ASSERT_TRUE(page);
  // Lets events queued by the page's creation run before counting begins, so rebuilds holds only
  // what the flag causes.
  QCoreApplication::processEvents();
  int rebuilds = 0;
  QObject::connect(page, &screens::account::SignInPageModel::changed, &route, [&] { ++rebuilds; });
  board::remoteConfigFailedNotifier().set(true);
  // Checked with no event processing in between: the flag's change must reach the page within the
  // set call itself.
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(page->failureKey(), QStringLiteral("config-unreadable-text"));
  page->close();
  board::remoteConfigFailedNotifier().set(false);
  // The flag did change again here, from true to false, so the unchanged count shows that close
  // ended the page's listening.
  EXPECT_EQ(rebuilds, 1) << "a closed page hears nothing";
}

// The build's greeting reaches the page the route opens: it replaces the title and the
// subtitle with every "{app}" named; unset, blank or not Base64 the page greets as usual.
TEST_F(SignInRouteTest, TheBuildsGreetingReplacesTitleAndSubtitleOnThePageTheRouteOpens) {
  // Encodes a readable text into the form the setting is expected in, which leaves the plain text
  // visible in the table.
  const auto b64 = [](const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
  };
  const QString welcome = userMessage("welcomeBack", "Welcome back");
  const QString toContinue = userMessage(
      "loginToContinueAccount", "Log in to your {1} account to continue", QStringLiteral("Tolvi"));
  struct Case {
    const char* name;
    QString setting;
    QString title, subtitle;
  } cases[] = {
      {"set", b64(QStringLiteral("Hi, {app} users of {app}\nsecond line")),
       QStringLiteral("Hi, Tolvi users of Tolvi"), QString()},
      {"unset", QString(), welcome, toContinue},
      {"blank", b64(QStringLiteral("  \r\n ")), welcome, toContinue},
      {"not Base64", QStringLiteral("*** not base64 ***"), welcome, toContinue},
  };
  for (const Case& c : cases) {
    // Each case starts from the compiled defaults, so nothing but the greeting differs and no case
    // inherits the one before.
    board::BuildSettings settings = board::BuildSettings::compiledDefaults();
    settings.loginSubtitle = c.setting;
    // Set before the page is created, since the greeting is checked on a new page and not on one
    // that is already open.
    board::setBuildSettingsForTest(settings);
    QObject route;
    auto* page = qobject_cast<screens::account::SignInPageModel*>(binding->newPage(&route));
    ASSERT_TRUE(page) << c.name;
    EXPECT_EQ(page->title(), c.title) << c.name;
    EXPECT_EQ(page->subtitle(), c.subtitle) << c.name;
    page->close();
  }
  // The build settings are shared by the whole process, so the defaults are restored for later
  // tests.
  board::setBuildSettingsForTest(board::BuildSettings::compiledDefaults());
}

// The language button leads the sign-in page's app bar; a pick is stored as the app's locale
// and the root view switches to it, the stored text marked in the menu exactly.
TEST_F(SignInRouteTest, TheLanguageMenuOnTheSignInPageStoresThePickAndSwitchesTheRootLocale) {
  // Written before the view model exists, so the view starts in a known locale and the pick of
  // "en" below is a real change.
  updateAppSettings(container, [](AppSettingProps& s) { s.locale = "zh_CN"; });
  AppViewModel viewModel(container, *router);
  QQmlEngine engine;
  auto r = vusk::test::loadQml(engine, QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/AppView.qml")),
                               {{"router", QVariant::fromValue<QObject*>(router.get())},
                                {"viewModel", QVariant::fromValue<QObject*>(&viewModel)},
                                {"signInPages", QVariant::fromValue<QObject*>(binding.get())},
                                {"width", 900},
                                {"height", 680}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  QObject* view = r.object.get();
  ASSERT_TRUE(runUntil([&] { return shown(view, QStringLiteral("signInPage")) != nullptr; }));
  QQuickItem* button = shown(view, QStringLiteral("languageMenuButton"));
  ASSERT_TRUE(button) << "the language button is in the sign-in page's app bar";
  QQuickItem* slot = shown(view, QStringLiteral("languagePickerSlot"));
  ASSERT_TRUE(slot);
  EXPECT_EQ(viewModel.localeText(), QStringLiteral("zh_CN"));

  // Taken from the binding and not from the view, so it stays usable while the page around the
  // button is rebuilt.
  QObject* menu = binding->languageMenu();
  // Reads the items afresh at each call and gathers every marked code, so comparing with a
  // one-element list also proves that no second language is marked.
  auto selected = [&] {
    QStringList codes;
    for (const QVariant& v : menu->property("items").toList())
      if (v.toMap().value("selected").toBool()) codes << v.toMap().value("code").toString();
    return codes;
  };
  EXPECT_EQ(selected(), QStringList{"zh_CN"});
  // The menu is called by method name, and the assertion catches a name or argument type that does
  // not match.
  ASSERT_TRUE(QMetaObject::invokeMethod(menu, "choose", Q_ARG(QString, QStringLiteral("en"))));
  // The stored value is checked straight after the pick, while the view model's locale on the next
  // line may follow a little later and is waited for.
  EXPECT_EQ(container.read(holders::appSettingProvider).locale, std::optional<std::string>("en"));
  ASSERT_TRUE(runUntil([&] { return viewModel.localeText() == QStringLiteral("en"); }));
  EXPECT_EQ(selected(), QStringList{"en"});
  // Searched for again because the locale change rebuilds the page; the button found earlier may
  // no longer exist.
  ASSERT_TRUE(runUntil([&] { return shown(view, QStringLiteral("languageMenuButton")) != nullptr; }))
      << "the rebuilt page keeps its language button";
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  r.object.reset();
  // Deferred deletions are delivered while the engine and view model, both locals of this test,
  // are still alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace vusk::shell
