// Order creation against the stand-in panel in both flavours: the earlier unpaid orders split at
// 24 hours, the old ones cancelled 150 ms apart, the recent ones kept or cancelled by the user's
// answer, orders being activated only warned about, single cancels that fail counted and told
// once, and the creation's own failures; then the recent-order dialog.
//
// The commerce operations run on a virtual clock of their own, moved only while one of their
// pauses is pending, so the time between two cancel requests is measured exactly.

#include <gtest/gtest.h>

#include "account_session_fixture.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/order_creation.h"
#include "panel_api/commerce/payment_state.h"
#include "payment_fixture.h"
#include "support/log_capture.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;

// The same strings set faults and count requests, so both sides of a check name one path.
const char* kCancelPath = "/user/order/cancel";
const char* kSavePath = "/user/order/save";
const char* kFetchPath = "/user/order/fetch";

// Joins three parts: the panel that answers over the network, the container the operations read
// their state from, and a commerce clock that drive() alone moves. cancelTimes and asked gather
// over a whole test and are not cleared between two runs in it.
class OrderCreationTest : public PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    // Whole seconds, because created_at is sent in seconds: an order's age then comes out exact,
    // which the 24 hour boundary test depends on.
    commerce.setNow(QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()));
    // The holder gets the address of the member, so moving commerce in drive() is seen by
    // operations that already hold the clock.
    container->holder(commerceClockProvider).set(&commerce);
  }

  // Runs `task` to its end; the commerce clock moves in 10 ms steps only while a timer of it
  // waits, and the time of each cancel request's arrival is noted.
  template <class T>
  T drive(QCoro::Task<T> task) {
    // One turn handles waiting events, stamps newly arrived cancel requests and then perhaps moves
    // the clock. Stamping comes before the move, so a request carries the time at which it was
    // sent and not the time one step later.
    return test::detail::finish<T>(std::move(task), 20s, [this] {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      // Fills up to the panel's count. Two cancels seen in one turn get the same time and so a gap
      // of 0 ms, which fails a test that expects 150 ms.
      while (cancelTimes.size() < requests(kCancelPath))
        cancelTimes.push_back(commerce.monotonic());
      // While a reply is awaited no timer is pending and the clock stands still, so network time
      // adds nothing. A 150 ms pause takes 15 steps of 10 ms and ends exactly on its due time; a
      // step that does not divide the pauses would overshoot.
      if (commerce.pendingTimers() > 0) commerce.advance(10ms);
      return true;
    });
  }

  // A pending order created `age` before the commerce clock's now.
  void addOrder(const std::string& tradeNo, std::chrono::seconds age, int status = 0,
                const std::string& period = "month_price") {
    // Statuses used here: 0 is pending, 1 is being activated, 2 is what a cancelled order shows.
    // An age of 30h becomes 108000 seconds taken off the commerce clock's now, not off the system
    // time.
    panel.addOrder(kAccountEmail,
                   {{"trade_no", tradeNo},
                    {"plan_id", 1},
                    {"period", period},
                    {"total_amount", 1500},
                    {"status", status},
                    {"created_at", commerce.now().toSecsSinceEpoch() - age.count()}});
  }

  // The question to the user: answers `cancelRecent` and notes what it was asked about.
  RecentOrdersQuestion answer(bool cancelRecent) {
    // The list comes by value and the body has no suspension point, so the captures are read
    // before the call returns. An order lands in asked only if the question was really put.
    return [this, cancelRecent](std::vector<DomainOrder> recent) -> QCoro::Task<bool> {
      for (const auto& o : recent) asked.push_back(o.tradeNo);
      co_return cancelRecent;
    };
  }

  // Goes the whole way: earlier orders first, then the new order for plan 1 without coupon or
  // deposit. An empty result means that no order was made; the reason is then in orderState().
  std::optional<QString> createOrder(bool cancelRecent) {
    return drive(createOrderWithLog(notifierPtr(), answer(cancelRecent),
                                    QStringLiteral("month_price"), 1, std::nullopt, std::nullopt));
  }

  nlohmann::json orderAtPanel(const std::string& tradeNo) {
    for (const auto& o : panel.orders(kAccountEmail))
      if (o.value("trade_no", "") == tradeNo) return o;
    // An empty object and not null, since value() with a default throws on anything but an object.
    return nlohmann::json::object();
  }
  // An unknown order gives -1, so a check for status 0 cannot pass because the order is missing.
  int statusAtPanel(const std::string& tradeNo) {
    return orderAtPanel(tradeNo).value("status", -1);
  }
  // Times 0, 150 and 300 give the gaps 150 and 150. Starting at 1 keeps none or one entry from
  // reading outside the vector and gives an empty result.
  std::vector<Millis> gaps() const {
    std::vector<Millis> out;
    for (std::size_t i = 1; i < cancelTimes.size(); ++i)
      out.push_back(cancelTimes[i] - cancelTimes[i - 1]);
    return out;
  }
  LoadState orderState() { return container->read(orderOperationStateProvider); }

  // Drives the pauses of the order operations; tests compare its monotonic time before and after a
  // run.
  VirtualClock commerce;
  // Commerce clock time per cancel request, in order of arrival.
  std::vector<Millis> cancelTimes;
  // Trade numbers handed to the question, in the order given; empty when nobody was asked.
  std::vector<std::string> asked;
};

