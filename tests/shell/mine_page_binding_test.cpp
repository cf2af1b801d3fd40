// The user centre in the application view, on the stand-in panel in both flavours: "/mine"
// shows the page over the account's holders; Order History and Top up push their pages above
// the routes (top-up's back button closes it without a user refresh); the invitations and
// traffic rows go through the router ("/subscription" and its page follow each other); the
// documentation row opens the centre as a page of its own, so the bar keeps User Center marked.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>

#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel_api/client/account_api.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/check_in.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "panel_page_fakes.h"
#include "payment_fixture.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/mine/mine_page.h"
#include "screens/home/nav/shell_model.h"
#include "screens/home/page/home_qml_types.h"
#include "screens/support/docs/docs_centre_page.h"
#include "screens/support/tickets/ticket_qml_types.h"
#include "shell/composition/account_pages_binding.h"
#include "shell/composition/docs_pages_binding.h"
#include "shell/composition/invite_page_binding.h"
#include "shell/composition/main_shell_binding.h"
#include "shell/composition/mine_page_binding.h"
#include "shell/composition/refresh_on_visible_binding.h"
#include "shell/composition/subscription_page_binding.h"
#include "shell/router/app_router.h"
#include "shell/router/app_routes.h"
#include "shell/view/app_view.h"
#include "shell/view/shell_pages.h"
#include "state/global_app_state.h"
#include "support/log_capture.h"
#include "support/opener_capture.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {
namespace {

using vusk::test::shown;
using namespace std::chrono_literals;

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
    docs = std::make_unique<DocsPagesBinding>(DocsPagesBindingParts{
        .clock = clock,
        .container = *container,
        .pages = pages->pages(),
        // No web view in these runs: the articles take the in-app renderer.
        .isWebViewInstalled = [] { return false; },
    });
    subscription = std::make_unique<SubscriptionPageBinding>(SubscriptionPageBindingParts{
        .container = *container,
        .pages = pages->pages(),
    });
    subscription->attachRouter(*router);
    invite = std::make_unique<InvitePageBinding>(
        InvitePageBindingParts{clock, *container, dialogs, pages->pages(), nullptr});
    invite->attachRouter(*router);
    mine = std::make_unique<MinePageBinding>(MinePageBindingParts{
        .clock = clock,
        .container = *container,
        .accountPages = *pages,
        .dialogs = dialogs,
        .router = [this] { return router.get(); },
        .openDocsCentre = [this] { docs->openCentrePage(); },
        .openInvite = [this] { invite->openInvitePage(); },
    });
    viewModel = std::make_unique<AppViewModel>(*container, *router);
  }
  void TearDown() override {
    view.reset();
    dialogs.dismissAll();
    shell.reset();
    navigation.reset();
    subscription.reset();
    docs.reset();
    mine.reset();
    invite.reset();
    pages.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    viewModel.reset();
    router.reset();
    signIn.reset();
    PaymentTest::TearDown();
    test::resetTestLanguage();
  }
  // A signed-in user's complete subscription on plan "Pro".
  void holdSubscription() {
    DomainSubscription s;
    s.email = "ab@x.com";
    s.uuid = "u";
    s.planId = 1;
    s.planName = std::string("Pro");
    container->holder(board::domainSubscriptionProvider).set(s);
  }
  // No QML file warned while the test ran.
  void expectNoQmlWarnings() {
    QStringList qml;
    for (const QString& w : warnings.seen())
      if (w.contains(QLatin1String(".qml"))) qml << w;
    EXPECT_TRUE(qml.isEmpty()) << qml.join('\n').toStdString();
  }
  // With `withShell` the branches sit in the main shell with its glass bar.
  void loadView(bool withShell = false) {
    warnings.watch(engine);
    QVariantMap properties{
        {"router", QVariant::fromValue<QObject*>(router.get())},
        {"viewModel", QVariant::fromValue<QObject*>(viewModel.get())},
        {"shellPages", QVariant::fromValue<QObject*>(&pages->pages())},
        {"minePageModel", QVariant::fromValue<QObject*>(&mine->minePage())},
        {"width", 900},
        {"height", 680}};
    if (withShell) {
      screens::home::useHomeQmlTypes();
      navigation = std::make_unique<RouterShellNavigation>(*router);
      shell = std::make_unique<screens::home::MainShellModel>(
          screens::home::MainShellParts{*container, *navigation, developerMode, glassMode});
      properties.insert(QStringLiteral("mainShellModel"),
                        QVariant::fromValue<QObject*>(shell.get()));
    }
    auto r = test::loadQml(engine, QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/AppView.qml")),
                           properties);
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
  std::unique_ptr<DocsPagesBinding> docs;
  std::unique_ptr<SubscriptionPageBinding> subscription;
  std::unique_ptr<InvitePageBinding> invite;
  std::unique_ptr<MinePageBinding> mine;
  DeveloperModeNotifier developerMode{false};
  screens::home::LiquidGlassModeNotifier glassMode{LiquidGlassMode::standard};
  std::unique_ptr<RouterShellNavigation> navigation;
  std::unique_ptr<screens::home::MainShellModel> shell;
  std::unique_ptr<AppViewModel> viewModel;
  QQmlEngine engine;
  test::QmlWarningCollector warnings;
  std::unique_ptr<QObject> view;
};

