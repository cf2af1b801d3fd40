// The settings page in the application view: the user centre's entry pushes it above the
// routes titled "Tools", a switch flipped on it reaches the settings document, its network
// settings tile pushes that page on top, the theme-colour tile's picker opens on the root
// navigator, the DNS-tools view shows under the network page's TUN heading and as the DNS query
// page, and the back button closes the pages one by one.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>

#include "foundation/shared_preferences.h"
#include "panel/account_holders.h"
#include "panel/panel_startup.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_store.h"
#include "panel_api/screen_actions/log_rows.h"
#include "screens/nodes/routing/app_routing_page.h"
#include "screens/settings/general/settings_page.h"
#include "screens/settings/network/network_page.h"
#include "screens/tools/dns/dns_query_page.h"
#include "settings_actions/settings_holders.h"
#include "shell/app/application_state.h"
#include "shell/composition/settings_page_binding.h"
#include "shell/router/app_router.h"
#include "shell/view/app_view.h"
#include "shell/view/shell_pages.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "state/tun_switch.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/theme/skin.h"

namespace vusk::shell {
namespace {

using vusk::test::shown;

// The condition is evaluated once more after the wait, so the result is its state on return and
// not whether the wait ended early. Tests wrap it in ASSERT_TRUE when later lines depend on the
// outcome.
bool runUntil(const std::function<bool()>& done) {
  vusk::test::waitUntil(done, 3000);
  return done();
}

// Stands in for the running client: each command is accepted and does nothing, the profile task
// finishes as soon as it is run, and the VPN reads as disconnected. A test can therefore flip
// settings without a core being started or reloaded.
struct QuietControl final : SettingsControl {
  void applyProfile(bool) override {}
  QCoro::Task<void> runApplyProfile(bool) override { co_return; }
  void setTunEnabled(bool) override {}
  void scheduleCoreSetup() override {}
  bool isVpnConnected() override { return false; }
};

// The fixture wires a real container, router, page stack and binding together over a temporary
// folder. SetUp opens no page and loads no QML: a test picks its skin, calls loadView if it needs
// items on screen, then opens pages through the binding. Page models can be read through topBody
// even when no view is loaded.
class SettingsPageBindingTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    test::useTestLanguage("en");
    // This state is reached through a free function and outlives a test, so it is replaced by a
    // fresh value here. The version set next is the one the About row must show later, as "Tolvi
    // v2.3.4".
    globalAppState() = GlobalAppState{};
    globalAppState().packageInfo.version = "2.3.4";
    SharedPreferences::forgetInstances();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    developerModeNotifier(*prefs).set(false);
    // Kept as a string of its own because tests set another skin id; TearDown puts this one back
    // for whatever runs next in the process.
    previousSkin = std::string(ui::buildTimeSkinId());
    // The account overrides come before the sign-in state and the router are built from this
    // container, so both start out with no stored token and an account store in the temporary
    // folder.
    container.overrideValue(panel_api::hasStoredTokenHolder, false);
    container.overrideValue(
        panel_api::storageProvider,
        std::shared_ptr<panel_api::AccountStorage>(std::make_shared<panel_api::SharedPrefsStorage>(
            SharedPreferences::load(tempPath("account.json")))));
    container.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
    signIn = std::make_unique<AccountSignInState>(container);
    router = makeAppRouter(*signIn, QStringLiteral("/"));
    // The parts left out here, such as readProfileConfig and actions, keep their defaults. Tests
    // that need them build another binding over the same pages and dialogs.
    binding = std::make_unique<SettingsPageBinding>(SettingsPageBindingParts{
        .clock = clock,
        .container = container,
        .prefs = *prefs,
        .controller = control,
        .core = [] { return nullptr; },
        .hooks = hooks,
        .pages = pages,
        .dialogs = dialogs,
        .global = globalAppState(),
    });
    viewModel = std::make_unique<AppViewModel>(container, *router);
  }
  // The order matters: the view goes first so that no QML item still shows a page model, then the
  // pages, and only then the binding, view model and router they were made with. The sign-in state
  // goes after the router, which was built from a reference to it. The preferences stay alive
  // because the developer-mode reset still needs them.
  void TearDown() override {
    dialogs.dismissAll();
    view.reset();
    pages.clear();
    // Objects released with deleteLater are destroyed only when their DeferredDelete event is
    // delivered. No event loop is running here, so the events are sent by hand while the binding
    // still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A closed logs page's row measurement goes on alone to its end on the pages' clock (after
    // the narrow window's delay), as the client's event loop would run it.
    clock.advance(panel_api::kMobileWarmupDelay);
    binding.reset();
    viewModel.reset();
    router.reset();
    signIn.reset();
    ui::setBuildTimeSkinId(previousSkin);
    developerModeNotifier(*prefs).set(false);
    test::resetTestLanguage();
    TempDirFixture::TearDown();
  }

