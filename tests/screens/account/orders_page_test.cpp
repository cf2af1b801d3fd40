// The order history page: the status, period and amount texts of a card, the card's fallbacks
// and buttons; the page's view-model against the stand-in panel in both flavours: the first
// load's spinner and cards in the panel's order, the empty list, a failed first load's failure
// view, a failed reload keeping the cards under the notice, and the cards' Cancel order and Go
// to Pay reaching the panel and reloading the list.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QDateTime>

#include "panel_api/user_centre/panel_holders.h"
#include "payment_fixture.h"
#include "screens/account/orders/order_history_page.h"
#include "screens/account/orders/order_rows.h"
#include "support/test_language.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::screens::account {
namespace {

using panel_api::PaymentTest;
using testbed::Fault;

// One constant serves both for injecting faults and for counting requests, so the two always refer
// to the same list call.
const char* kOrdersPath = "/user/order/fetch";

// These tests call the formatting functions directly and need only a fixed language, with no panel
// or page behind them.
class OrderRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
};

TEST_F(OrderRowsTest, StatusTextsAndColours) {
  struct Case {
    std::optional<std::int64_t> status;
    const char* text;
    QRgb colour;
  };
  // The known statuses are 0 to 4. The values 5 and -1 lie just outside on either side and, like a
  // missing status, must fall back to the grey Unknown. Colours are ARGB with full alpha.
  const Case cases[] = {
      {0, "Pending Payment", 0xFFFF9800}, {1, "Activating", 0xFF2196F3},
      {2, "Cancelled", 0xFF9E9E9E},       {3, "Completed", 0xFF4CAF50},
      {4, "Offset", 0xFF9C27B0},          {5, "Unknown", 0xFF9E9E9E},
      {-1, "Unknown", 0xFF9E9E9E},        {std::nullopt, "Unknown", 0xFF9E9E9E},
  };
  for (const Case& c : cases) {
    // The 99 only labels the failure message for a missing status; it is not passed to the
    // function under test.
    EXPECT_EQ(orderStatusText(c.status), QString::fromUtf8(c.text)) << c.status.value_or(99);
    EXPECT_EQ(orderStatusColor(c.status).rgba(), c.colour) << c.status.value_or(99);
  }
}

TEST_F(OrderRowsTest, PeriodLabels) {
  // An unrecognised key is shown as it stands, so a period the app does not know remains readable.
  // Only a missing key becomes Unknown Period.
  const std::pair<std::optional<QString>, const char*> cases[] = {
      {"month_price", "Monthly"},           {"quarter_price", "Quarterly"},
      {"half_year_price", "Semi-annually"}, {"year_price", "Yearly"},
      {"two_year_price", "Two-year"},       {"three_year_price", "Three-year"},
      {"onetime_price", "One-time"},        {"deposit", "Top up"},
      {"reset_price", "Data Reset Pack"},   {"custom_key", "custom_key"},
      {std::nullopt, "Unknown Period"},
  };
  for (const auto& [key, label] : cases)
    EXPECT_EQ(periodLabel(key), QString::fromUtf8(label)) << key.value_or("(none)").toStdString();
}

TEST_F(OrderRowsTest, AmountsAndTimes) {
  // Amounts are in hundredths: 1999 becomes 19.99, and 5 becomes 0.05 with the zero kept in place.
  // A missing amount reads as zero.
  EXPECT_EQ(orderAmountText(1999), QStringLiteral("¥ 19.99"));
  EXPECT_EQ(orderAmountText(std::nullopt), QStringLiteral("¥ 0.00"));
  EXPECT_EQ(orderAmountText(5), QStringLiteral("¥ 0.05"));
  // The seconds are cut off, not rounded: 09:07:59 stays 09:07.
  EXPECT_EQ(orderTimeText(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 59))),
            QStringLiteral("2024-03-05 09:07"));
}

