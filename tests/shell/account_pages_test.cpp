// The account screens in the application view, on the stand-in panel in both flavours: the
// "/plans" branch shows the plan cards from the panel, Buy Now pushes the purchase page above
// the routes (its back button closes it, the branches come back), Confirm runs the purchase
// whose overlay shows in the payment-waiting layer over the commerce parts the app wires, the
// first-route pop closes the pushed pages, and the "/logs" branch shows the logs view in its
// page. The home plan card's purchase opens the purchase page on the period it asks for.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/payment_waiting.h"
#include "panel_api/commerce/purchase.h"
#include "panel_api/screen_actions/log_rows.h"
#include "payment_fixture.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/hooks/start_hooks.h"
#include "screens/account/payment/overlay_navigator_host.h"
#include "screens/account/payment/payment_waiting_overlay.h"
#include "screens/account/plans/plans_page.h"
#include "screens/account/purchase/plan_purchase_page.h"
#include "screens/home/small/logs_route_page.h"
#include "screens/support/docs/docs_centre_page.h"
#include "screens/tools/logs/logs_page.h"
#include "shell/composition/account_pages_binding.h"
#include "shell/composition/commerce_binding.h"
#include "shell/composition/docs_pages_binding.h"
#include "shell/composition/home_page_binding.h"
#include "shell/router/app_router.h"
#include "shell/view/app_view.h"
#include "shell/view/shell_pages.h"
#include "state/global_app_state.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::shell {
namespace {

using vusk::test::shown;
using vusk::test::shownCount;

nlohmann::json panelPlan(int id, nlohmann::json prices) {
  nlohmann::json p = {{"id", id},     {"group_id", 1}, {"name", "Plan " + std::to_string(id)},
                      {"show", true}, {"renew", true}, {"transfer_enable", 100},
                      {"sort", id}};
  for (auto& [key, value] : prices.items()) p[key] = value;
  return p;
}

class AccountPagesTest : public panel_api::PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    test::useTestLanguage("en");
    screens::account::useAccountQmlTypes();
    panel.clearPlans();
    panel.addPlan(panelPlan(1, {{"month_price", 1000}, {"year_price", 9000}}));
    panel.addPlan(panelPlan(2, {{"onetime_price", 5000}}));
    // The app's commerce parts in place of the fixture's recording overlay host.
    commerce =
        std::make_unique<CommerceBinding>(*container, clock, *sdkReady, *refresh, &clipboard);
    container->holder(panel_api::commerceDepsProvider).set(commerce->deps());
    signIn = std::make_unique<AccountSignInState>(*container);
    router = makeAppRouter(*signIn, QStringLiteral("/"));
    pages = std::make_unique<AccountPagesBinding>(AccountPagesBindingParts{
        .clock = clock,
        .container = *container,
        .dialogs = dialogs,
        .global = globalAppState(),
        .router = [this] { return router.get(); },
    });
    viewModel = std::make_unique<AppViewModel>(*container, *router);
  }

  void TearDown() override {
    view.reset();
    layerView.reset();
    warnings.reset();
    commerce->overlays().hidePaymentWaiting();
    dialogs.dismissAll();
    if (purchaseRun) panel_api::driveWhileIdle(std::move(*purchaseRun), clock, [] { return true; });
    purchaseRun.reset();
    test::awaitTask(commerce->overlays().startedWork().settled());
    test::awaitTask(panel_api::paymentNotifier(*container).startedWork().settled());
    settle();
    pages.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A closed logs page's row measurement goes on alone to its end on the pages' clock (after
    // the narrow window's delay), as the client's event loop would run it.
    clock.advance(panel_api::kMobileWarmupDelay);
    // The fixture's own parts again before the app's go.
    container->holder(panel_api::commerceDepsProvider)
        .set(panel_api::CommerceDeps{.sdk = sdkReady.get(),
                                     .payments = payments.get(),
                                     .clipboard = &clipboard,
                                     .overlays = overlays.get()});
    commerce.reset();
    viewModel.reset();
    router.reset();
    signIn.reset();
    PaymentTest::TearDown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
  }

  // The application view over the router with the account pages' models, and the payment
  // layer beside it (the root view places it above the view).
  void loadView(const QVariantMap& more = {}) {
    warnings = std::make_unique<test::QmlWarningCollector>();
    warnings->watch(engine);
    QVariantMap initial{{"router", QVariant::fromValue<QObject*>(router.get())},
                        {"viewModel", QVariant::fromValue<QObject*>(viewModel.get())},
                        {"shellPages", QVariant::fromValue<QObject*>(&pages->pages())},
                        {"plansPageModel", QVariant::fromValue<QObject*>(&pages->plansPage())},
                        {"logsRouteModel", QVariant::fromValue<QObject*>(&pages->logsRoutePage())},
                        {"logsPageModel", QVariant::fromValue<QObject*>(&pages->logsPage())},
                        {"width", 900},
                        {"height", 680}};
    initial.insert(more);
    auto r =
        test::loadQml(engine, QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/AppView.qml")), initial);
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    viewProblems = r.problems;
    view = std::move(r.object);
    auto l = test::loadQml(
        engine, QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/PaymentWaitingLayer.qml")),
        {{"model", QVariant::fromValue<QObject*>(&commerce->overlayLayer())},
         {"width", 900},
         {"height", 680}});
    ASSERT_TRUE(l.object) << l.problems.join('\n').toStdString();
    layerProblems = l.problems;
    layerView = std::move(l.object);
  }

  // No QML warning since the views were loaded (the panel's and the flows' own lines aside).
  void expectNoWarnings() {
    EXPECT_TRUE(viewProblems.isEmpty()) << viewProblems.join('\n').toStdString();
    EXPECT_TRUE(layerProblems.isEmpty()) << layerProblems.join('\n').toStdString();
    QStringList qml;
    for (const QString& w : warnings->seen())
      if (w.contains(QLatin1String(".qml"))) qml << w;
    EXPECT_TRUE(qml.isEmpty()) << qml.join('\n').toStdString();
  }

  // The plans branch shown with its cards loaded from the panel.
  void showPlans() {
    ASSERT_TRUE(router->go(QStringLiteral("/plans")));
    ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("plansPage")); }));
    ASSERT_TRUE(waitFor([&] { return pages->plansPage().content() == QStringLiteral("grid"); }));
    ASSERT_TRUE(waitFor([&] { return shownCount(view.get(), QStringLiteral("planName")) == 2; }));
  }

  // Runs the loop with virtual time moving on (the flows' pauses) until `done`, while the panel
  // answers in real time.
  bool driveUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      // 2 ms of real time for the panel's answers before virtual time moves on.
      QEventLoop pause;
      QTimer::singleShot(2, &pause, &QEventLoop::quit);
      pause.exec();
      if (!done()) clock.advance(std::chrono::milliseconds(50));
    }
    return done();
  }

  screens::account::PlanPurchasePageModel* topPurchase() {
    ShellPageStack& stack = pages->pages();
    return qobject_cast<screens::account::PlanPurchasePageModel*>(stack.modelAt(stack.depth() - 1));
  }

  ui::RootNavigatorState dialogs;
  std::unique_ptr<AccountSignInState> signIn;
  std::unique_ptr<CommerceBinding> commerce;
  std::unique_ptr<AppRouter> router;
  std::unique_ptr<AccountPagesBinding> pages;
  std::unique_ptr<AppViewModel> viewModel;
  QQmlEngine engine;
  std::unique_ptr<test::QmlWarningCollector> warnings;
  std::unique_ptr<QObject> view;
  std::unique_ptr<QObject> layerView;
  std::optional<QCoro::Task<void>> purchaseRun;
  QStringList viewProblems;
  QStringList layerProblems;
};