  // ASSERT_TRUE can only be used in a function returning void, so the loaded object and its
  // problems are handed over through members. The collector watches the engine before the load,
  // which lets it see warnings from the first bindings on.
  void loadView() {
    warnings = std::make_unique<test::QmlWarningCollector>();
    warnings->watch(engine);
    auto r = test::loadQml(engine, QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/AppView.qml")),
                           {{"router", QVariant::fromValue<QObject*>(router.get())},
                            {"viewModel", QVariant::fromValue<QObject*>(viewModel.get())},
                            {"shellPages", QVariant::fromValue<QObject*>(&pages)},
                            {"width", 900},
                            {"height", 680}});
    // The load problems are streamed into the message, so a QML error shows up in the test output
    // and not just as a null object.
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    problems = r.problems;
    view = std::move(r.object);
  }
  // Call it after loadView, which creates the collector. It checks two sources: the problems of
  // the load itself, and the warnings seen since then.
  void expectNoWarnings() {
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    QStringList qml;
    for (const QString& w : warnings->seen())
      if (w.contains(QLatin1String(".qml"))) qml << w;
    EXPECT_TRUE(qml.isEmpty()) << qml.join('\n').toStdString();
  }
  // Gives the model behind the uppermost page. The cast yields null when the top entry is of
  // another type, and the callers cast the result again, so a wrong page fails their ASSERT_TRUE
  // instead of being used.
  QObject* topBody() {
    auto* entry = qobject_cast<ToolPageEntry*>(pages.modelAt(pages.depth() - 1));
    return entry ? entry->body() : nullptr;
  }

  // Members are destroyed in reverse order, so what is declared early outlives what is built on
  // it: the clock, container and preferences outlive the binding, and the engine outlives the view
  // and the warning collector.
  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  QuietControl control;
  SettingsActionHooks hooks;
  ShellPageStack pages;
  ui::RootNavigatorState dialogs;
  std::unique_ptr<AccountSignInState> signIn;
  std::unique_ptr<AppRouter> router;
  std::unique_ptr<SettingsPageBinding> binding;
  std::unique_ptr<AppViewModel> viewModel;
  std::string previousSkin;
  QQmlEngine engine;
  std::unique_ptr<test::QmlWarningCollector> warnings;
  std::unique_ptr<QObject> view;
  QStringList problems;
};