TEST_F(OrderRowsTest, CardFallbacksAndButtons) {
  panel::OrderModel deposit;
  deposit.tradeNo = "T1";
  deposit.period = "deposit";
  deposit.status = 0;
  // The plan is set on purpose, to show that the deposit period decides the title even when a plan
  // name is available.
  deposit.orderPlan = panel::OrderPlanModel{.id = 1, .name = "Standard"};
  QVariantMap row = orderRowData(deposit);
  EXPECT_EQ(row.value("title").toString(), QStringLiteral("Top up")) << "a top-up, plan or not";
  EXPECT_EQ(row.value("periodText").toString(), QStringLiteral("Top up"));
  EXPECT_EQ(row.value("numberText").toString(), QStringLiteral("Order No.: T1"));
  EXPECT_TRUE(row.value("payable").toBool());

  panel::OrderModel bare;  // nothing but a pending status with an empty number
  bare.status = 0;
  bare.tradeNo = "";
  row = orderRowData(bare);
  EXPECT_EQ(row.value("title").toString(), QStringLiteral("Unknown plan"));
  EXPECT_EQ(row.value("periodText").toString(), QStringLiteral("Unknown Period"));
  EXPECT_EQ(row.value("statusText").toString(), QStringLiteral("Pending Payment"));
  EXPECT_EQ(row.value("amountText").toString(), QStringLiteral("¥ 0.00"));
  EXPECT_EQ(row.value("timeText").toString(), QString());
  EXPECT_FALSE(row.value("payable").toBool()) << "no number: nothing to pay or cancel";

  // Copies of the payable order differ only in status, so the lost buttons can come from nothing
  // else. Together with the bare order this gives the rule: payable needs status 0 and a non-empty
  // number.
  panel::OrderModel activating = deposit;
  activating.status = 1;
  EXPECT_FALSE(orderRowData(activating).value("payable").toBool());
  panel::OrderModel unknown = deposit;
  unknown.status = 9;
  row = orderRowData(unknown);
  EXPECT_EQ(row.value("statusText").toString(), QStringLiteral("Unknown"));
  EXPECT_FALSE(row.value("payable").toBool());
}

// Holds the navigator by reference, so the navigator must outlive the host and the page that uses
// it.
struct Host final : OrderHistoryPageHost {
  explicit Host(RootNavigator& n) : nav(n) {}
  RootNavigator* navigator() override { return &nav; }
  RootNavigator& nav;
};

class OrderHistoryPageTest : public PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    test::useTestLanguage("en");
  }
  // The page goes first, then outstanding payment runs are settled while the base fixture is still
  // up. PaymentTest::TearDown() comes last because those runs still use what it takes down.
  void TearDown() override {
    page.reset();
    settlePayments();
    test::resetTestLanguage();
    PaymentTest::TearDown();
  }
  // Building the model starts the first load. The wait ends on any outcome, be it list, empty or
  // failed, so each test checks which one it got. A failed ASSERT here leaves only this helper,
  // not the calling test.
  void makePage() {
    page = std::make_unique<OrderHistoryPageModel>(*container, pageHost);
    ASSERT_TRUE(waitFor([&] { return page->content() != QLatin1String("loading"); }));
    settle();
  }
  // Runs the event loop, moving the virtual clock on by 100 ms every 2 ms of real time (the
  // flows pause on it), until `done` holds.
  template <class F>
  bool runUntil(F done, int ms = 10'000) {
    // The limit is measured in real time, so a condition that never holds still ends the loop. At
    // 100 ms of virtual time per 2 ms pause, the default 10 seconds cover at most about 500
    // virtual seconds.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
      // The nested loop lets network replies and queued events be handled before the virtual clock
      // moves on.
      QEventLoop pause;
      QTimer::singleShot(2, &pause, &QEventLoop::quit);
      pause.exec();
      clock.advance(std::chrono::milliseconds(100));
    }
    // Asked once more after the loop, so a condition met during the last pass still counts as
    // success.
    return done();
  }
  // Reads a card through the model role, the way a view would, so the tests see the same map that
  // the card is drawn from.
  QVariantMap row(int i) {
    auto* rows = qobject_cast<QAbstractListModel*>(page->rows());
    return rows->data(rows->index(i), OrderRowList::orderRole).toMap();
  }
  int rowCount() { return qobject_cast<QAbstractListModel*>(page->rows())->rowCount(); }

  // Declared before page so that it outlives the page, which keeps using it for navigation.
  Host pageHost{rootDialogs};
  std::unique_ptr<OrderHistoryPageModel> page;
};