TEST_P(AccountPagesTest, BuyNowPushesThePurchasePageAboveTheRoutesAndBackClosesIt) {
  loadView();
  showPlans();
  EXPECT_FALSE(shown(view.get(), QStringLiteral("placeholder_plans")));

  pages->plansPage().buy(0);
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("planPurchasePage")); }));
  EXPECT_EQ(pages->pages().depth(), 1);
  EXPECT_FALSE(shown(view.get(), QStringLiteral("plansPage"))) << "covered: not drawn";
  screens::account::PlanPurchasePageModel* purchase = topPurchase();
  ASSERT_TRUE(purchase);
  EXPECT_EQ(purchase->planName(), QStringLiteral("Plan 1"));
  ASSERT_TRUE(waitFor([&] { return purchase->selectedPeriodKey() == "month_price"; }))
      << "no period handed over: the first one";
  EXPECT_TRUE(purchase->isCurrentRoute());
  EXPECT_EQ(purchase->navigator(), &dialogs) << "its dialogs open on the root navigator";

  // The page's back button asks the stack to close it.
  QQuickItem* back = shown(view.get(), QStringLiteral("purchaseBack"));
  ASSERT_TRUE(back);
  QQuickItem* page = shown(view.get(), QStringLiteral("planPurchasePage"));
  QMetaObject::invokeMethod(page, "backRequested");
  ASSERT_TRUE(waitFor([&] { return pages->pages().depth() == 0; }));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("plansPage")); }));
  EXPECT_FALSE(shown(view.get(), QStringLiteral("planPurchasePage")));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  settle();
  expectNoWarnings();
}

