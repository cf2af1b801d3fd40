// The main shell over the application's router: a tab press and the current tab's reset move
// the real router, the Logs tab going away while open leads home, and the application view
// wraps its branches in the shell with its bar (the home route keeps its page, the others their
// placeholders; a full page covers shell and bar alike).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "l10n/catalogue_message_source.h"
#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_store.h"
#include "screens/home/nav/shell_model.h"
#include "screens/home/page/home_qml_types.h"
#include "shell/composition/main_shell_binding.h"
#include "shell/router/app_router.h"
#include "shell/view/app_view.h"
#include "state/app_holders.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"

namespace vusk::shell {
namespace {

using vusk::test::shown;

using screens::home::MainShellModel;
using screens::home::MainShellParts;

// The router asks this state where it may go; a constant true keeps it off the sign-in page, so a
// location seen in these tests comes from the shell or the test alone.
struct ShellSignedIn final : SignInState {
  bool signedIn() const override { return true; }
};

// Runs the event loop in five short passes of at most 5 ms each, so work posted by one pass can be
// handled by a later one. It waits for no condition: call it after a route change and before
// looking for items in the view.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Builds the shell model on a real router, joined by the navigation adapter. The model works
// through the adapter and the adapter through the router, so they are made from the router upwards
// and released the other way round.
class MainShellBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installCatalogueMessageSource();
    screens::home::useHomeQmlTypes();
    router = makeAppRouter(signIn, QStringLiteral("/"));
    navigation = std::make_unique<RouterShellNavigation>(*router);
    shell = std::make_unique<MainShellModel>(
        MainShellParts{container, *navigation, developerMode, glassMode});
  }
  void TearDown() override {
    shell.reset();
    navigation.reset();
    router.reset();
  }
  // Switches both the log capture setting and developer mode. The settings are read, changed in
  // one field and written back whole, so the other settings keep their values.
  void enableLogs(bool on) {
    AppSettingProps s = container.read(holders::appSettingProvider);
    s.logCapture = on;
    container.holder(holders::appSettingProvider).set(s);
    developerMode.set(on);
  }

  state::Container container;
  ShellSignedIn signIn;
  // Starts off, so a test that wants the Logs tab has to call enableLogs first.
  DeveloperModeNotifier developerMode{false};
  screens::home::LiquidGlassModeNotifier glassMode{LiquidGlassMode::standard};
  std::unique_ptr<AppRouter> router;
  std::unique_ptr<RouterShellNavigation> navigation;
  std::unique_ptr<MainShellModel> shell;
};

// Tab and branch numbers differ: User Center is tab 2 but branch 3, because the documentation has
// a branch and no tab. The checks therefore compare the model's index and the router's index
// separately.
TEST_F(MainShellBindingTest, TabPressesMoveTheRouter) {
  router->go(QStringLiteral("/mine"));
  router->push(QStringLiteral("/mine/invite"));
  EXPECT_EQ(shell->currentIndex(), 2) << "\"/mine/invite\" marks User Center";
  ASSERT_EQ(router->pages(), QStringList{QStringLiteral("invite")});

  shell->select(2);
  EXPECT_EQ(router->location(), QStringLiteral("/mine"));
  EXPECT_TRUE(router->pages().isEmpty()) << "the page pushed inside the branch is dropped";
  EXPECT_EQ(router->branchIndex(), 3);

  shell->select(1);
  EXPECT_EQ(router->location(), QStringLiteral("/plans"));
  EXPECT_EQ(shell->currentIndex(), 1);
  shell->select(0);
  EXPECT_EQ(router->location(), QStringLiteral("/"));
  EXPECT_EQ(router->branchIndex(), 0);

  // No tab leads to "/docs": there the Home tab is marked, and pressing it goes home.
  router->go(QStringLiteral("/docs"));
  EXPECT_EQ(shell->currentIndex(), 0);
  // Tab 0 is already marked here although the router is on another branch, so a press on the
  // marked tab must still reach the router.
  shell->select(0);
  EXPECT_EQ(router->branchIndex(), 0);
}