// A1 and A2 are past 24 hours and go without a question. A3 is asked about, and the answer to keep
// it ends the creation before the save request.
TEST_P(OrderCreationTest, IPaidWaitCancelsTheOldOrdersKeepsTheRecentOneAndOrdersNothing) {
  addOrder("A1", 30h);
  addOrder("A2", 25h);
  addOrder("A3", 1h);
  test::LogCapture logs;
  const Millis start = commerce.monotonic();
  EXPECT_EQ(createOrder(false), std::nullopt);

  EXPECT_EQ(asked, std::vector<std::string>{"A3"});
  EXPECT_EQ(requests(kCancelPath), 2u);
  EXPECT_EQ(gaps(), std::vector<Millis>{150ms});
  // Two cancels have one pause between them. A pause before the first or after the last would make
  // this 300 ms.
  EXPECT_EQ(commerce.monotonic() - start, 150ms);
  EXPECT_EQ(requests(kSavePath), 0u);
  EXPECT_EQ(statusAtPanel("A1"), 2);
  EXPECT_EQ(statusAtPanel("A2"), 2);
  EXPECT_EQ(statusAtPanel("A3"), 0);
  // The kept order is told through a marker in message, which sets this outcome apart from a
  // failure with its own text. The other fields must be at their defaults.
  EXPECT_EQ(orderState(), LoadState{.message = QStringLiteral("__pending_order_kept__")});
  EXPECT_FALSE(container->read(checkoutStateProvider).tradeNo);
  EXPECT_EQ(logs.count(QStringLiteral("保留 1 笔最近的待支付订单")), 1);
  // The 3 in the log line is one read of the order list plus two cancels.
  EXPECT_EQ(
      logs.count(QStringLiteral("取消订单完成，成功=2, 失败=0, 本轮请求数=3(getOrders+cancel×2)")),
      1)
      << logs.joined().toStdString();
}