// Follows one switch all the way: the item is activated in the view, then the value is read from
// the container and from the global state, so a change that stops at the page model would fail.
TEST_F(SettingsPageBindingTest, TheEntryPushesToolsAndASwitchOnItReachesTheSettings) {
  // The skin is chosen before the view is loaded, so the QML is created under it from the start.
  ui::setBuildTimeSkinId("classic");
  loadView();
  binding->openSettingsPage();
  ASSERT_EQ(pages.depth(), 1);
  ASSERT_TRUE(runUntil([&] { return shown(view.get(), QStringLiteral("settingsSections")); }));
  QQuickItem* title = shown(view.get(), QStringLiteral("appBarTitle"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->property("text").toString(), QStringLiteral("Tools"));
  EXPECT_TRUE(shown(view.get(), QStringLiteral("toolPageBack")));
  EXPECT_TRUE(shown(view.get(), QStringLiteral("pushedPages"))) << "above the routes";
  auto* page = qobject_cast<screens::settings::SettingsPageModel*>(topBody());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->row(QStringLiteral("about"))->subtitle, QStringLiteral("Tolvi v2.3.4"));

  QQuickItem* row = nullptr;
  // The lambda assigns while it tests, so row holds the item found by the last poll once the wait
  // succeeds. The inner parentheses mark the assignment as intended.
  ASSERT_TRUE(runUntil([&] { return (row = shown(view.get(), QStringLiteral("networkRow_autoLaunch"))); }));
  // The row's activate is reached by name through the meta-object, as the test has no C++ type for
  // the QML item.
  QMetaObject::invokeMethod(row, "activate");
  // The wait is on the provider's value; the global document is compared only after it has
  // changed.
  ASSERT_TRUE(runUntil([&] { return container.read(holders::appSettingProvider).autoLaunch; }));
  EXPECT_TRUE(globalAppState().config.appSetting.autoLaunch) << "the app state's document too";
  // Read after auto-launch has been switched on, which is the state in which the general section
  // must list this row.
  EXPECT_TRUE(page->rowKeys(QStringLiteral("general")).contains(QStringLiteral("silentLaunch")));
  expectNoWarnings();
}