// The start hooks: the plans page listens to the plans signal while its view lives, and the
// purchase page keeps the payment data watched while it is open.
TEST_P(AccountPagesTest, TheCommercePagesHoldTheirStartHooksWhileOpen) {
  screens::account::PlansPageSignal& signal = screens::account::plansPageSignal();
  const std::size_t listening = signal.listenerCount();
  auto& payment = container->holder(panel_api::paymentNotifierProvider);
  const std::size_t watching = payment.listenerCount();
  loadView();
  showPlans();
  EXPECT_EQ(signal.listenerCount(), listening + 1);
  EXPECT_TRUE(pages->plansPage().isOpen());

  pages->plansPage().buy(0);
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("planPurchasePage")); }));
  EXPECT_EQ(payment.listenerCount(), watching + 1) << "the purchase page keeps it";
  pages->popToFirstRoute();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  settle();
  EXPECT_EQ(payment.listenerCount(), watching) << "let go once the page closed";

  view.reset();
  settle();
  EXPECT_EQ(signal.listenerCount(), listening);
  EXPECT_FALSE(pages->plansPage().isOpen());
  expectNoWarnings();
}

TEST_P(AccountPagesTest, ConfirmShowsThePaymentOverlayInTheLayerAboveTheRoutes) {
  loadView();
  showPlans();
  pages->plansPage().buy(0);
  screens::account::PlanPurchasePageModel* purchase = topPurchase();
  ASSERT_TRUE(purchase);
  ASSERT_TRUE(waitFor([&] { return purchase->breakdownShown(); }));
  EXPECT_FALSE(shown(layerView.get(), QStringLiteral("paymentWaitingOverlay")));

  // Confirm's run, held by the test so that it has ended before the panel goes.
  purchaseRun.emplace(panel_api::startPurchase(purchase->state()));
  ASSERT_TRUE(waitFor([&] { return commerce->overlayLayer().overlay() != nullptr; }))
      << "the purchase run shows its overlay through the app's manager";
  ASSERT_TRUE(
      waitFor([&] { return shown(layerView.get(), QStringLiteral("paymentWaitingOverlay")); }));
  ASSERT_TRUE(waitFor([&] { return requests("/user/order/save") == 1; }))
      << "the run goes on once the overlay's view is built";
  EXPECT_EQ(pages->pages().depth(), 1) << "the purchase page stays under the overlay";

  // With the panel's one method the order is paid at once: its payment page opens in the
  // browser and the overlay waits for the payment, checking the order.
  auto waiting = [&] {
    auto* overlay = commerce->overlayLayer().overlay();
    return overlay && overlay->waitingForPayment();
  };
  ASSERT_TRUE(driveUntil([&] { return !opened.empty() && waiting(); }));
  EXPECT_TRUE(shown(layerView.get(), QStringLiteral("paidButton")));
  ASSERT_TRUE(driveUntil([&] { return requests("/user/order/detail") >= 1; }))
      << "the overlay polls the order";
  EXPECT_FALSE(dialogs.open()) << "nothing on the root navigator under the overlay";

  // Closed, the overlay stops waiting and the run ends.
  commerce->overlays().hidePaymentWaiting();
  ASSERT_TRUE(
      waitFor([&] { return !shown(layerView.get(), QStringLiteral("paymentWaitingOverlay")); }));
  panel_api::driveWhileIdle(std::move(*purchaseRun), clock, [] { return true; });
  purchaseRun.reset();
  EXPECT_FALSE(dialogs.open());
  expectNoWarnings();
}