TEST_P(MinePageBindingTest, MineRouteShowsThePageAndItsRowsOpenTheirPages) {
  holdSubscription();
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

  // The invitations row: the route and the invite page come together; a second tap before the
  // page covers the row opens nothing more.
  mine->minePage().activate(QStringLiteral("invite"));
  EXPECT_EQ(locationPath(router->location()), QStringLiteral("/mine/invite"));
  mine->minePage().activate(QStringLiteral("invite"));
  EXPECT_EQ(router->pages(), QStringList{QStringLiteral("invite")});
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("invitePage")); }));
  EXPECT_EQ(pages->pages().depth(), 1);
  expectNoQmlWarnings();
}

// The group and website rows hand the panel's links to the system only through the link rule:
// a web link without a host and a script link never reach the opener, and the user is told;
// a good one (blanks around it) opens.
TEST_P(MinePageBindingTest, TheGroupAndWebsiteRowsOpenOnlyLinksTheLinkRulePasses) {
  test::OpenerCapture opener;
  const std::vector<std::string>& opened = opener.opened;
  test::ToastCapture toasts;
  holdSubscription();
  loadView();
  ASSERT_TRUE(router->go(QStringLiteral("/mine")));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("minePage")); }));
  const QString refusedText = QStringLiteral("Can't open this link");
  const struct {
    const char* row;
    const char* link;
  } refused[] = {
      {"joinGroup", "http:///x"},
      {"joinGroup", "javascript:alert(1)"},
      {"website", "http:///x"},
      {"website", "javascript:alert(1)"},
  };
  int told = 0;
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.row) + " " + c.link);
    panel.setCommConfig({{"telegram_discuss_link", c.link}});
    panel.setGuestConfig({{"app_url", c.link}});
    mine->minePage().activate(QString::fromLatin1(c.row));
    ++told;
    ASSERT_TRUE(waitFor([&] { return toasts.texts().count(refusedText) == told; }))
        << toasts.texts().join(u'|').toStdString();
    EXPECT_TRUE(opened.empty());
  }
  panel.setCommConfig({{"telegram_discuss_link", "  https://t.me/vusk_group  "}});
  panel.setGuestConfig({{"app_url", "https://vusk.example"}});
  mine->minePage().activate(QStringLiteral("joinGroup"));
  ASSERT_TRUE(waitFor([&] { return opened.size() == 1; }));
  mine->minePage().activate(QStringLiteral("website"));
  ASSERT_TRUE(waitFor([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://t.me/vusk_group", "https://vusk.example"}));
  EXPECT_EQ(toasts.texts().count(refusedText), told);
  expectNoQmlWarnings();
}

// The user centre covered by a pushed page refreshes its panel data when it shows again, once
// its wrapper is 20 s old: back after 10 s nothing is asked, back at 25 s the account and the
// notices are read again, once, after the current event.
TEST_P(MinePageBindingTest, TheUserCentreShownAgainAfterTwentySecondsRefreshes) {
  holdSubscription();
  loadView();
  ASSERT_TRUE(router->go(QStringLiteral("/mine")));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("minePage")); }));
  RefreshOnVisibleBinding refresh(RefreshOnVisibleParts{
      .clock = clock,
      .pages = pages->pages(),
      .router = *router,
      .branchModel = [this](const QString& name) -> QObject* {
        return name == QLatin1String("mine") ? &mine->minePage() : nullptr;
      },
  });
  clock.runDue();
  const std::size_t before = refresher.calls.size();
  const std::size_t noticesBefore = requests("/user/notice/fetch");
  const auto coverAndComeBack = [&](Millis after) {
    mine->minePage().activate(QStringLiteral("orders"));
    ASSERT_TRUE(waitFor([&] { return pages->pages().depth() == 1; }));
    clock.advance(after);
    pages->pages().pop();
    ASSERT_TRUE(waitFor([&] { return pages->pages().depth() == 0; }));
  };
  coverAndComeBack(10s);
  clock.runDue();
  EXPECT_EQ(refresher.calls.size(), before) << "shown again 10 s after the wrapper was made";

  coverAndComeBack(15s);
  EXPECT_EQ(refresher.calls.size(), before) << "not before the current event is over";
  clock.runDue();
  ASSERT_EQ(refresher.calls.size(), before + 1);
  EXPECT_TRUE(refresher.calls.back().silent);
  EXPECT_TRUE(waitFor([&] { return requests("/user/notice/fetch") == noticesBefore + 1; }));
  // Switching branches hides it as well: back on it, it refreshes again.
  ASSERT_TRUE(router->go(QStringLiteral("/")));
  ASSERT_TRUE(router->go(QStringLiteral("/mine")));
  clock.runDue();
  EXPECT_EQ(refresher.calls.size(), before + 2);
  expectNoQmlWarnings();
}