// With the answer to cancel, the recent order joins the two old ones in the same spaced run, and
// the save request follows.
TEST_P(OrderCreationTest, NotPaidCancelsAllThreeThenOrders) {
  addOrder("A1", 30h);
  addOrder("A2", 25h);
  addOrder("A3", 1h);
  test::LogCapture logs;
  const Millis start = commerce.monotonic();
  const std::optional<QString> tradeNo = createOrder(true);
  ASSERT_TRUE(tradeNo);

  EXPECT_EQ(requests(kCancelPath), 3u);
  // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ(gaps(), (std::vector<Millis>{150ms, 150ms}));
  // Three cancels have two pauses of 150 ms, and 300 + 1000 = 1300 ms.
  EXPECT_EQ(commerce.monotonic() - start, 1300ms) << "two pauses, then a second after the order";
  for (const char* no : {"A1", "A2", "A3"}) EXPECT_EQ(statusAtPanel(no), 2) << no;
  // The order is placed after the last cancel.
  const auto all = panel.log().all();
  // Overwriting on a match leaves the index of the last one. Both start at 0, so a save that is
  // missing from the log fails the strict comparison below.
  std::size_t lastCancel = 0, save = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (testbed::pathMatches(all[i].path, kCancelPath)) lastCancel = i;
    if (testbed::pathMatches(all[i].path, kSavePath)) save = i;
  }
  EXPECT_GT(save, lastCancel);
  EXPECT_EQ(requests(kSavePath), 1u);

  EXPECT_EQ(container->read(checkoutStateProvider),
            (CheckoutState{.inFlight = false, .tradeNo = tradeNo}));
  EXPECT_EQ(orderState(), LoadState{});
  // Read without a fetch by the test itself, so the operation must have brought this holder up to
  // date after the save.
  const auto pending = container->read(pendingOrdersProvider);
  ASSERT_EQ(pending.size(), 1u) << "the cancelled ones are gone, the new one is pending";
  EXPECT_EQ(QString::fromStdString(pending[0].tradeNo), *tradeNo);
  EXPECT_TRUE(logs.contains(QStringLiteral("创建订单: planId=1, period=month_price, coupon=none")));
  EXPECT_TRUE(logs.contains(QStringLiteral("订单创建成功: tradeNo=") + *tradeNo));
}

// 86400 seconds is old and cancelled unasked; 86399 seconds is recent and left to the answer.
TEST_P(OrderCreationTest, AnOrderExactly24HoursOldIsOldOneSecondYoungerIsRecent) {
  addOrder("B1", 24h);
  addOrder("B2", 24h - 1s);
  // The result is -1 when the user keeps the recent orders; otherwise it is the number of orders
  // cancelled, as the failure test below shows with 1 and 0.
  EXPECT_EQ(drive(preparePendingOrders(notifierPtr(), answer(false))), -1);
  EXPECT_EQ(asked, std::vector<std::string>{"B2"});
  EXPECT_EQ(statusAtPanel("B1"), 2);
  EXPECT_EQ(statusAtPanel("B2"), 0);
}

// Status 1 leads to neither question nor cancel. The warning does not stop the creation: the save
// request still goes out and returns an order.
TEST_P(OrderCreationTest, AnOrderBeingActivatedIsOnlyWarnedAboutAndTheOrderStillTried) {
  addOrder("P1", 2h, 1);
  test::ToastCapture toasts;
  test::LogCapture logs;
  EXPECT_TRUE(createOrder(true));
  EXPECT_TRUE(asked.empty()) << "processing orders are not pending";
  EXPECT_EQ(requests(kCancelPath), 0u);
  EXPECT_EQ(requests(kSavePath), 1u);
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral("An order is still being activated, so a new order can't be "
                                       "placed yet. Please try again in 1-2 minutes.")});
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error);
  EXPECT_TRUE(logs.contains(QStringLiteral("存在 1 笔\"开通中\"订单")));
  EXPECT_EQ(statusAtPanel("P1"), 1);
}