// Without a browser the app's overlay still waits for the payment page's payment, with the page
// to open or copy again; the panel's answers end it: paid (success and the account refreshed),
// or cancelled from the overlay after its confirmation (the order cancelled at the panel).
TEST_P(AccountPagesTest, WithoutABrowserTheOverlayWaitsUntilPaidOrCancelled) {
  browserWorks = false;
  for (const bool pays : {true, false}) {
    SCOPED_TRACE(pays ? "paid" : "cancelled");
    opened.clear();
    clipboard.copied.clear();
    loadView();
    showPlans();
    pages->plansPage().buy(0);
    screens::account::PlanPurchasePageModel* purchase = topPurchase();
    ASSERT_TRUE(purchase);
    ASSERT_TRUE(waitFor([&] { return purchase->breakdownShown(); }));
    purchaseRun.emplace(panel_api::startPurchase(purchase->state()));
    auto waiting = [&] {
      auto* overlay = commerce->overlayLayer().overlay();
      return overlay && overlay->waitingForPayment() && overlay->offersLink();
    };
    ASSERT_TRUE(driveUntil([&] { return !opened.empty() && waiting(); }));
    panel_api::driveWhileIdle(std::move(*purchaseRun), clock, [] { return true; });
    purchaseRun.reset();
    for (const char* shownItem :
         {"paidButton", "cancelPaymentButton", "openLinkButton", "copyLinkButton"})
      EXPECT_TRUE(waitFor([&] { return shown(layerView.get(), QString::fromLatin1(shownItem)); }))
          << shownItem;
    EXPECT_EQ(clipboard.copied.size(), 1) << "the page no browser opened is on the clipboard";
    const nlohmann::json order = panel.orders(panel_api::kAccountEmail).back();
    const std::string tradeNo = order.value("trade_no", "");
    ASSERT_TRUE(waitFor([&] { return requests("/user/order/detail") >= 2; }));
    test::awaitTask(commerce->overlays().startedWork().settled());
    const std::size_t reads = requests("/user/order/detail");
    clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(waitFor([&] { return requests("/user/order/detail") == reads + 1; }))
        << "polled on the app's clock";
    test::awaitTask(commerce->overlays().startedWork().settled());

    auto* model = commerce->overlayLayer().overlay();
    if (pays) {
      const std::size_t userReads = requests("/user/info");
      panel.setOrderStatusScript(tradeNo, {{3, 0}});
      clock.advance(std::chrono::seconds(3));
      ASSERT_TRUE(waitFor([&] { return commerce->overlayLayer().overlay() == nullptr; }));
      test::awaitTask(commerce->overlays().startedWork().settled());
      EXPECT_GT(requests("/user/info"), userReads) << "the account refreshed after the payment";
      EXPECT_EQ(panel.orders(panel_api::kAccountEmail).back().value("status", -1), 3);
    } else {
      model->cancel();
      auto& own = model->host().navigator();
      ASSERT_TRUE(waitFor([&] { return own.open(); })) << "the confirmation above the overlay";
      EXPECT_FALSE(dialogs.open());
      own.finish(true);
      ASSERT_TRUE(waitFor([&] { return commerce->overlayLayer().overlay() == nullptr; }));
      test::awaitTask(commerce->overlays().startedWork().settled());
      EXPECT_EQ(panel.orders(panel_api::kAccountEmail).back().value("status", -1), 2);
      EXPECT_EQ(requests("/user/order/cancel"), 1u);
    }
    ASSERT_TRUE(
        waitFor([&] { return !shown(layerView.get(), QStringLiteral("paymentWaitingOverlay")); }));
    expectNoWarnings();
    pages->popToFirstRoute();
    view.reset();
    layerView.reset();
    settle();
  }
}