TEST_P(OrderHistoryPageTest, ShowsTheCardsInThePanelsOrder) {
  const std::string first = addPendingOrder(1999, 60, 0, "month_price");
  const std::string second = addPendingOrder(500, 120, 3, "deposit");
  // makePage() is not used here because it waits until loading is over. The spinner state has to
  // be read straight after construction, before the event loop has run.
  page = std::make_unique<OrderHistoryPageModel>(*container, pageHost);
  EXPECT_EQ(page->content(), QStringLiteral("loading"));
  ASSERT_TRUE(waitFor([&] { return page->content() != QLatin1String("loading"); }));
  ASSERT_EQ(page->content(), QStringLiteral("list"));
  ASSERT_EQ(rowCount(), 2);
  const auto& orders = page->orders();
  ASSERT_EQ(orders.size(), 2u);
  // Both cards in the order the panel gives, each with its own texts.
  for (int i = 0; i < 2; ++i) {
    // The test does not assume which order the panel puts first. It finds out from the trade
    // number and then expects that order's texts in the same row, so a mix-up between the model's
    // orders and its rows would show.
    const bool isFirst = orders[static_cast<std::size_t>(i)].tradeNo == first;
    EXPECT_EQ(row(i).value("amountText").toString(),
              isFirst ? QStringLiteral("¥ 19.99") : QStringLiteral("¥ 5.00"));
    EXPECT_EQ(row(i).value("payable").toBool(), isFirst);
    EXPECT_EQ(row(i).value("statusText").toString(),
              isFirst ? QStringLiteral("Pending Payment") : QStringLiteral("Completed"));
    EXPECT_EQ(row(i).value("index").toInt(), i);
  }
  EXPECT_FALSE(page->stale());
  EXPECT_EQ(page->failure(), nullptr);
}

TEST_P(OrderHistoryPageTest, AnEmptyListShowsTheEmptyText) {
  makePage();
  EXPECT_EQ(page->content(), QStringLiteral("empty"));
  EXPECT_EQ(page->emptyText(), QStringLiteral("No order records yet"));
}

TEST_P(OrderHistoryPageTest, AFailedFirstLoadShowsTheFailureViewThenRetriesEvery20s) {
  addPendingOrder();
  // The fault is set before the page exists, so it hits the very first load, when there are no
  // cards to fall back on.
  panel.setFault(kOrdersPath, Fault::json(500, "orders down"));
  makePage();
  ASSERT_EQ(page->content(), QStringLiteral("failed"));
  auto* failure = qobject_cast<ui::LoadFailedViewModel*>(page->failure());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->title(), QStringLiteral("Load failed"));
  EXPECT_FALSE(page->stale()) << "nothing to keep";

  panel.clearFaults();
  // Counted after the failed load, so only a retry can raise the number. The clock then stops at
  // 19 seconds, where nothing may be sent, and one more second reaches the 20 second retry. This
  // pins the delay from both sides.
  const std::size_t before = requests(kOrdersPath);
  clock.advance(std::chrono::seconds(19));
  settle();
  EXPECT_EQ(requests(kOrdersPath), before);
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(waitFor([&] { return page->content() == QLatin1String("list"); }));
  EXPECT_EQ(page->failure(), nullptr);
  EXPECT_EQ(rowCount(), 1);
}

TEST_P(OrderHistoryPageTest, AFailedReloadKeepsTheCardsUnderTheNotice) {
  addPendingOrder();
  makePage();
  ASSERT_EQ(page->content(), QStringLiteral("list"));

  // The fault comes only after a good first load. That is the difference from the failed first
  // load: the content stays list, and the failure shows only as stale.
  panel.setFault(kOrdersPath, Fault::json(500, "orders down"));
  panel_api::driveWhileIdle(page->refreshNow(), clock, [] { return true; });
  settle();
  EXPECT_EQ(page->content(), QStringLiteral("list"));
  EXPECT_TRUE(page->stale());
  EXPECT_EQ(rowCount(), 1);
  EXPECT_FALSE(page->refreshing());

  panel.clearFaults();
  // A second order is added so that the count goes from 1 to 2. With the same single order, a
  // successful reload could not be told from cards that were merely kept.
  addPendingOrder(700);
  panel_api::driveWhileIdle(page->refreshNow(), clock, [] { return true; });
  settle();
  EXPECT_FALSE(page->stale());
  EXPECT_EQ(rowCount(), 2) << "the new list replaces the cards";
}

