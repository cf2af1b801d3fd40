// The user centre in the application view, on the stand-in panel in both flavours: "/mine"
// shows the page over the account's holders; Order History and Top up push their pages above
// the routes (top-up's back button closes it without a user refresh); the invitations and
// traffic rows go through the router.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>

#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel_api/user_centre/check_in.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "panel_page_fakes.h"
#include "payment_fixture.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/mine/mine_page.h"
#include "shell/composition/account_pages_binding.h"
#include "screens/support/tickets/ticket_qml_types.h"
#include "shell/composition/mine_page_binding.h"
#include "shell/router/app_router.h"
#include "shell/router/app_routes.h"
#include "shell/view/app_view.h"
#include "shell/view/shell_pages.h"
#include "state/global_app_state.h"
#include "support/qml_load.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {
namespace {

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
  if (!item) return;
  if (item->objectName() == name) out << item;
  for (QQuickItem* c : item->childItems()) collect(c, name, out);
}

// The item of that name that is on screen (itself and every ancestor visible), or null.
QQuickItem* shown(QObject* root, const QString& name) {
  QList<QQuickItem*> items;
  collect(qobject_cast<QQuickItem*>(root), name, items);
  for (QQuickItem* item : items) {
    bool visible = true;
    for (QQuickItem* p = item; p; p = p->parentItem()) visible = visible && p->isVisible();
    if (visible) return item;
  }
  return nullptr;
}

class MinePageBindingTest : public panel_api::PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    test::useTestLanguage("en");
    screens::account::useAccountQmlTypes();
    screenSdk = std::make_unique<panel_api::test_fakes::FixtureSdkReadiness>(sdk);
    container->overrideValue(panel_api::userCentreDepsProvider,
                             panel_api::UserCentreDeps{.sdk = screenSdk.get(),
                                                       .refresher = &refresher,
                                                       .prefs = prefs.get(),
                                                       .clock = &clock});
    signIn = std::make_unique<AccountSignInState>(*container);
    router = makeAppRouter(*signIn, QStringLiteral("/"));
    pages = std::make_unique<AccountPagesBinding>(AccountPagesBindingParts{
        .clock = clock,
        .container = *container,
        .dialogs = dialogs,
        .global = globalAppState(),
        .router = [this] { return router.get(); },
    });
    mine = std::make_unique<MinePageBinding>(MinePageBindingParts{
        .clock = clock,
        .container = *container,
        .accountPages = *pages,
        .dialogs = dialogs,
        .router = [this] { return router.get(); },
    });
    viewModel = std::make_unique<AppViewModel>(*container, *router);
  }
  void TearDown() override {
    view.reset();
    dialogs.dismissAll();
    mine.reset();
    pages.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    viewModel.reset();
    router.reset();
    signIn.reset();
    PaymentTest::TearDown();
    test::resetTestLanguage();
  }
  void loadView() {
    warnings.watch(engine);
    auto r = test::loadQml(
        engine, QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/AppView.qml")),
        {{"router", QVariant::fromValue<QObject*>(router.get())},
         {"viewModel", QVariant::fromValue<QObject*>(viewModel.get())},
         {"shellPages", QVariant::fromValue<QObject*>(&pages->pages())},
         {"minePageModel", QVariant::fromValue<QObject*>(&mine->minePage())},
         {"width", 900},
         {"height", 680}});
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    view = std::move(r.object);
  }

  std::unique_ptr<panel_api::test_fakes::FixtureSdkReadiness> screenSdk;
  panel_api::test_fakes::CountingRefresher refresher;
  ui::RootNavigatorState dialogs;
  std::unique_ptr<AccountSignInState> signIn;
  std::unique_ptr<AppRouter> router;
  std::unique_ptr<AccountPagesBinding> pages;
  std::unique_ptr<MinePageBinding> mine;
  std::unique_ptr<AppViewModel> viewModel;
  QQmlEngine engine;
  test::QmlWarningCollector warnings;
  std::unique_ptr<QObject> view;
};