// The rows whose pages come from the support and account screens push them above the routes,
// each cleanly, and back closes each; the reminder card shows in its section.
TEST_P(MinePageBindingTest, TheTicketDeviceTrafficAndGiftCardRowsPushTheirPages) {
  screens::support::useTicketQmlTypes();
  holdSubscription();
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
  expectNoQmlWarnings();
}

// "/subscription" and the traffic details page follow each other: the row pushes the route and
// the page comes with it, its back button pops the route, the route reached on its own brings
// the page, and the route going (popped, or a branch switch) closes the page.
TEST_P(MinePageBindingTest, TheTrafficRowAndTheSubscriptionRouteFollowEachOther) {
  holdSubscription();
  loadView();
  ASSERT_TRUE(router->go(QStringLiteral("/mine")));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("minePage")); }));

  mine->minePage().activate(QStringLiteral("traffic"));
  EXPECT_EQ(router->location(), QStringLiteral("/subscription"));
  EXPECT_EQ(router->pages(), QStringList{QStringLiteral("subscription")});
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("trafficDetailsPage")); }));
  EXPECT_FALSE(shown(view.get(), QStringLiteral("placeholder_subscription")));
  ASSERT_EQ(pages->pages().depth(), 1);
  EXPECT_EQ(pages->pages().viewAt(0), SubscriptionPageBinding::pageView());
  // A second press while it shows changes nothing.
  mine->minePage().activate(QStringLiteral("traffic"));
  EXPECT_EQ(pages->pages().depth(), 1);
  EXPECT_EQ(router->pages().size(), 1);

  // Its back button: the route goes with the page, the user centre is back.
  ASSERT_TRUE(pages->pages().pop());
  EXPECT_EQ(pages->pages().depth(), 0);
  EXPECT_FALSE(subscription->pageShown());
  EXPECT_TRUE(router->pages().isEmpty());
  EXPECT_EQ(router->location(), QStringLiteral("/mine"));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("minePage")); }));

  struct Case {
    const char* leave;
    const char* location;
  };
  // Reached by the route itself; then the route popped, or a branch switch.
  for (const Case& c : {Case{"pop", "/mine"}, Case{"/plans", "/plans"}}) {
    SCOPED_TRACE(c.leave);
    ASSERT_TRUE(router->go(QStringLiteral("/mine")));
    ASSERT_TRUE(router->push(QString::fromLatin1(kSubscriptionPagePath)));
    ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("trafficDetailsPage")); }));
    EXPECT_EQ(pages->pages().depth(), 1);
    if (QLatin1String(c.leave) == QLatin1String("pop")) {
      ASSERT_TRUE(router->pop());
    } else {
      ASSERT_TRUE(router->go(QString::fromLatin1(c.leave)));
    }
    EXPECT_EQ(pages->pages().depth(), 0);
    EXPECT_FALSE(subscription->pageShown());
    EXPECT_EQ(router->location(), QString::fromLatin1(c.location));
    ASSERT_TRUE(waitFor([&] { return !shown(view.get(), QStringLiteral("trafficDetailsPage")); }));
  }
  expectNoQmlWarnings();
}

