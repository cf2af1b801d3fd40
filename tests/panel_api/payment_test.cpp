// The payment data and the checkout against the stand-in panel in both flavours: the loads on
// sign-in and the clearing on sign-out, a checkout whose answer is lost while the panel already
// took the payment, a refused second checkout, the balance confirmation's reads and pauses, the
// pure rules the paying roads share, and the payment target opener.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "panel_api/account/friendly_error.h"
#include "panel_api/commerce/commerce_helpers.h"
#include "panel_api/commerce/load_state.h"
#include "payment_fixture.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;

// ---- pure rules ---------------------------------------------------------------------------

TEST(CommerceHelpersTest, PendingOrdersSplitAtExactlyOneDayAndOnlyPendingOnesCount) {
  // A fixed UTC instant instead of the real time keeps every age below exact to the millisecond,
  // which the boundary case needs.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  // Places the creation time ageMs before now, so a negative age gives an order from the future,
  // as a panel clock running ahead would.
  auto order = [&](const char* no, qint64 ageMs, OrderStatus status = OrderStatus::pending) {
    return DomainOrder{.tradeNo = no, .status = status, .createdAt = now.addMSecs(-ageMs)};
  };
  const qint64 day = 24LL * 3600 * 1000;
  // With day = 86'400'000 ms, "exactly" is a full day old and falls on the old side, while
  // "almost" is one millisecond short and stays recent. "processing" is three days old but not
  // pending, so it must appear in neither half. "future" has an age of minus one minute and still
  // counts as recent.
  const PendingOrderSplit split = splitPendingOrdersByAge(
      {order("exactly", day), order("almost", day - 1), order("old", 3 * day),
       order("processing", 3 * day, OrderStatus::processing), order("future", -60'000)},
      now);
  std::vector<std::string> old, recent;
  for (const auto& o : split.old) old.push_back(o.tradeNo);
  for (const auto& o : split.recent) recent.push_back(o.tradeNo);
  // The vectors are compared in sequence, so this also pins that each half keeps the order of the
  // input.
  EXPECT_EQ(old, (std::vector<std::string>{"exactly", "old"}));
  EXPECT_EQ(recent, (std::vector<std::string>{"almost", "future"}));
}

TEST(CommerceHelpersTest, TopUpAmountsBelowTheLimitInWholeCents) {
  const struct {
    const char* text;
    std::optional<std::int64_t> cents;
  } cases[] = {
      {"99999.98", 9'999'998},
      {"99999.99", std::nullopt},
      {" 12.5 ", 1250},
      {"0.01", 1},
      {"0.005", 1},
      {"0", std::nullopt},
      {"0.00", std::nullopt},
      {"-3", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
  };
  // The input text is streamed into the failure message, since all the rows share this one
  // expectation.
  for (const auto& c : cases)
    EXPECT_EQ(topUpAmountCents(QString::fromUtf8(c.text)), c.cents) << c.text;
}

// The fee is rounded to a whole cent and handed back in currency units, so the sum shown to the
// user has no fractions of a cent.
TEST(CommerceHelpersTest, PercentFeeGoesThroughWholeCents) {
  EXPECT_DOUBLE_EQ(percentFee(15, 9.99), 1.5);  // 999 x 15 / 100 = 149.85 -> 150 cents
  EXPECT_DOUBLE_EQ(percentFee(10, 100), 10);
  EXPECT_DOUBLE_EQ(percentFee(0, 100), 0);
  EXPECT_DOUBLE_EQ(percentFee(10, 0), 0);
  // A missing, negative or not-a-number percentage means no fee. Without the last rule a NaN would
  // spread into the total, and without the negative one the fee would turn into a discount.
  EXPECT_DOUBLE_EQ(percentFee(std::nullopt, 100), 0);
  EXPECT_DOUBLE_EQ(percentFee(-5, 100), 0);
  EXPECT_DOUBLE_EQ(percentFee(std::numeric_limits<double>::quiet_NaN(), 100), 0);
}

// A payment map pairs a type number with its data: -1 with true when nothing is left to pay, 0
// with the text of a QR code, 1 with an address to open. The paying roads and openPaymentTarget
// both rely on these three numbers.
TEST(CommerceHelpersTest, CheckoutResultsBecomePaymentMaps) {
  using F = PaymentResult::Form;
  EXPECT_EQ(paymentOutcomeToMap({.form = F::success}), (PaymentMap{-1, true}));
  EXPECT_EQ(paymentOutcomeToMap({.form = F::redirect, .url = "q", .method = "qrcode"}),
            (PaymentMap{0, "q"}));
  EXPECT_EQ(paymentOutcomeToMap({.form = F::redirect, .url = "https://p", .method = "url"}),
            (PaymentMap{1, "https://p"}));
  // A redirect that names no method is treated like "url", so an address is opened rather than
  // drawn as a QR code.
  EXPECT_EQ(paymentOutcomeToMap({.form = F::redirect, .url = "https://p"}),
            (PaymentMap{1, "https://p"}));
  // A failed result has no map; it is reported by throwing. The helper turns the exception into
  // the text the user would read, and its "no failure" result makes the comparisons below fail if
  // nothing was thrown.
  auto failure = [](QString message) {
    try {
      paymentOutcomeToMap({.form = F::failed, .message = std::move(message)});
    } catch (const std::exception& e) {
      return friendlyErrorText(e);
    }
    return QStringLiteral("no failure");
  };
  EXPECT_EQ(failure(QStringLiteral("card declined")),
            QStringLiteral("Payment failed: card declined"));
  // Without a reason from the panel a whole sentence of its own is used, not the "Payment failed:
  // " prefix with nothing after it.
  EXPECT_EQ(failure(QString()),
            QStringLiteral("Payment was rejected by the server (no reason given)"));
}

TEST(CommerceHelpersTest, LostAnswersAndPaymentAddresses) {
  // The text "x" holds no telling words, so the match can come from the exception type alone.
  EXPECT_TRUE(isNetworkFailure(std::make_exception_ptr(board::NetworkError(QStringLiteral("x")))));
  // Failures may also arrive as plain text, in differing wording and letter case, and are then
  // recognised by their phrases.
  for (const char* text :
       {"receiveTimeout", "Operation timed out", "Connection Closed by peer", "connection reset",
        "SocketException: Connection refused", "SocketError: refused", "Network unreachable"})
    EXPECT_TRUE(isNetworkFailureText(QString::fromUtf8(text))) << text;
  // A refusal by the panel is an answer, so the state of the payment is known. Were it taken for a
  // lost answer, submitPayment would go on to ask for the order's status instead of reporting the
  // reason.
  EXPECT_FALSE(
      isNetworkFailure(std::make_exception_ptr(board::ApiError(QStringLiteral("余额不足"), 400))));
  // A null exception pointer is valid input and means that nothing failed.
  EXPECT_FALSE(isNetworkFailure(nullptr));

  // Blanks around the address and an upper-case scheme are tolerated, as schemes are
  // case-insensitive.
  EXPECT_TRUE(isHttpUrl(QStringLiteral("  HTTPS://pay.example.com/x  ")));
  EXPECT_TRUE(isHttpUrl(QStringLiteral("http://127.0.0.1:8080/pay")));
  // The scheme has to be there and has to be http or https: app links, mail links, scripts, a bare
  // host name and empty text are all turned down.
  for (const char* text : {"javascript:alert(1)", "mailto:a@b.c", "alipays://platformapi", "",
                           "pay.example.com", "ftp://x"})
    EXPECT_FALSE(isHttpUrl(QString::fromUtf8(text))) << text;
}

// The first call is the base case that warns; the calls after it change an argument or two to show
// what silences the warning.
TEST(CommerceHelpersTest, RenewWarningOnlyForAnExhaustedLivePlanAndAPlainPeriod) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  const auto tomorrow = std::optional<QDateTime>(now.addDays(1));
  const auto month = std::optional<QString>(QStringLiteral("month_price"));
  EXPECT_TRUE(needsRenewWarning(false, tomorrow, true, month, false, true, now));
  EXPECT_FALSE(needsRenewWarning(false, tomorrow, true, month, true, true, now))
      << "same-plan switch";
  // The fifth argument silences the warning only together with a true third one: here the third is
  // false and the warning stays, although the fifth is true as in the call before.
  EXPECT_TRUE(needsRenewWarning(false, tomorrow, false, month, true, true, now));
  EXPECT_FALSE(needsRenewWarning(true, tomorrow, false, month, false, true, now))
      << "other-plan switch";
  EXPECT_FALSE(needsRenewWarning(false, tomorrow, true, month, false, false, now)) << "data left";
  // An expiry one second in the past already means the plan is no longer live, so there is nothing
  // left to lose by renewing.
  EXPECT_FALSE(needsRenewWarning(false, now.addSecs(-1), true, month, false, true, now));
  // A plan without an expiry date gives no warning either.
  EXPECT_FALSE(needsRenewWarning(false, std::nullopt, true, month, false, true, now));
  // One-time purchases and data resets are not plain renewal periods, so they pass without the
  // warning.
  for (const char* p : {"onetime_price", "reset_price"})
    EXPECT_FALSE(needsRenewWarning(false, tomorrow, true, QString::fromUtf8(p), false, true, now));
  // Nor is there a warning as long as no period has been chosen.
  EXPECT_FALSE(needsRenewWarning(false, tomorrow, true, std::nullopt, false, true, now));
}

// ---- the notifier over the stand-in panel ---------------------------------------------------

using PaymentDataTest = PaymentTest;

TEST_P(PaymentDataTest, SignInLoadsBothListsAndSignOutEmptiesThemAndTheCheckout) {
  addMethod(2, "Card");  // beside the stand-in's own Alipay
  const std::string pending = addPendingOrder();
  // The third argument is the panel's status number: 1 is processing, which is listed beside the
  // pending orders, and 3 below is completed.
  const std::string processing = addPendingOrder(500, 60, 1);
  addPendingOrder(800, 60, 3);  // completed: not listed
  // Plants a finished checkout with a trade number, so that the sign-out further down has
  // something to clear; otherwise the comparison with an empty CheckoutState would prove nothing.
  container->holder(checkoutStateProvider)
      .set(CheckoutState{.inFlight = false, .tradeNo = QStringLiteral("T9")});

  PaymentNotifier& payments = notifierOfPayments();
  test::awaitTask(payments.loadInitialPaymentData());
  // The size is asserted, not just expected, because the next line indexes the second entry.
  ASSERT_EQ(container->read(paymentMethodsProvider).size(), 2u);
  EXPECT_EQ(container->read(paymentMethodsProvider)[1].name, "Card");
  const auto& orders = container->read(pendingOrdersProvider);
  ASSERT_EQ(orders.size(), 2u) << "pending and processing orders, not completed ones";
  EXPECT_EQ(orders[0].tradeNo, pending);
  EXPECT_EQ(orders[1].tradeNo, processing);
  EXPECT_EQ(orders[1].status, OrderStatus::processing);
  // A default LoadState is neither loading nor carrying a message, so both loads ended without
  // leaving a trace.
  EXPECT_EQ(container->read(orderOperationStateProvider), LoadState{});

  // A refreshed user (signed in to signed in) loads nothing.
  const std::size_t fetched = requests("/user/order/fetch");
  // The change is reported directly, with signed in both before and after. The request count taken
  // above must still hold once pending work has settled.
  payments.onAccountChange(true, true);
  settleNow();
  EXPECT_EQ(requests("/user/order/fetch"), fetched);

  // Capturing starts only here, so the single log line counted below belongs to this sign-out.
  test::LogCapture logs;
  notifier().replaceState(AccountState{.isAuthenticated = false});
  // Read without running the event loop first: the clearing takes effect within replaceState
  // itself, so no data of the former user is visible afterwards.
  EXPECT_TRUE(container->read(pendingOrdersProvider).empty());
  EXPECT_TRUE(container->read(paymentMethodsProvider).empty());
  EXPECT_EQ(container->read(checkoutStateProvider), CheckoutState{});
  EXPECT_EQ(logs.count(QStringLiteral("用户已登出，清空支付数据")), 1);

  // Signing in again loads both lists.
  notifier().replaceState(AccountState{.isAuthenticated = true});
  // Unlike the clearing, the loads need answers from the panel, hence the waiting.
  EXPECT_TRUE(waitFor([&] { return container->read(paymentMethodsProvider).size() == 2u; }));
  EXPECT_TRUE(waitFor([&] { return container->read(pendingOrdersProvider).size() == 2u; }));
}

// The two loads fail differently: the payment methods keep the older list, since it can still be
// used, while the pending orders are emptied. Both leave the error text in the shared operation
// state.
TEST_P(PaymentDataTest, FailingLoadsLeaveTheirTextAndPendingOrdersEmpty) {
  PaymentNotifier& notifier = notifierOfPayments();
  test::awaitTask(notifier.loadInitialPaymentData());
  ASSERT_EQ(container->read(paymentMethodsProvider).size(), 1u);
  // An order that exists only on the client. Without it the list would be empty from the start and
  // its clearing by the failed load would go unnoticed.
  container->holder(pendingOrdersProvider).set({DomainOrder{.tradeNo = "old"}});

  panel.setFault("/user/order/getPaymentMethod", Fault::json(500, "服务器维护中"));
  test::awaitTask(notifier.loadPaymentMethods());
  EXPECT_EQ(container->read(paymentMethodsProvider).size(), 1u) << "the older list stays";
  EXPECT_TRUE(container->read(orderOperationStateProvider).message);

  panel.setFault("/user/order/fetch", Fault::json(500, "服务器维护中"));
  test::awaitTask(notifier.loadPendingOrders());
  EXPECT_TRUE(container->read(pendingOrdersProvider).empty());
  const LoadState op = container->read(orderOperationStateProvider);
  // The loading flag has to drop on the failing path too, otherwise the state would show a load
  // that never ends.
  EXPECT_FALSE(op.isLoading);
  ASSERT_TRUE(op.message);
  EXPECT_TRUE(op.message->contains(QStringLiteral("服务器维护中"))) << op.message->toStdString();
}

// Paying twice is the danger here: the panel has the payment but the client sees a timeout.
// submitPayment then reads the order's status, and since 1 is no longer pending it returns the
// same map as an immediate success, {-1, true}.
TEST_P(PaymentDataTest, ACheckoutWhoseAnswerIsLostWhileTheOrderIsProcessingCountsAsPaid) {
  // The SDK's limits run on the virtual clock: the held checkout times out when it moves on.
  sdk.releaseBoardSdkResources(false);
  initSdk(&clock);
  const std::string tradeNo = addPendingOrder();
  // A script is a list of pairs, a status and the number of reads that get it; here one read
  // answers 1, processing.
  panel.setOrderStatusScript(tradeNo, {{1, 1}});
  // Two minutes are far longer than the test runs, so the answer cannot arrive before the client
  // gives up.
  panel.setFault("/user/order/checkout", Fault::delayed(120s));
  test::LogCapture logs;

  auto paying =
      notifierOfPayments().submitPayment(QStringLiteral("1"), QString::fromStdString(tradeNo));
  // Already set when submitPayment hands back its task, before anything is awaited; the guard
  // against a second checkout depends on this.
  EXPECT_TRUE(container->read(checkoutStateProvider).inFlight);
  // The condition never holds, so this simply runs the event loop for 200 ms of real time and lets
  // the request leave the client.
  waitFor([] { return false; }, 200);  // the checkout is at the panel
  // Moves the virtual clock by the whole receive timeout, which ends the held request without
  // waiting in real time.
  clock.advance(board::HttpService::kReceiveTimeout);
  const std::optional<PaymentMap> paid = test::awaitTask(std::move(paying));
  panel.clearFaults();

  ASSERT_TRUE(paid);
  EXPECT_EQ(*paid, (PaymentMap{-1, true}));
  EXPECT_FALSE(container->read(checkoutStateProvider).inFlight);
  // The log line proves that the result came from the status read and not from a late answer to
  // the checkout.
  EXPECT_EQ(logs.count(QStringLiteral("支付提交超时但订单已是状态 1,按已支付处理 tradeNo=") +
                       QString::fromStdString(tradeNo)),
            1)
      << logs.joined().toStdString();
  EXPECT_GE(requests("/user/order/fetch"), 1u) << "the pending orders are reloaded";
  // The timeout was resolved into a success, so its error text must not remain on screen.
  EXPECT_EQ(container->read(orderOperationStateProvider).message, std::nullopt);
}

// The counterpart of the lost answer: the panel said no, so the exception reaches the caller with
// its type intact and its text is also kept in the operation state.
TEST_P(PaymentDataTest, ARefusedCheckoutIsRethrownWithItsTextKept) {
  const std::string tradeNo = addPendingOrder();
  panel.setFault("/user/order/checkout", Fault::json(400, "支付网关拒绝"));
  auto paying =
      notifierOfPayments().submitPayment(QStringLiteral("1"), QString::fromStdString(tradeNo));
  EXPECT_THROW(test::awaitTask(std::move(paying)), board::ApiError);
  // The flag has to be released when the checkout throws as well; if it stayed set, every later
  // attempt would be ignored as a duplicate.
  EXPECT_FALSE(container->read(checkoutStateProvider).inFlight);
  const std::optional<QString> message = container->read(orderOperationStateProvider).message;
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->contains(QStringLiteral("支付网关拒绝"))) << message->toStdString();
  EXPECT_EQ(requests("/user/order/detail"), 0u) << "a refusal is not a lost answer";
}

TEST_P(PaymentDataTest, ASecondCheckoutWhileOneRunsIsRefused) {
  // For this method the panel answers with type 0 and a text, which comes back to the caller as
  // the map {0, "qr-text"}.
  addMethod(2, "QR", {{"type", 0}, {"data", "qr-text"}});
  const std::string tradeNo = addPendingOrder();
  // The delay keeps the first checkout open while the second is tried.
  panel.setFault("/user/order/checkout", Fault::delayed(400ms));
  test::LogCapture logs;
  PaymentNotifier& notifier = notifierOfPayments();
  // Started but not awaited yet, so that both calls overlap.
  auto first = notifier.submitPayment(QStringLiteral("2"), QString::fromStdString(tradeNo));
  const std::optional<PaymentMap> second =
      test::awaitTask(notifier.submitPayment(QStringLiteral("2"), QString::fromStdString(tradeNo)));
  // A duplicate gives an empty result rather than an exception, so the caller can tell it from a
  // payment and has no error to show.
  EXPECT_FALSE(second);
  EXPECT_EQ(logs.count(QStringLiteral("提交支付: 已有 checkout 在飞,忽略重复提交 tradeNo=")), 1);
  EXPECT_TRUE(container->read(checkoutStateProvider).inFlight) << "the first one is not disturbed";
  const std::optional<PaymentMap> answer = test::awaitTask(std::move(first));
  EXPECT_EQ(answer, (PaymentMap{0, "qr-text"}));
  EXPECT_FALSE(container->read(checkoutStateProvider).inFlight);
  EXPECT_EQ(requests("/user/order/checkout"), 1u);
}

// The sign-in check comes before any request: the caller gets an empty result, and the reason is
// left in the operation state instead of being thrown.
TEST_P(PaymentDataTest, SignedOutCheckoutAsksToLogIn) {
  notifier().replaceState(AccountState{.isAuthenticated = false});
  const auto answer = test::awaitTask(
      notifierOfPayments().submitPayment(QStringLiteral("1"), QStringLiteral("T1")));
  EXPECT_FALSE(answer);
  EXPECT_EQ(container->read(orderOperationStateProvider).message,
            QStringLiteral("Please log in first"));
  EXPECT_EQ(requests("/user/order/checkout"), 0u);
}

// Reading goes on while the status is 1 and stops at eight reads; another status decides at once.
// In the third case two reads give 1 and the third gives 3, so it completes after three reads and
// two pauses.
TEST_P(PaymentDataTest, TheBalanceConfirmationReadsWhileProcessingOneSecondApart) {
  const struct {
    const char* name;
    testbed::OrderStatusScript script;
    BalancePaidOutcome outcome;
    int reads;
    bool overlayStays;
    bool toast;
    int completed;
  } cases[] = {
      {"processing throughout", {{1, 100}}, BalancePaidOutcome::keepPolling, 8, true, false, 0},
      {"completed at once", {{3, 100}}, BalancePaidOutcome::completed, 1, false, false, 1},
      {"completed after two",
       {{1, 2}, {3, 100}},
       BalancePaidOutcome::completed,
       3,
       false,
       false,
       1},
      {"cancelled", {{2, 100}}, BalancePaidOutcome::notPaid, 1, false, true, 0},
  };
  for (const auto& c : cases) {
    const QString tradeNo = QString::fromStdString(addPendingOrder());
    panel.setOrderStatusScript(tradeNo.toStdString(), c.script);
    TestPage page(rootDialogs);
    overlays->showPaymentWaiting(&page, {}, {}, tradeNo);
    overlays->updatePaymentWaitingStep(PaymentStep::verifyPayment);
    test::ToastCapture toasts;
    // Virtual times at which each read began and ended. The pause is measured from the end of one
    // read to the start of the next, so the time a read takes does not count.
    std::vector<Millis> asked, answered;
    // Wraps the real status read and notes the clock on both sides of it, so the loop under test
    // is observed without being changed.
    OrderStatusReader reader = [&](QString no) -> QCoro::Task<std::optional<int>> {
      asked.push_back(clock.monotonic());
      auto reading = fetchOrderStatus(*container, std::move(no));
      const std::optional<int> status = co_await std::move(reading);
      answered.push_back(clock.monotonic());
      co_return status;
    };
    int completed = 0;
    // Both lists have the same length just when no read is under way. This is the condition for
    // moving the clock, as a step taken during a read would distort the measured pauses.
    const BalancePaidOutcome outcome =
        driveWhileIdle(awaitBalancePaidOutcome(*container, tradeNo, reader, [&] { ++completed; }),
                       clock, [&] { return asked.size() == answered.size(); });
    EXPECT_EQ(outcome, c.outcome) << c.name;
    // Asserted because the loop below would index past the end of the lists if the counts
    // differed.
    ASSERT_EQ(asked.size(), static_cast<std::size_t>(c.reads)) << c.name;
    for (std::size_t i = 1; i < asked.size(); ++i)
      EXPECT_EQ(asked[i] - answered[i - 1], Millis(1000)) << c.name << " pause " << i;
    EXPECT_EQ(completed, c.completed) << c.name;
    EXPECT_EQ(overlays->isShowing(), c.overlayStays) << c.name;
    // An undecided result hands over to the overlay: the step goes from verifyPayment to
    // waitingPayment, which starts the overlay's own timer.
    if (c.overlayStays) {
      EXPECT_EQ(overlays->overlay()->step, PaymentStep::waitingPayment) << c.name;
      EXPECT_TRUE(overlays->overlay()->pollTimerRunning()) << c.name << ": its own polling goes on";
    }
    EXPECT_EQ(toasts.texts().contains(QStringLiteral(
                  "Balance payment submitted but the order is still confirming — check the "
                  "Orders page later or contact support")),
              c.toast)
        << c.name;
    // The page lives only as long as this iteration, so the overlay and its remaining work have to
    // be finished before it goes; this also gives the next case a clean start.
    overlays->hidePaymentWaiting();
    settlePayments();
  }
}

TEST_P(PaymentDataTest, AFailingStatusReadKeepsPolling) {
  TestPage page(rootDialogs);
  overlays->showPaymentWaiting(&page, {}, {}, QStringLiteral("T1"));
  // The co_return is never reached but makes the lambda a coroutine, so the exception is stored in
  // the task and surfaces when it is awaited, not at the call.
  OrderStatusReader failing = [](QString) -> QCoro::Task<std::optional<int>> {
    throw board::NetworkError(QStringLiteral("connection reset"));
    co_return std::nullopt;
  };
  // Nothing here advances the clock, so the outcome has to come without sitting out the pauses
  // between reads.
  const auto outcome =
      test::awaitTask(awaitBalancePaidOutcome(*container, QStringLiteral("T1"), failing, {}));
  // A failed read says nothing about the payment, so it may count neither as paid nor as unpaid;
  // the overlay goes on asking.
  EXPECT_EQ(outcome, BalancePaidOutcome::keepPolling);
  EXPECT_EQ(overlays->overlay()->step, PaymentStep::waitingPayment);
}

TEST_P(PaymentDataTest, PaymentTargetsOpenOnlyHttpLinksAndCopyWhenTheBrowserFails) {
  TestPage page(rootDialogs);
  test::ToastCapture toasts;
  // Type -1 means already paid: this is a success with nothing to open.
  EXPECT_TRUE(openPaymentTarget(*container, page, -1, true));
  EXPECT_FALSE(openPaymentTarget(*container, page, 1, Json("javascript:alert(1)")));
  EXPECT_FALSE(openPaymentTarget(*container, page, 1, Json("")));
  EXPECT_FALSE(openPaymentTarget(*container, page, 0, Json(nullptr)));
  EXPECT_TRUE(opened.empty()) << "nothing but http and https is handed to the system";
  EXPECT_TRUE(clipboard.copied.isEmpty());

  // The blanks around the address are removed before it is handed over, as the recorded value
  // shows.
  EXPECT_TRUE(openPaymentTarget(*container, page, 1, Json(" https://pay.example.com/o/1 ")));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://pay.example.com/o/1"}));
  // Makes the fixture's browser fail. The call still returns true, because the address is copied
  // instead and a toast tells the user how to continue.
  browserWorks = false;
  EXPECT_TRUE(openPaymentTarget(*container, page, 1, Json("https://pay.example.com/o/2")));
  EXPECT_EQ(clipboard.copied, QStringList{QStringLiteral("https://pay.example.com/o/2")});
  EXPECT_EQ(
      toasts.texts(),
      QStringList{QStringLiteral("Payment link copied. Paste it into your browser to continue.")});
  // A web link without a host never reaches the system, even with a working browser.
  browserWorks = true;
  // Drops the address recorded earlier, so that an empty list proves nothing was opened by the
  // next call.
  opened.clear();
  openPaymentTarget(*container, page, 1, Json("http:///o/3"));
  EXPECT_TRUE(opened.empty());

  // A QR text opens the sheet, which stays until it is closed.
  EXPECT_TRUE(openPaymentTarget(*container, page, 0, Json("qr-text")));
  // The sheet appears through the event loop and not within the call, so its opening and closing
  // are both waited for.
  EXPECT_TRUE(waitFor([&] { return rootDialogs.openSheets == 1; }));
  ASSERT_TRUE(openPaymentDialog());
  EXPECT_EQ(openPaymentDialog()->data(), QStringLiteral("qr-text"));
  closeOpenPaymentDialog();
  EXPECT_TRUE(waitFor([&] { return rootDialogs.openSheets == 0; }));
  EXPECT_FALSE(openPaymentDialog());
}

TEST_P(PaymentDataTest, ThePickerGivesTheChosenMethodOrNone) {
  const std::vector<DomainPaymentMethod> methods{DomainPaymentMethod{.id = 1, .name = "A"},
                                                 DomainPaymentMethod{.id = 2, .name = "B"}};
  TestPage page(rootDialogs);
  // The answer is the position in the list, not the method's id: position 1 picks the second
  // entry, whose id is 2.
  rootDialogs.answer(kPaymentMethodPickerKind, 1);
  const auto chosen = test::awaitTask(pickPaymentMethod(page, methods, 12.5));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->id, 2);
  // What the dialog was given to show: the amount to pay and both methods.
  const DialogContent& shown = rootDialogs.shown.back();
  EXPECT_EQ(shown.properties.value(QStringLiteral("amount")).toDouble(), 12.5);
  EXPECT_EQ(shown.properties.value(QStringLiteral("methods")).toList().size(), 2);

  // With no answer queued the dialog ends as dismissed, which must give an empty result rather
  // than a default method.
  rootDialogs.answers.clear();  // closed without a choice
  EXPECT_FALSE(test::awaitTask(pickPaymentMethod(page, methods, 12.5)));
}

// Runs every test of the suite once per panel flavour and puts the flavour's name into the test
// name, so a failure tells which panel it concerns.
INSTANTIATE_TEST_SUITE_P(Flavours, PaymentDataTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