TEST_P(MinePageBindingTest, MineRouteShowsThePageAndItsRowsOpenTheirPages) {
  DomainSubscription s;
  s.email = "ab@x.com";
  s.uuid = "u";
  s.planId = 1;
  s.planName = std::string("Pro");
  container->holder(board::domainSubscriptionProvider).set(s);
  loadView();
  ASSERT_TRUE(router->go(QStringLiteral("/mine")));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("minePage")); }));
  EXPECT_FALSE(shown(view.get(), QStringLiteral("placeholder_mine")));
  QQuickItem* email = shown(view.get(), QStringLiteral("mineEmail"));
  ASSERT_TRUE(email);
  EXPECT_EQ(email->property("text").toString(), QStringLiteral("a***@x.com"));

  mine->minePage().activate(QStringLiteral("orders"));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("orderHistoryPage")); }));
  EXPECT_EQ(pages->pages().depth(), 1);
  pages->pages().pop();
  ASSERT_TRUE(waitFor([&] { return pages->pages().depth() == 0; }));

  // Top up closed by its back button: no result, so no user refresh.
  const std::size_t infos = requests("/user/info");
  mine->minePage().activate(QStringLiteral("topUp"));
  ASSERT_TRUE(waitFor([&] { return pages->pages().depth() == 1; }));
  pages->pages().pop();
  ASSERT_TRUE(waitFor([&] { return pages->pages().depth() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(requests("/user/info"), infos);

  mine->minePage().activate(QStringLiteral("invite"));
  EXPECT_EQ(locationPath(router->location()), QStringLiteral("/mine/invite"));
  QStringList qml;
  for (const QString& w : warnings.seen())
    if (w.contains(QLatin1String(".qml"))) qml << w;
  EXPECT_TRUE(qml.isEmpty()) << qml.join('\n').toStdString();
}

// The rows whose pages come from the support and account screens push them above the routes,
// each cleanly, and back closes each; the reminder card shows in its section.
TEST_P(MinePageBindingTest, TheTicketDeviceTrafficAndGiftCardRowsPushTheirPages) {
  screens::support::useTicketQmlTypes();
  DomainSubscription s;
  s.email = "ab@x.com";
  s.uuid = "u";
  s.planId = 1;
  s.planName = std::string("Pro");
  container->holder(board::domainSubscriptionProvider).set(s);
  loadView();
  ASSERT_TRUE(router->go(QStringLiteral("/mine")));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("minePage")); }));
  const std::pair<const char*, const char*> rows[] = {
      {"tickets", "ticketsPage"},
      {"devices", "devicesPage"},
      {"traffic", "trafficDetailsPage"},
      {"giftCard", "giftCardSheet"},
  };
  for (const auto& [key, page] : rows) {
    SCOPED_TRACE(key);
    mine->minePage().activate(QString::fromLatin1(key));
    ASSERT_TRUE(waitFor([&] { return shown(view.get(), QString::fromLatin1(page)); }));
    EXPECT_EQ(pages->pages().depth(), 1);
    pages->pages().pop();
    ASSERT_TRUE(waitFor([&] { return pages->pages().depth() == 0; }));
  }
  // Without the sign-in after a change the password row opens nothing.
  mine->minePage().activate(QStringLiteral("password"));
  QCoreApplication::processEvents();
  EXPECT_EQ(pages->pages().depth(), 0);
  ASSERT_TRUE(mine->emailReminderCard());
  EXPECT_EQ(mine->emailReminderCard(), mine->emailReminderCard());
  QStringList qml;
  for (const QString& w : warnings.seen())
    if (w.contains(QLatin1String(".qml"))) qml << w;
  EXPECT_TRUE(qml.isEmpty()) << qml.join('\n').toStdString();
}