TEST_P(AccountPagesTest, TheFirstRoutePopClosesThePushedPagesAndTheFullPages) {
  loadView();
  DomainPlan plan;
  plan.id = 1;
  plan.name = "Plan 1";
  plan.monthlyPrice = 10;
  router->go(QStringLiteral("/plans"));
  ASSERT_TRUE(router->push(QStringLiteral("/subscription")));
  pages->openPlanPurchase(plan, std::nullopt);
  pages->openPlanPurchase(plan, std::nullopt);
  EXPECT_EQ(pages->pages().depth(), 2);
  screens::account::PlanPurchasePageModel* top = topPurchase();
  ShellPageStack& stack = pages->pages();
  auto* under = qobject_cast<screens::account::PlanPurchasePageModel*>(stack.modelAt(0));
  EXPECT_TRUE(top->isCurrentRoute());
  EXPECT_FALSE(under->isCurrentRoute());
  under->closePage(std::nullopt);
  EXPECT_EQ(stack.depth(), 2) << "a page that is not on top stays";

  top->popToFirstRoute();
  EXPECT_EQ(stack.depth(), 0);
  EXPECT_TRUE(router->pages().isEmpty());
  EXPECT_EQ(router->routeName(), QStringLiteral("plans")) << "the shell, on its branch";
  EXPECT_FALSE(top->isMounted()) << "a closed page is no longer shown";
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  expectNoWarnings();
}

TEST_P(AccountPagesTest, TheLogsRouteShowsTheLogsViewInItsPage) {
  loadView();
  ASSERT_TRUE(router->go(QStringLiteral("/logs")));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("logsRoutePage")); }));
  EXPECT_FALSE(shown(view.get(), QStringLiteral("placeholder_logs")));
  EXPECT_FALSE(shown(view.get(), QStringLiteral("logsRouteEmpty"))) << "the logs view is given";
  settle();
  expectNoWarnings();
}

TEST_P(AccountPagesTest, ThePlanCardsPurchaseOpensThePurchasePageOnTheAskedPeriod) {
  QStringList routes;
  RoutedPlanPurchase purchase([&routes](const QString& location) { routes << location; },
                              [this](const DomainPlan& plan, const std::optional<QString>& period) {
                                pages->openPlanPurchase(plan, period);
                              });
  DomainPlan plan;
  plan.id = 1;
  plan.name = "Plan 1";
  plan.monthlyPrice = 10;
  plan.resetPrice = 2;
  purchase.pushPlanPurchasePage(plan, QStringLiteral("reset_price"));
  EXPECT_TRUE(routes.isEmpty()) << "the page itself, not the plans route";
  screens::account::PlanPurchasePageModel* page = topPurchase();
  ASSERT_TRUE(page);
  page->start();
  ASSERT_TRUE(waitFor([&] { return page->selectedPeriodKey() == "reset_price"; }));

  purchase.retire();
  purchase.pushPlanPurchasePage(plan, std::nullopt);
  EXPECT_EQ(pages->pages().depth(), 1) << "nothing once the home page let go";
}