TEST_P(OrderHistoryPageTest, CancelOrderAsksThenCancelsAndReloads) {
  const std::string no = addPendingOrder();
  makePage();
  ASSERT_EQ(rowCount(), 1);

  // Declined: nothing is sent.
  rootDialogs.answers.clear();
  const std::size_t cancels = requests("/user/order/cancel");
  page->cancelOrder(0);
  settle();
  EXPECT_EQ(requests("/user/order/cancel"), cancels);

  rootDialogs.answer(QStringLiteral("confirm"), true);
  // The capture has to exist before the cancel starts, or the toast could be missed.
  test::ToastCapture toasts;
  const std::size_t loads = requests(kOrdersPath);
  page->cancelOrder(0);
  ASSERT_TRUE(runUntil([&] { return !toasts.texts().isEmpty(); }));
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Order cancelled")});
  EXPECT_EQ(requests("/user/order/cancel"), cancels + 1);
  // The toast can come before the reloaded list, so the card's new status is waited for
  // separately. The load count is only required to grow, which leaves the exact number of reloads
  // open.
  ASSERT_TRUE(waitFor([&] { return row(0).value("statusText").toString() == "Cancelled"; }));
  EXPECT_GT(requests(kOrdersPath), loads);
  EXPECT_FALSE(row(0).value("payable").toBool());

  // A card without the buttons does nothing.
  page->cancelOrder(0);
  // The card is now cancelled and no longer payable, so neither call may act on it. Index 7 lies
  // beyond the single row and must be ignored in the same way.
  page->pay(0);
  page->cancelOrder(7);
  settle();
  EXPECT_EQ(requests("/user/order/cancel"), cancels + 1);
  EXPECT_EQ(host.inserted, 0);
}

TEST_P(OrderHistoryPageTest, GoToPayOpensThePaymentPageUnderTheOverlay) {
  // The stand-in panel's only method answers with a payment page.
  const std::string no = addPendingOrder(1999);
  makePage();
  ASSERT_EQ(rowCount(), 1);
  page->pay(0);
  // Waits with runUntil because the payment flow pauses on the virtual clock, which has to keep
  // moving for the page to open.
  ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(requests("/user/order/checkout"), 1u);
  // The trade number in the opened address and in the overlay ties both to this order, and the
  // overlay must already be waiting for the payment.
  EXPECT_NE(opened.front().find("/pay/" + no), std::string::npos);
  ASSERT_TRUE(overlays->isShowing());
  EXPECT_EQ(overlays->overlay()->tradeNo, QString::fromStdString(no));
  EXPECT_EQ(overlays->overlay()->step, panel_api::PaymentStep::waitingPayment);
}

TEST_P(OrderHistoryPageTest, APageClosedWhilePayingLeavesTheRunToEndWithoutIt) {
  using namespace std::chrono_literals;
  addPendingOrder(1999);
  makePage();
  ASSERT_EQ(rowCount(), 1);
  // The delay holds the checkout's answer back long enough for the page to be destroyed in the
  // middle of the request.
  panel.setFault("/user/order/checkout", Fault::delayed(1000ms));
  page->pay(0);
  // The request log has an entry once the answer goes out: the page goes while the stand-in
  // still holds the checkout, not after its answer was written.
  ASSERT_TRUE(runUntil([&] { return panel.peakConcurrent("/user/order/checkout") > 0; }));
  // Still zero logged requests proves that the answer has not gone out, so the reset below really
  // falls within the call.
  EXPECT_EQ(requests("/user/order/checkout"), 0u);
  page.reset();  // the run still waits for the checkout's answer
  // The run has to finish by itself: its order must leave the set of orders being paid even though
  // the page that started it is gone.
  ASSERT_TRUE(runUntil([&] { return panel_api::ordersBeingPaid().empty(); }));
  // Settling before the last check gives a late opening the chance to happen and be caught.
  settlePayments();
  EXPECT_TRUE(opened.empty()) << "nothing opens for a page that is gone";
}

// Runs each TEST_P above once per flavour. The flavour's name becomes the test name's suffix, so
// toString() must give distinct names made of letters, digits or underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Flavours, OrderHistoryPageTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::screens::account