// One order has no number, one is refused and one succeeds, so the three ways through the cancel
// loop are met in a single run.
TEST_P(OrderCreationTest, AFailedCancelIsCountedAndToldOnceTheOthersGoOn) {
  addOrder("", 40h);  // no trade number: no request and no pause
  addOrder("C1", 30h);
  addOrder("C2", 26h);
  // The fault serves one request and so hits C1, the first order with a number; C2 then gets the
  // panel's real answer.
  panel.setFault(kCancelPath, Fault::json(400, "只可以取消待支付订单").once());
  test::ToastCapture toasts;
  test::LogCapture logs;
  const Millis start = commerce.monotonic();
  // One of the three was cancelled. The refusal of C1 neither throws out of the run nor stops it.
  EXPECT_EQ(drive(preparePendingOrders(notifierPtr(), answer(true))), 1);
  EXPECT_EQ(requests(kCancelPath), 2u);
  EXPECT_EQ(commerce.monotonic() - start, 150ms);
  EXPECT_EQ(statusAtPanel("C1"), 0);
  EXPECT_EQ(statusAtPanel("C2"), 2);
  EXPECT_TRUE(logs.contains(QStringLiteral("[board_payment_provider] 取消订单失败: C1, 错误: ")));
  // The tally goes by orders: 1 read + 3 orders = 4, although two cancel requests were sent. The
  // order without a number is among the three but in neither the success nor the failure count.
  EXPECT_TRUE(logs.contains(QStringLiteral("成功=1, 失败=1, 本轮请求数=4(getOrders+cancel×3)")))
      << logs.joined().toStdString();
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral(
                                "Some previous orders could not be cancelled (1/3). If a new "
                                "order is rejected, contact support.")});
  // Failed cancels are told by toast and log; the operation state carries no message for them.
  EXPECT_EQ(orderState(), LoadState{});

  // The V2Board cancel answers whether it cancelled; a false answer counts as a failure.
  if (GetParam() != testbed::Flavour::V2Board) return;
  // C1 is still pending after the first round, so it is tried again here. The request itself
  // succeeds with status 200, and the false in its data alone makes the result 0.
  panel.setFault(kCancelPath, Fault::text(200, R"({"data":false})").once());
  logs.clear();
  EXPECT_EQ(drive(preparePendingOrders(notifierPtr(), answer(true))), 0);
  EXPECT_TRUE(logs.contains(QStringLiteral("[board_payment_provider] 取消订单返回 false: C1")));
}

// The fault stays for all reads. A list that cannot be read is not taken for an empty one, or the
// save request would go out with D1 still pending.
TEST_P(OrderCreationTest, AnUnreadableOrderListCancelsNothingAndCreatesNothing) {
  addOrder("D1", 30h);
  panel.setFault(kFetchPath, Fault::json(400, "订单服务维护中"));
  test::LogCapture logs;
  EXPECT_EQ(createOrder(true), std::nullopt);
  EXPECT_EQ(requests(kCancelPath), 0u);
  EXPECT_EQ(requests(kSavePath), 0u);
  // Asserted because the next line dereferences the message.
  ASSERT_TRUE(orderState().message);
  EXPECT_TRUE(orderState().message->contains(QStringLiteral("订单服务维护中")));
  EXPECT_FALSE(orderState().isLoading);
  EXPECT_TRUE(logs.contains(QStringLiteral("取消订单失败(耗时=")));
  EXPECT_TRUE(logs.contains(QStringLiteral("创建订单失败: ")));
}

TEST_P(OrderCreationTest, AnEmptyTradeNumberAndASignedOutUserMakeNoOrder) {
  // The endpoint refuses an answer without a trade number; its text is what the user sees.
  panel.setFault(kSavePath, Fault::text(200, R"({"data":""})"));
  // With no earlier orders the answer passed here is not used; the run goes straight to the save
  // request.
  EXPECT_EQ(createOrder(true), std::nullopt);
  EXPECT_EQ(orderState(),
            LoadState{.message = QStringLiteral("Order creation failed: no data returned")});
  EXPECT_FALSE(container->read(checkoutStateProvider).tradeNo);

  // An empty account state stands for being signed out. The unchanged fetch count below shows that
  // the login check comes before the first request.
  notifier().replaceState(AccountState{});
  const std::size_t fetched = requests(kFetchPath);
  EXPECT_EQ(createOrder(true), std::nullopt);
  EXPECT_EQ(orderState(), LoadState{.message = QStringLiteral("Please log in first")});
  EXPECT_EQ(requests(kFetchPath), fetched);
}