TEST_P(AccountPagesTest, TheDocsRouteShowsTheCentreAndAnArticleOpensAboveTheRoutes) {
  panel.addDemoKnowledge();
  // Without a web view runtime the article is the styled fragment (no web engine here).
  DocsPagesBinding docs(DocsPagesBindingParts{
      .clock = clock, .container = *container, .pages = pages->pages(), .isWebViewInstalled = [] {
        return false;
      }});
  loadView({{"docsPageModel", QVariant::fromValue<QObject*>(&docs.centrePage())}});
  ASSERT_TRUE(router->go(QStringLiteral("/docs")));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("docsCentrePage")); }));
  EXPECT_FALSE(shown(view.get(), QStringLiteral("placeholder_docs")));
  ASSERT_TRUE(waitFor([&] { return docs.centrePage().content() == QStringLiteral("list"); }));
  ASSERT_TRUE(
      waitFor([&] { return shownCount(view.get(), QStringLiteral("docsArticleRow")) == 4; }));

  docs.centrePage().open(1);  // the first article, under the first section
  EXPECT_EQ(pages->pages().depth(), 1);
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("docDetailPage")); }));
  ASSERT_TRUE(waitFor([&] { return shown(view.get(), QStringLiteral("docStyledBody")); }));
  EXPECT_TRUE(pages->pages().pop()) << "back closes the article";
  EXPECT_EQ(pages->pages().depth(), 0);
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  expectNoWarnings();
}

// The knowledge list's retry ends on the reload's result: against a panel that answers in 2 s
// the failure view stays busy for those 2 s (no loading view in between), and a reload that
// fails again brings the failure view back.
TEST_P(AccountPagesTest, TheDocsRetryHoldsUntilTheReloadEndsAndAFailedReloadShowsTheFailureAgain) {
  panel.addDemoKnowledge();
  DocsPagesBinding docs(DocsPagesBindingParts{
      .clock = clock, .container = *container, .pages = pages->pages(), .isWebViewInstalled = [] {
        return false;
      }});
  screens::support::DocsCentrePageModel& centre = docs.centrePage();
  const auto failureView = [&] { return qobject_cast<ui::LoadFailedViewModel*>(centre.failure()); };
  panel.setFault("/user/knowledge/fetch", testbed::Fault::json(500, "knowledge down"));
  centre.start();
  ASSERT_TRUE(waitFor([&] { return centre.content() == QStringLiteral("failed"); }));
  ASSERT_TRUE(failureView());

  struct Case {
    const char* name;
    testbed::Fault fault;
    QString after;
  };
  testbed::Fault slowFailure = testbed::Fault::json(500, "knowledge down");
  slowFailure.delay = std::chrono::milliseconds(2000);
  const Case cases[] = {
      {"a reload that fails again", slowFailure, QStringLiteral("failed")},
      {"a reload that answers", testbed::Fault::delayed(std::chrono::milliseconds(2000)),
       QStringLiteral("list")},
  };
  for (const Case& c : cases) {
    panel.setFault("/user/knowledge/fetch", c.fault);
    ui::LoadFailedViewModel* view = failureView();
    ASSERT_TRUE(view) << c.name;
    QElapsedTimer elapsed;
    elapsed.start();
    QCoro::Task<void> retrying = view->retryLoad();
    bool heldThroughout = true;
    while (!retrying.isReady()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      if (retrying.isReady()) break;
      if (centre.content() != QStringLiteral("failed") || failureView() != view || !view->busy())
        heldThroughout = false;
      ASSERT_LT(elapsed.elapsed(), 10000) << c.name;
    }
    EXPECT_GE(elapsed.elapsed(), 1900) << c.name << ": the retry ended before the reload";
    EXPECT_TRUE(heldThroughout) << c.name << ": the retrying state gave way before its end";
    EXPECT_EQ(centre.content(), c.after) << c.name;
    if (c.after == QStringLiteral("failed")) {
      ASSERT_TRUE(failureView()) << c.name;
      EXPECT_FALSE(failureView()->busy()) << c.name;
    }
  }
  panel.clearFaults();
}

INSTANTIATE_TEST_SUITE_P(Flavours, AccountPagesTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::shell