// Pages are counted by depth throughout: 1 for settings, 2 for the network page, 3 while a tool
// page is open, then back down to 0.
TEST_F(SettingsPageBindingTest, TheNetworkTilePushesItsPageAndBackClosesThemOneByOne) {
  ui::setBuildTimeSkinId("classic");
  loadView();
  binding->openSettingsPage();
  auto* page = qobject_cast<screens::settings::SettingsPageModel*>(topBody());
  ASSERT_TRUE(page);
  page->tapRow(QStringLiteral("basicConfig"));
  // Tapping a tile need not push at once, so the depth is waited for before topBody is read;
  // otherwise the cast could still get the settings page.
  ASSERT_TRUE(runUntil([&] { return pages.depth() == 2; }));
  EXPECT_TRUE(qobject_cast<screens::settings::NetworkSettingsPageModel*>(topBody()));
  ASSERT_TRUE(runUntil([&] { return shown(view.get(), QStringLiteral("networkSections")); }));
  EXPECT_FALSE(shown(view.get(), QStringLiteral("settingsSections"))) << "under the new page";
  QQuickItem* title = shown(view.get(), QStringLiteral("appBarTitle"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->property("text").toString(), QStringLiteral("Network settings"));

  // Pages the app has: each tile pushes its own.
  for (const char* key : {"about", "ruleMatch", "dnsQuery", "connections", "realtimeMonitor", "logs",
                          "unlockCheck", "networkDiagnostics"}) {
    // Names the key in any failure inside this turn, since the assertions are the same for all
    // eight keys.
    SCOPED_TRACE(key);
    // Each turn starts with the network page on top, so before is 2, the push makes it 3 and the
    // pop brings it back to 2. A page that failed to open would show up here as an unchanged
    // depth.
    const int before = pages.depth();
    EXPECT_TRUE(binding->openToolPage(QString::fromLatin1(key), QStringLiteral("T")));
    EXPECT_EQ(pages.depth(), before + 1);
    ASSERT_TRUE(runUntil([&] { return shown(view.get(), QStringLiteral("toolPageFrame")); }));
    pages.pop();
    // Delivers the popped page's deferred deletion now, so it does not linger into the next key's
    // turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Looked up only after the loop, when the network page is on top again; an item found earlier
  // could belong to a page that is gone.
  QQuickItem* back = shown(view.get(), QStringLiteral("toolPageBack"));
  ASSERT_TRUE(back);
  QMetaObject::invokeMethod(back, "clicked");
  ASSERT_TRUE(runUntil([&] { return pages.depth() == 1; }));
  ASSERT_TRUE(runUntil([&] { return shown(view.get(), QStringLiteral("settingsSections")); }));
  // The last page is popped on the stack directly, not by its button, to check that the view drops
  // the whole pushed layer once the stack is empty.
  pages.pop();
  ASSERT_TRUE(runUntil([&] { return !shown(view.get(), QStringLiteral("pushedPages")); }));
  EXPECT_EQ(pages.depth(), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  expectNoWarnings();
}

// The network page's TUN section ends with the DNS-tools view over a model of that page's own,
// and the DNS query tile's page shows the same view over another; a query in one shows there
// alone.
// The pushed pages' titles follow a language switch: the open page's at once, the one under it
// once it is shown again.
TEST_F(SettingsPageBindingTest, APushedPagesTitleFollowsALanguageSwitch) {
  ui::setBuildTimeSkinId("classic");
  loadView();
  binding->openSettingsPage();
  auto* page = qobject_cast<screens::settings::SettingsPageModel*>(topBody());
  ASSERT_TRUE(page);
  page->tapRow(QStringLiteral("basicConfig"));
  ASSERT_TRUE(runUntil([&] { return pages.depth() == 2; }));
  // Finds the title item again at each poll, because a push, pop or language switch may replace
  // it. The null check covers the moments when no title is shown.
  const auto titleShown = [&](const QString& text) {
    return runUntil([&] {
      QQuickItem* title = shown(view.get(), QStringLiteral("appBarTitle"));
      return title && title->property("text").toString() == text;
    });
  };
  ASSERT_TRUE(titleShown(QStringLiteral("Network settings")));

  test::useTestLanguage("ru");
  const QString network = lookupMessage(QStringLiteral("Network settings"), "basicConfig");
  // Guards the test itself: if the Russian text equalled the English one, the title check below
  // would pass without any switch having happened.
  ASSERT_NE(network, QStringLiteral("Network settings"));
  EXPECT_TRUE(titleShown(network));
  // The settings page was covered during the switch, so its title is tested only after this pop.
  // Its model stayed in the stack, which is why page can still be used below.
  pages.pop();
  EXPECT_TRUE(titleShown(lookupMessage(QStringLiteral("Tools"), QStringLiteral("tools"))));
  EXPECT_EQ(page->row(QStringLiteral("language"))->title,
            lookupMessage(QStringLiteral("Language"), QStringLiteral("language")))
      << "the tiles too";
  expectNoWarnings();
}

// Object identity does the work here: the model behind each view is compared by pointer, which
// proves that the two places show the same view over separate models.
TEST_F(SettingsPageBindingTest, TheDnsToolsViewShowsUnderTheTunHeadingAndAsTheDnsQueryPage) {
  ui::setBuildTimeSkinId("classic");
  loadView();
  ASSERT_TRUE(binding->openToolPage(QStringLiteral("basicConfig"), QStringLiteral("Network")));
  auto* network = qobject_cast<screens::settings::NetworkSettingsPageModel*>(topBody());
  ASSERT_TRUE(network);
  const screens::settings::NetworkRow* row = network->row(QStringLiteral("dnsTools"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->viewUrl, screens::tools::DnsToolsViews::viewUrl().toString());
  // The row carries a whole view model and not just text; casting it gives the test the same
  // object the embedded view should be using.
  auto* inSettings = qobject_cast<screens::tools::DnsQueryPage*>(row->viewModel);
  ASSERT_TRUE(inSettings);
  QQuickItem* tunSection = nullptr;
  ASSERT_TRUE(runUntil(
      [&] { return (tunSection = shown(view.get(), QStringLiteral("networkSection_tun"))); }));
  QQuickItem* toolsView = nullptr;
  ASSERT_TRUE(runUntil([&] {
    // Searches inside the TUN section only, so the view being elsewhere on the page would not
    // satisfy the test.
    return (toolsView = vusk::test::visualChild(tunSection, QStringLiteral("dnsToolsView")));
  }));
  EXPECT_EQ(toolsView->property("model").value<QObject*>(), inSettings);
  // No core runs: the fake-ip row waits for a connection and a query fails.
  EXPECT_EQ(inSettings->fakeIpText(), QStringLiteral("Available after connecting"));
  inSettings->setInput(QStringLiteral("example.com"));
  // Run on the model and not through the view. With a null core the query still has to end in a
  // result, namely a failure, so hasResult is the thing to wait for.
  inSettings->runQuery();
  ASSERT_TRUE(runUntil([&] { return inSettings->hasResult(); }));
  QQuickItem* failure = vusk::test::visualChild(toolsView, QStringLiteral("dnsQueryResultText"));
  ASSERT_TRUE(failure);
  EXPECT_TRUE(runUntil([&] { return failure->isVisible(); }));
  // Only the prefix is compared; the reason after it depends on the error that was reported.
  EXPECT_TRUE(
      failure->property("text").toString().startsWith(QStringLiteral("Resolution failed: ")));

  ASSERT_TRUE(binding->openToolPage(QStringLiteral("dnsQuery"), QStringLiteral("DNS Query")));
  auto* onPage = qobject_cast<screens::tools::DnsQueryPage*>(topBody());
  ASSERT_TRUE(onPage);
  EXPECT_NE(onPage, inSettings);
  EXPECT_FALSE(onPage->hasResult()) << "nothing of the other showing";
  ASSERT_TRUE(runUntil([&] {
    // The covered network page has a view with this same object name, so finding one is not
    // enough; its model must be the new page's.
    QQuickItem* v = shown(view.get(), QStringLiteral("dnsToolsView"));
    return v && v->property("model").value<QObject*>() == onPage;
  }));
  pages.clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  expectNoWarnings();
}

// The custom-rules tile's page for a profile goes above the routes with a back button; without
// a way to read the profile nothing opens.
TEST_F(SettingsPageBindingTest, TheCustomRulesPageIsPushedForTheProfileAndBackClosesIt) {
  loadView();
  // The binding made in SetUp has no readProfileConfig, so the request must leave the stack empty.
  binding->openOverrideRules("p1");
  EXPECT_EQ(pages.depth(), 0);

  std::vector<std::string> read;
  // The new binding is built before the assignment destroys the old one. The loaded view needs no
  // reload, since it was given the page stack and not the binding.
  binding = std::make_unique<SettingsPageBinding>(SettingsPageBindingParts{
      .clock = clock,
      .container = container,
      .prefs = *prefs,
      .controller = control,
      .core = [] { return nullptr; },
      .hooks = hooks,
      .pages = pages,
      .dialogs = dialogs,
      .global = globalAppState(),
      .readProfileConfig = [&read](std::string id) -> QCoro::Task<Json> {
        read.push_back(id);
        co_return Json::object();
      },
      .scheduleCoreSetup = [] {},
  });
  binding->openOverrideRules("p1");
  ASSERT_EQ(pages.depth(), 1);
  ASSERT_TRUE(runUntil([&] { return shown(view.get(), QStringLiteral("overrideRulesSheet")); }));
  QQuickItem* back = shown(view.get(), QStringLiteral("overrideRulesBack"));
  ASSERT_TRUE(back);
  QMetaObject::invokeMethod(back, "clicked");
  ASSERT_TRUE(runUntil([&] { return pages.depth() == 0; }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  expectNoWarnings();
}

// Every opening of the page runs the app's one set of actions: a second page sees the first's
// update check as running.
TEST_F(SettingsPageBindingTest, EveryOpeningSharesTheAppsActions) {
  // Built from the same container, preferences and clock as the binding. The test owns it and the
  // binding gets only its address, which the pointer comparisons below rely on.
  SettingsActions shared(container, *prefs, clock, control, [] { return nullptr; }, hooks);
  binding = std::make_unique<SettingsPageBinding>(SettingsPageBindingParts{
      .clock = clock,
      .container = container,
      .prefs = *prefs,
      .controller = control,
      .core = [] { return nullptr; },
      .hooks = hooks,
      .pages = pages,
      .dialogs = dialogs,
      .global = globalAppState(),
      .actions = &shared,
  });
  binding->openSettingsPage();
  auto* first = qobject_cast<screens::settings::SettingsPageModel*>(topBody());
  // A second call pushes another page instead of reusing the open one, giving two models to
  // compare.
  binding->openSettingsPage();
  auto* second = qobject_cast<screens::settings::SettingsPageModel*>(topBody());
  ASSERT_TRUE(first && second && first != second);
  EXPECT_EQ(&first->actions(), &shared);
  EXPECT_EQ(&second->actions(), &shared);
  // Empties the stack so that the depth of 2 awaited below means the settings page plus the route
  // page.
  pages.clear();

  // With the app's actions the per-app route tile pushes its page.
  loadView();
  binding->openSettingsPage();
  auto* page = qobject_cast<screens::settings::SettingsPageModel*>(topBody());
  ASSERT_TRUE(page);
  page->tapRow(QStringLiteral("appRouting"));
  ASSERT_TRUE(runUntil([&] { return pages.depth() == 2; }));
  EXPECT_TRUE(qobject_cast<screens::nodes::AppRoutingPageModel*>(topBody()));
  QQuickItem* title = nullptr;
  // The title item exists already for the settings page, so the wait is for its text and not
  // merely for an item with that name.
  ASSERT_TRUE(runUntil([&] {
    title = shown(view.get(), QStringLiteral("appBarTitle"));
    return title && title->property("text").toString() == QStringLiteral("Per-app route");
  }));
  pages.clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  expectNoWarnings();
}

// Runs without a view: the dialog state is the thing observed, so neither loadView nor
// expectNoWarnings is called.
TEST_F(SettingsPageBindingTest, TheThemeColourTileOpensThePickerOnTheRootNavigator) {
  ui::setBuildTimeSkinId("ios");
  // The hook is set first and the binding built again after it, so that the page opened below
  // belongs to a binding made with this answer.
  hooks.isNonClassicSkin = [] { return true; };
  binding = std::make_unique<SettingsPageBinding>(SettingsPageBindingParts{
      .clock = clock,
      .container = container,
      .prefs = *prefs,
      .controller = control,
      .core = [] { return nullptr; },
      .hooks = hooks,
      .pages = pages,
      .dialogs = dialogs,
      .global = globalAppState(),
  });
  // No view is there to mount the navigator, so the test marks it mounted and registers it itself
  // before the tile asks for a dialog.
  dialogs.setMounted(true);
  GlobalNavigator::instance().mount(&dialogs);
  binding->openSettingsPage();
  auto* page = qobject_cast<screens::settings::SettingsPageModel*>(topBody());
  ASSERT_TRUE(page);
  page->tapRow(QStringLiteral("themeColor"));
  ASSERT_TRUE(runUntil([&] { return dialogs.open(); }));
  EXPECT_EQ(dialogs.dialogKind(), QStringLiteral("colorPicker"));
  // Checks the second half of opening a dialog: the kind must also lead to the QML file that draws
  // it.
  EXPECT_EQ(dialogs.dialogViewFor(QStringLiteral("colorPicker")),
            QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/ColorPickerDialog.qml")));
  // The picker is dismissed before the navigator is taken down, and the unmount matters because
  // GlobalNavigator is a single instance while dialogs ends with this fixture.
  dialogs.dismissAll();
  GlobalNavigator::instance().unmount(&dialogs);
}

}  // namespace
}  // namespace vusk::shell