// Places two orders in a row, so the first one becomes the recent pending order of the second
// creation.
TEST_P(OrderCreationTest, ACouponAndADepositReachThePanel) {
  panel.addCoupon({{"code", "SAVE5"}, {"type", 1}, {"value", 500}});
  test::LogCapture logs;
  const auto planOrder =
      drive(createOrderWithLog(notifierPtr(), answer(true), QStringLiteral("month_price"), 1,
                               QStringLiteral("SAVE5"), std::nullopt));
  ASSERT_TRUE(planOrder);
  // The log tells that a coupon was given but not its code.
  EXPECT_TRUE(logs.contains(QStringLiteral("coupon=set")));
  EXPECT_EQ(statusAtPanel(planOrder->toStdString()), 0);
  // The pending plan order is recent: cancelled on the answer, then the top-up is placed.
  const auto topUp = drive(createOrderWithLog(notifierPtr(), answer(true),
                                              QStringLiteral("deposit"), 1, std::nullopt, 2500));
  ASSERT_TRUE(topUp);
  // One entry for two creations: the first found nothing pending and did not ask.
  EXPECT_EQ(asked, std::vector<std::string>{planOrder->toStdString()});
  EXPECT_EQ(orderAtPanel(planOrder->toStdString()).value("total_amount", 0), 1000);
  // The deposit reaches the panel in the unit it was passed in, 2500 in and 2500 out.
  EXPECT_EQ(orderAtPanel(topUp->toStdString()).value("total_amount", 0), 2500);
}

// The parameter becomes part of the test name, where GoogleTest needs unique names of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Flavours, OrderCreationTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

// ---- the recent-order dialog ------------------------------------------------------------------

DomainOrder recentOrder(const std::string& no, const QDateTime& created, double cents,
                        const std::string& period, std::optional<std::string> planName) {
  // The amount is in hundredths of the shown currency unit. An absent plan name and an empty one
  // are different inputs, and the cases below use both.
  DomainOrder o;
  o.tradeNo = no;
  o.createdAt = created;
  o.totalAmount = cents;
  o.period = period;
  o.planName = std::move(planName);
  return o;
}

// Answers each dialog with the preset value at once and notes what was shown, so the question can
// be awaited without a window.
struct AnsweringNavigator final : RootNavigator {
  // No value stands for a dialog that closed without a result.
  std::optional<QVariant> answer;
  std::vector<DialogContent> shown;
  std::vector<bool> dismissible;
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content,
                                                  bool barrierDismissible) override {
    shown.push_back(content);
    dismissible.push_back(barrierDismissible);
    co_return answer;
  }
};