// No tab leads to the documentation branch: the user centre's row opens the centre as a page of
// its own above "/mine", with a back button, so the location stays and the bar still marks User
// Center underneath and once the page has closed.
TEST_P(MinePageBindingTest, TheDocumentationRowKeepsTheUserCentreTabMarked) {
  holdSubscription();
  loadView(true);
  ASSERT_TRUE(router->go(QStringLiteral("/mine")));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("minePage")); }));
  QQuickItem* bar = shown(view.get(), QStringLiteral("glassTabBar"));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->property("selectedIndex").toInt(), 2);

  mine->minePage().activate(QStringLiteral("docs"));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("docsCentrePage")); }));
  EXPECT_TRUE(shown(view.get(), QStringLiteral("docsBack")));
  EXPECT_EQ(router->location(), QStringLiteral("/mine"));
  EXPECT_EQ(router->branchIndex(), 3);
  EXPECT_EQ(shell->currentIndex(), 2);
  ASSERT_EQ(pages->pages().depth(), 1);
  EXPECT_EQ(pages->pages().viewAt(0).toString(), DocsPagesBinding::centrePageView());
  EXPECT_NE(pages->pages().modelAt(0), &docs->centrePage())
      << "the pushed centre is not the branch's";
  EXPECT_FALSE(shown(view.get(), QStringLiteral("glassTabBar"))) << "the page covers the bar";

  ASSERT_TRUE(pages->pages().pop());
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("minePage")); }));
  bar = shown(view.get(), QStringLiteral("glassTabBar"));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->property("selectedIndex").toInt(), 2);
  EXPECT_EQ(router->location(), QStringLiteral("/mine"));

  // Opened again with an article above it and left open: the binding takes both off the stack
  // when it goes, since the centre is not the top page.
  mine->minePage().activate(QStringLiteral("docs"));
  panel_api::KnowledgeArticle article;
  article.id = 7;
  article.title = QStringLiteral("Getting started");
  article.body = QStringLiteral("Hello");
  docs->openArticle(article);
  ASSERT_EQ(pages->pages().depth(), 2);
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("docDetailPage")); }));
  docs.reset();
  EXPECT_EQ(pages->pages().depth(), 0);
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("minePage")); }));
  expectNoQmlWarnings();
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
  // A status read of the test's own, sent after the step through the same client, comes back:
  // a read the step had started would have gone out before it.
  auto ownRead = [&] {
    panel_api::PanelServices* services = test::awaitTask(panel_api::readPanelSdk(*container));
    test::awaitTask(services->accountApi().fetchCheckInStatus());
  };
  ownRead();
  EXPECT_EQ(requests("/user/checkin"), first + 1);
  EXPECT_TRUE(page.checkInEntry()->checkedToday());

  // Leaving the foreground asks nothing; coming back reads the status once.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  emit app->applicationStateChanged(Qt::ApplicationInactive);
  ownRead();
  EXPECT_EQ(requests("/user/checkin"), first + 2);
  emit app->applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(runUntil([&] { return !page.checkInEntry()->checkedToday(); }));
  EXPECT_EQ(requests("/user/checkin"), first + 3);
  EXPECT_EQ(page.checkInHint(), QStringLiteral("3-day streak"));

  // Gone, the page hears no more of the app's lifecycle.
  test::awaitTask(page.work().settled());
  checkIns.reset();
  emit app->applicationStateChanged(Qt::ApplicationInactive);
  emit app->applicationStateChanged(Qt::ApplicationActive);
  ownRead();
  EXPECT_EQ(requests("/user/checkin"), first + 4);
  board::setProcessBoardConfig(nullptr);
  board::boardSdk().releaseBoardSdkResources(false);
}

INSTANTIATE_TEST_SUITE_P(Flavours, MinePageBindingTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(testbed::toString(info.param)); });

}  // namespace
}  // namespace vusk::shell