// The app's return to the foreground reaches the user centre's check-in chip: checked in
// yesterday, a new day later the chip asks again only when the app comes back, and then offers
// the check-in; other lifecycle changes and no change at all ask nothing.
TEST_P(MinePageBindingTest, ForegroundAfterADayChangeReadsTheCheckInStatusAgain) {
  const bool v2 = GetParam() == testbed::Flavour::V2Board;
  const QString type = v2 ? QStringLiteral("v2board") : QStringLiteral("xboard");
  board::BoardSdkProvider provider{board::SdkProviderDeps{}};
  test::awaitTask(board::boardSdk().initializeBoardSdk(
      QString::fromStdString(listener.baseUrl()), QStringLiteral("/api/v1"), {}, {}, {}, type,
      board::BoardSdkDeps{.clock = &systemClock(), .credentials = &creds, .prefs = prefs.get()}));
  board::BoardConfig config(nullptr, clock, type, QStringLiteral("/api/v1"));
  board::setProcessBoardConfig(&config);
  config.applyRemoteConfigJson(
      board::Json{{"panelType", type.toStdString()},
           {"panels",
            {{type.toStdString(),
              board::Json::array({{{"url", listener.baseUrl()}, {"description", "a"}}})}}},
           {"features", {{"checkin_enabled", true}}}},
      QStringLiteral("test"));
  panel.setCheckInStatus(panel_api::kAccountEmail,
                         {{"enabled", true}, {"checked_today", true}, {"streak", 3}});

  auto checkIns = std::make_unique<MinePageBinding>(MinePageBindingParts{
      .clock = clock,
      .container = *container,
      .accountPages = *pages,
      .dialogs = dialogs,
      .router = [this] { return router.get(); },
      .sdkProvider = &provider,
  });
  screens::account::MinePageState& page = checkIns->minePage();
  auto runUntil = [&](auto done) {
    QElapsedTimer real;
    real.start();
    while (!done() && real.elapsed() < 10'000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      clock.advance(std::chrono::milliseconds(16));
    }
    return done();
  };
  ASSERT_NE(page.checkInEntry(), nullptr);
  ASSERT_TRUE(runUntil([&] { return page.checkInEntry()->checkedToday(); }));
  const std::size_t first = requests("/user/checkin");
  EXPECT_EQ(first, 1u);

  // A new day opens the next check-in at the panel; without a lifecycle event nothing asks.
  clock.advance(std::chrono::hours(24));
  panel.setCheckInStatus(panel_api::kAccountEmail,
                         {{"enabled", true}, {"checked_today", false}, {"streak", 3}});
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    clock.advance(std::chrono::milliseconds(16));
  }
  EXPECT_EQ(requests("/user/checkin"), first);
  EXPECT_TRUE(page.checkInEntry()->checkedToday());

  // Leaving the foreground asks nothing; coming back reads the status once.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  emit app->applicationStateChanged(Qt::ApplicationInactive);
  QCoreApplication::processEvents();
  EXPECT_EQ(requests("/user/checkin"), first);
  emit app->applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(runUntil([&] { return !page.checkInEntry()->checkedToday(); }));
  EXPECT_EQ(requests("/user/checkin"), first + 1);
  EXPECT_EQ(page.checkInHint(), QStringLiteral("3-day streak"));

  // Gone, the page hears no more of the app's lifecycle.
  test::awaitTask(page.work().settled());
  checkIns.reset();
  emit app->applicationStateChanged(Qt::ApplicationInactive);
  emit app->applicationStateChanged(Qt::ApplicationActive);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(requests("/user/checkin"), first + 1);
  board::setProcessBoardConfig(nullptr);
  board::boardSdk().releaseBoardSdkResources(false);
}

INSTANTIATE_TEST_SUITE_P(Flavours, MinePageBindingTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(testbed::toString(info.param)); });

}  // namespace
}  // namespace vusk::shell