TEST(RecentOrderDialog, DescribesTheLatestOrderWithItsKindMinutesAndAmount) {
  // A fixed now makes the minutes depend on the offsets in the table alone.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
  struct Case {
    const char* name;
    std::vector<DomainOrder> recent;
    QString kind;
    qint64 minutes;
    QString amount;
  };
  // In the first case b and c tie at 330 seconds and c, later in the list, wins: 330 / 60 gives 5
  // whole minutes and 999 shows as 9.99. Minutes round down, so 59 seconds give 0. A time in the
  // future also gives 0, and three days, 4320 minutes, are held at 1440.
  const std::vector<Case> cases = {
      {"the later of two, an equal time keeping the later in the list",
       {recentOrder("a", now.addSecs(-600), 1000, "month_price", "Gold"),
        recentOrder("b", now.addSecs(-330), 1234, "month_price", std::nullopt),
        recentOrder("c", now.addSecs(-330), 999, "deposit", std::nullopt)},
       QStringLiteral("Account top-up"),
       5,
       QStringLiteral("9.99")},
      {"a plan with a name",
       {recentOrder("a", now.addSecs(-60), 1500, "month_price", "Gold")},
       QStringLiteral("Plan「Gold」"),
       1,
       QStringLiteral("15.00")},
      {"a plan without a name",
       {recentOrder("a", now.addSecs(-59), 5, "year_price", "")},
       QStringLiteral("Plan"),
       0,
       QStringLiteral("0.05")},
      {"created in the future",
       {recentOrder("a", now.addSecs(300), 100, "x", std::nullopt)},
       QStringLiteral("Plan"),
       0,
       QStringLiteral("1.00")},
      {"never more than a day",
       {recentOrder("a", now.addDays(-3), 100, "x", std::nullopt)},
       QStringLiteral("Plan"),
       1440,
       QStringLiteral("1.00")},
  };
  for (const auto& c : cases) {
    const DialogContent d = recentOrderDialogContent(c.recent, now);
    EXPECT_EQ(d.properties.value("orderKind").toString(), c.kind) << c.name;
    EXPECT_EQ(d.properties.value("minutes").toLongLong(), c.minutes) << c.name;
    EXPECT_EQ(d.properties.value("amount").toString(), c.amount) << c.name;
    EXPECT_EQ(d.properties.value("title").toString(), QStringLiteral("An order is still pending"));
    // Kind, amount and minutes must also appear in the sentence the user reads; the text after
    // them is left open.
    EXPECT_TRUE(d.properties.value("content").toString().startsWith(
        QStringLiteral("Order type: ") + c.kind + QStringLiteral("\n\nYou placed an order of ¥") +
        c.amount + u' ' + QString::number(c.minutes) + QStringLiteral(" min ago")))
        << c.name;
  }
}

TEST(RecentOrderDialog, OnlyTheCancelButtonAnswersTrue) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
  const std::vector<DomainOrder> recent = {recentOrder("a", now, 100, "x", std::nullopt)};
  AnsweringNavigator navigator;
  const auto actions = recentOrderDialogContent(recent, now).properties.value("actions").toList();
  // Asserted before the list is indexed.
  ASSERT_EQ(actions.size(), 2);
  // The plain cancel first, the highlighted wait last.
  EXPECT_EQ(actions[0].toMap().value("label").toString(),
            QStringLiteral("Not paid, cancel and reorder"));
  EXPECT_EQ(actions[0].toMap().value("result"), QVariant(true));
  EXPECT_EQ(actions[1].toMap().value("label").toString(), QStringLiteral("I paid, wait"));
  EXPECT_EQ(actions[1].toMap().value("result"), QVariant(false));

  // The last row is a string, which QVariant would convert to true. It must still give false, so
  // the result's type is checked and not just its converted value: anything unclear keeps the
  // orders.
  const std::vector<std::pair<std::optional<QVariant>, bool>> answers = {
      {QVariant(true), true},
      {QVariant(false), false},
      {std::nullopt, false},
      {QVariant(QStringLiteral("true")), false}};
  for (const auto& [given, expected] : answers) {
    navigator.answer = given;
    EXPECT_EQ(test::awaitTask(describeOrderKind(&navigator, recent, now)), expected);
  }
  EXPECT_EQ(navigator.shown.size(), answers.size());
  // One entry per answer, all false.
  EXPECT_EQ(navigator.dismissible, std::vector<bool>(answers.size(), false))
      << "a tap outside does not close the question";
  // With no navigator mounted globally either, the null argument below leaves nobody to ask.
  ASSERT_EQ(GlobalNavigator::instance().current(), nullptr);
  EXPECT_FALSE(test::awaitTask(describeOrderKind(nullptr, recent, now)))
      << "no navigator keeps them";
}

}  // namespace
}  // namespace vusk::panel_api