TEST_F(MainShellBindingTest, TheLogsTabGoingAwayOnLogsLeadsHome) {
  enableLogs(true);
  shell->select(3);
  ASSERT_EQ(router->location(), QStringLiteral("/logs"));
  ASSERT_EQ(shell->currentIndex(), 3);
  // Only developer mode goes off and log capture stays on; that alone takes the tabs from four to
  // three and moves the router off "/logs". Turning it on again must not bring the old location
  // back.
  developerMode.set(false);
  EXPECT_EQ(router->location(), QStringLiteral("/"));
  EXPECT_EQ(shell->tabs().size(), 3u);
  developerMode.set(true);
  EXPECT_EQ(router->location(), QStringLiteral("/"));
}

TEST_F(MainShellBindingTest, TheApplicationViewShowsTheShellAroundItsBranches) {
  QTemporaryDir dir;
  // The overrides come before the view model is made, so whatever it reads from the container
  // while being built already finds them. The preferences file lies in a new temporary directory,
  // so no stored account leaks in from another run.
  container.overrideValue(panel_api::hasStoredTokenHolder, true);
  container.overrideValue(
      panel_api::storageProvider,
      std::shared_ptr<panel_api::AccountStorage>(std::make_shared<panel_api::SharedPrefsStorage>(
          SharedPreferences::load(dir.filePath("prefs.json").toStdString()))));
  container.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
  AppViewModel viewModel(container, *router);
  // Declared after the view model and before the loaded view, so if an assertion ends the test
  // early the view is destroyed first, then the engine, then the model.
  QQmlEngine engine;
  auto r = vusk::test::loadQml(engine, QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/AppView.qml")),
                               {{"router", QVariant::fromValue<QObject*>(router.get())},
                                {"viewModel", QVariant::fromValue<QObject*>(&viewModel)},
                                {"mainShellModel", QVariant::fromValue<QObject*>(shell.get())},
                                {"width", 900},
                                {"height", 680}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QObject* view = r.object.get();
  settle();

  QQuickItem* bar = shown(view, QStringLiteral("glassTabBar"));
  ASSERT_TRUE(bar) << "the shipped glass mode shows the floating bar";
  EXPECT_DOUBLE_EQ(bar->height(), 91);
  QQuickItem* branches = shown(view, QStringLiteral("branchArea"));
  ASSERT_TRUE(branches);
  // The parent's name shows that the branches really sit inside the shell's body and not beside
  // it.
  EXPECT_EQ(branches->parentItem()->objectName(), QStringLiteral("shellBody"));
  EXPECT_TRUE(shown(view, QStringLiteral("placeholder_home")))
      << "without a home model the home route keeps its placeholder";

  // The bar's press goes through the model to the router; the branch follows.
  const QList<QQuickItem*> controls = vusk::test::itemsNamed(bar, QStringLiteral("glassTabControl"));
  // Must stop the test on a mismatch, since front() on an empty list is not valid.
  ASSERT_EQ(controls.size(), 1);
  // Invoked by name with tab index 1, which stands in for a mouse press and needs no coordinates.
  // A wrong name would not fail to compile; it would show as an unchanged location below.
  QMetaObject::invokeMethod(controls.front(), "activated", Q_ARG(int, 1));
  settle();
  EXPECT_EQ(router->location(), QStringLiteral("/plans"));
  EXPECT_TRUE(shown(view, QStringLiteral("placeholder_plans")));
  EXPECT_TRUE(shown(view, QStringLiteral("glassTabBar")));

  // A full page lies above the shell: neither the branches nor the bar show.
  router->push(QStringLiteral("/mine/invite"));
  settle();
  EXPECT_TRUE(shown(view, QStringLiteral("placeholder_invite")));
  EXPECT_FALSE(shown(view, QStringLiteral("glassTabBar")));
  router->pop();
  settle();
  EXPECT_TRUE(shown(view, QStringLiteral("glassTabBar")));
  // The view goes while the engine and both models it is bound to are still alive. Objects
  // released with deleteLater are then flushed explicitly, because processEvents alone does not
  // deliver deferred deletions outside a running event loop.
  r.object.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace vusk::shell
