// Waiting for a payment against the stand-in panel in both flavours: the overlay's polling with
// its inclusive 30-minute limit and the final check, a final status that ends it silently, the
// "I've Paid" tap folded into a running check, the overlay's cancel, the manager's pending step
// and dialogs above the overlay, and the order pages' pay (once per order) and cancel actions.

#include <gtest/gtest.h>

#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/commerce/payment_waiting.h"
#include "payment_fixture.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;

// Shown for status 1: the panel has the money but has not finished the order. It appears after a
// tap on the button as well as when polling gives up.
const QString kReceived = QStringLiteral("Payment received, activating your plan…");
// The answer to a tap while the order is still pending, or when the check that the tap joined
// fails.
const QString kNotDetected = QStringLiteral(
    "Payment not detected yet. If you have paid, wait a moment and tap again; otherwise please "
    "complete the payment first.");
// Shown when polling gives up on an order that is still pending.
const QString kNotPaidLater =
    QStringLiteral("Payment wasn't completed. You can check it later under My Orders.");

// Shared setup for the overlay tests. The page, the current trade number and the counters of the
// two overlay actions live here, so a test can tell whether the overlay ended by closing or by
// success.
class PaymentWaitingTest : public PaymentTest {
 protected:
  // Shows the overlay for an order of the stand-in with the given status script and moves it
  // to waitingPayment (which checks at once).
  std::shared_ptr<PaymentWaitingOverlayState> showWaiting(testbed::OrderStatusScript script) {
    tradeNo = QString::fromStdString(addPendingOrder());
    // The script has to be in place before the overlay reaches waitingPayment, because the first
    // read follows at once.
    panel.setOrderStatusScript(tradeNo.toStdString(), std::move(script));
    overlays->showPaymentWaiting(
        &page, [this] { ++closes; }, [this] { ++successes; }, tradeNo);
    // Polling needs the trade number given above; this step then starts the timer and the first
    // check.
    overlays->updatePaymentWaitingStep(PaymentStep::waitingPayment);
    return overlays->overlay();
  }
  // Waits (in real time) for the overlay's running check to end.
  void checkEnds(const std::shared_ptr<PaymentWaitingOverlayState>& o) {
    // The test clock stands still unless it is advanced, so the limit of five seconds is taken
    // from a real timer while the event loop delivers the panel's answer.
    QElapsedTimer t;
    t.start();
    while (o->checkInFlight && t.elapsed() < 5000) QCoreApplication::processEvents();
    // A failing ASSERT leaves only this helper, not the calling test, which then goes on with the
    // check still running.
    ASSERT_FALSE(o->checkInFlight);
  }
  // Counts all the status reads of the test so far, so a test with several orders has to compare
  // differences.
  std::size_t detailReads() { return requests("/user/order/detail"); }

  TestPage page{rootDialogs};
  QString tradeNo;
  int closes = 0;
  int successes = 0;
};

// The full half hour is 600 reads of the stand-in; the polling does not depend on the flavour,
// so one flavour runs it.
using PaymentWaitingLimitTest = PaymentWaitingTest;

// The sums: one check at the start plus 600 ticks of 3 s make 601 reads at exactly 30:00, where
// polling still goes on. The tick at 30:03 is past the limit and makes the 602nd and last read.
TEST_P(PaymentWaitingLimitTest, ProcessingForThirtyMinutesClosesWithPaymentReceived) {
  // Far more repeats than the test reads, so the status stays at processing throughout.
  auto overlay = showWaiting({{1, 1'000'000}});
  test::ToastCapture toasts;
  checkEnds(overlay);
  ASSERT_EQ(detailReads(), 1u) << "the check at the start of polling";
  // A tick every 3 s; the one at exactly 30 minutes still checks.
  for (int tick = 1; tick <= 600; ++tick) {
    // One tick at a time, each check finished before the next step, so that every tick leads to a
    // read of its own.
    clock.advance(3s);
    checkEnds(overlay);
  }
  EXPECT_EQ(detailReads(), 601u);
  EXPECT_TRUE(overlays->isShowing());
  EXPECT_TRUE(overlay->pollTimerRunning());
  EXPECT_TRUE(toasts.texts().isEmpty()) << "automatic checks are silent";

  // The first tick after it gives up: one last check, then the toast and the close action.
  test::LogCapture logs;
  clock.advance(3s);
  ASSERT_TRUE(waitFor([&] { return closes == 1; }));
  EXPECT_EQ(detailReads(), 602u);
  EXPECT_EQ(logs.count(QStringLiteral("[PaymentWaiting] 轮询 30min 仍未确认, 停止")), 1);
  // The last check still found status 1, so the text says that the payment arrived; a pending
  // order gets the other text.
  EXPECT_EQ(toasts.texts(), QStringList{kReceived});
  EXPECT_FALSE(overlays->isShowing());
  // Giving up runs the close action and never the success action, even though the payment was
  // received.
  EXPECT_EQ(successes, 0);
  // Ten more polling intervals, in which a timer left running would show up as further reads.
  clock.advance(30s);
  settlePayments();
  EXPECT_EQ(detailReads(), 602u) << "polling ended with the overlay";
}

TEST_P(PaymentWaitingTest, GivingUpOnAPendingOrderSaysCheckLater) {
  auto overlay = showWaiting({{0, 1'000'000}});
  test::ToastCapture toasts;
  // The opening check has to end first, so that the tick below is the one that finds the limit
  // exceeded.
  checkEnds(overlay);
  // Straight past the limit: the tick then finds more than 30 minutes since the start.
  overlay->pollStart = clock.monotonic() - PaymentWaitingOverlayState::kPollLimit;
  clock.advance(3s);
  ASSERT_TRUE(waitFor([&] { return closes == 1; }));
  EXPECT_EQ(toasts.texts(), QStringList{kNotPaidLater});
}

TEST_P(PaymentWaitingTest, ACancelledOrderStopsPollingWithoutAToast) {
  // Captured before the overlay is shown, because the very first check already ends it.
  test::ToastCapture toasts;
  auto overlay = showWaiting({{2, 1'000'000}});
  // Status 2 is final: the close action runs without the clock being moved, so no polling tick is
  // involved.
  ASSERT_TRUE(waitFor([&] { return closes == 1; }));
  EXPECT_FALSE(overlays->isShowing());
  EXPECT_FALSE(overlay->pollTimerRunning());
  EXPECT_TRUE(toasts.texts().isEmpty());
  const std::size_t reads = detailReads();
  // Time for ten more ticks; the unchanged count shows that the timer really ended with the
  // overlay.
  clock.advance(30s);
  settlePayments();
  EXPECT_EQ(detailReads(), reads);
  EXPECT_EQ(successes, 0);
}

TEST_P(PaymentWaitingTest, ACompletedOrderShowsSuccessAndRefreshesTheAccount) {
  // Counted beforehand, since signing in may already have read the account.
  const std::size_t userReads = requests("/user/info");
  // The first read gives 0 and every later one 3, so the opening check leaves the overlay waiting
  // and the tick 3 s later completes the order.
  auto overlay = showWaiting({{0, 1}, {3, 1'000'000}});
  checkEnds(overlay);
  EXPECT_EQ(overlay->lastStatus, 0);
  clock.advance(3s);
  ASSERT_TRUE(waitFor([&] { return successes == 1; }));
  EXPECT_EQ(overlay->step, PaymentStep::paymentSuccess);
  EXPECT_EQ(overlay->lastStatus, 3);
  EXPECT_FALSE(overlays->isShowing());
  EXPECT_FALSE(overlay->pollTimerRunning());
  // The account refresh may still be under way when the success action has run, so it is given
  // time to finish.
  settlePayments();
  EXPECT_GT(requests("/user/info"), userReads) << "the account refresh after a payment ran";
  // The two actions exclude each other: a completed order runs the success action alone.
  EXPECT_EQ(closes, 0);
}

TEST_P(PaymentWaitingTest, APaidTapDuringAFailingCheckShowsNotDetectedWhenItEnds) {
  test::ToastCapture toasts;
  test::LogCapture logs;
  const QString no = QString::fromStdString(addPendingOrder());
  // The connection drops after a while: no answer at all.
  Fault slowFailure = Fault::connectionReset();
  // Leaves time for the tap to arrive while the check is still running; an immediate failure would
  // end it first.
  slowFailure.delay = 300ms;
  panel.setFault("/user/order/detail", slowFailure);
  overlays->showPaymentWaiting(&page, {}, {}, no);
  overlays->updatePaymentWaitingStep(PaymentStep::waitingPayment);
  auto overlay = overlays->overlay();
  // The precondition of the whole test: the tap has to meet a check in progress.
  ASSERT_TRUE(overlay->checkInFlight);
  overlay->paidPressed();
  // The tap is only remembered. When the running check ends it answers for both, showing the toast
  // that an automatic check would have kept back.
  EXPECT_TRUE(overlay->manualRequestPending);
  EXPECT_FALSE(overlay->manualSpinner) << "the tap only joins the running check";
  EXPECT_TRUE(toasts.texts().isEmpty());
  checkEnds(overlay);
  EXPECT_EQ(toasts.texts(), QStringList{kNotDetected});
  EXPECT_FALSE(overlay->manualRequestPending);
  // A single start line proves that the tap did not send a second check after the first.
  EXPECT_EQ(logs.count(QStringLiteral("[PaymentWaiting] ===== 开始检测支付状态 =====")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("[PaymentWaiting] 检测支付状态异常: ")), 1);
  EXPECT_TRUE(overlays->isShowing()) << "a failing check lets polling go on";
  EXPECT_TRUE(overlay->pollTimerRunning());
}

// Both kinds of check read the same status; they differ in whether the user asked. The opening
// check is automatic and shows nothing, the tap gets a toast in each case.
TEST_P(PaymentWaitingTest, ManualChecksTellTheStatusAutomaticOnesStaySilent) {
  const struct {
    int status;
    QString toast;
  } cases[] = {{0, kNotDetected}, {1, kReceived}};
  for (const auto& c : cases) {
    auto overlay = showWaiting({{c.status, 1'000'000}});
    test::ToastCapture toasts;
    checkEnds(overlay);
    EXPECT_TRUE(toasts.texts().isEmpty()) << c.status;
    // No check is running now, so the tap starts one of its own and shows the spinner for it,
    // unlike a tap that joins a running check.
    overlay->paidPressed();
    EXPECT_TRUE(overlay->manualSpinner);
    checkEnds(overlay);
    EXPECT_FALSE(overlay->manualSpinner);
    EXPECT_EQ(toasts.texts(), QStringList{c.toast}) << c.status;
    // Removes the overlay before the next case shows its own, so that no late toast or read of
    // this one is counted there.
    overlays->hidePaymentWaiting();
    settlePayments();
  }
}

TEST_P(PaymentWaitingTest, ReturningToTheForegroundChecksAtOnce) {
  auto overlay = showWaiting({{0, 1'000'000}});
  checkEnds(overlay);
  // The clock has not moved, so the second read can only come from the return to the foreground
  // and not from a polling tick.
  overlay->appResumed();
  checkEnds(overlay);
  EXPECT_EQ(detailReads(), 2u);
  // Leaves the waiting step; returning to the app must then not ask the panel.
  overlays->updatePaymentWaitingStep(PaymentStep::loadingPayment);
  overlay->appResumed();
  settlePayments();
  EXPECT_EQ(detailReads(), 2u) << "only while waiting for the payment";
}

TEST_P(PaymentWaitingTest, TheOverlaysCancelClosesItAfterTheConfirmation) {
  auto overlay = showWaiting({{0, 1'000'000}});
  checkEnds(overlay);
  // No answer is queued yet, so the confirmation ends as dismissed and the order stays untouched.
  overlay->cancelPressed(page);
  settlePayments();
  // The question is counted at the overlay's own navigator; one opened on the page's navigator
  // would lie below the overlay.
  EXPECT_EQ(host.dialogs.count(kPaymentCancelConfirmKind), 1) << "above the overlay";
  EXPECT_TRUE(overlays->isShowing()) << "dismissed: the overlay stays";
  EXPECT_EQ(requests("/user/order/cancel"), 0u);

  // From here on the confirmation is answered with yes, so the same button now cancels the order
  // and closes the overlay.
  host.dialogs.answer(kPaymentCancelConfirmKind, true);
  overlay->cancelPressed(page);
  settlePayments();
  EXPECT_EQ(requests("/user/order/cancel"), 1u);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(overlays->isShowing());
  // Checked at the panel itself, where 2 means cancelled; the fallback of -1 keeps a missing
  // status from passing.
  EXPECT_EQ(panel.orders(kAccountEmail).back().value("status", -1), 2);
}

TEST_P(PaymentWaitingTest, AStepPushedBeforeTheBuildStartsPollingAfterTheFirstFrame) {
  // Holds back the overlay's build, so steps pushed in the meantime can only be remembered by the
  // manager.
  host.buildAtOnce = false;
  tradeNo = QString::fromStdString(addPendingOrder());
  overlays->showPaymentWaiting(&page, {}, {}, tradeNo);
  overlays->updatePaymentWaitingStep(PaymentStep::createOrder);
  overlays->updatePaymentWaitingStep(PaymentStep::waitingPayment);  // the last push counts
  EXPECT_EQ(overlays->pendingStep(), PaymentStep::waitingPayment);
  auto overlay = overlays->overlay();
  EXPECT_FALSE(overlay->isBuilt());

  // A dialog of the flow waits for the overlay's navigator.
  auto asking = showDialogWhenReady(*overlays, page, DialogContent{QStringLiteral("probe"), {}});
  // The dialog was asked for before the overlay had a navigator. That the task ends shows that it
  // waited for the build and was then shown there, not on the page.
  test::awaitTask(std::move(asking));
  EXPECT_TRUE(overlay->isBuilt());
  EXPECT_EQ(host.dialogs.count(QStringLiteral("probe")), 1);
  EXPECT_EQ(rootDialogs.count(QStringLiteral("probe")), 0);
  EXPECT_EQ(overlay->step, PaymentStep::waitingPayment);
  // The build has taken over the remembered step; if it were kept, it could be applied a second
  // time later.
  EXPECT_FALSE(overlays->pendingStep());
  // The timer starts only after the first frame and not during the build, so it has to be waited
  // for.
  ASSERT_TRUE(waitFor([&] { return overlay->pollTimerRunning(); }));
  checkEnds(overlay);
  EXPECT_EQ(detailReads(), 1u);

  // Without an overlay the dialog goes on the page's navigator.
  overlays->hidePaymentWaiting();
  test::awaitTask(showDialogWhenReady(*overlays, page, DialogContent{QStringLiteral("probe"), {}}));
  EXPECT_EQ(rootDialogs.count(QStringLiteral("probe")), 1);
}

TEST_P(PaymentWaitingTest, WaitingWithoutATradeNumberDoesNotPoll) {
  // No trade number is given, so there is no order whose status could be read.
  overlays->showPaymentWaiting(&page, {}, {});
  overlays->updatePaymentWaitingStep(PaymentStep::waitingPayment);
  auto overlay = overlays->overlay();
  EXPECT_FALSE(overlay->pollTimerRunning());
  overlays->setPaymentWaitingDetail(QString::fromStdString(addPendingOrder()));
  EXPECT_FALSE(overlay->pollTimerRunning()) << "the trade number alone does not start it";
  // The same step again, but now with a trade number, is what starts the polling. Callers
  // therefore have to set the number first and push the step afterwards.
  overlays->updatePaymentWaitingStep(PaymentStep::waitingPayment);
  EXPECT_TRUE(overlay->pollTimerRunning());
  checkEnds(overlay);
}

TEST_P(PaymentWaitingTest, ANewOverlayDropsTheOldOnesActionsUnrun) {
  overlays->showPaymentWaiting(
      &page, [this] { ++closes; }, [this] { ++successes; });
  // Holding this pointer keeps the replaced overlay's state alive, so its close action can still
  // be called below.
  auto first = overlays->overlay();
  int secondCloses = 0;
  overlays->showPaymentWaiting(&page, [&] { ++secondCloses; }, {});
  // A late call from the replaced overlay may neither run its old action nor close the one that
  // took its place.
  first->onClose();  // the old one is gone: its action stays unrun
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(overlays->isShowing());
  overlays->overlay()->onClose();
  EXPECT_EQ(secondCloses, 1);
  EXPECT_FALSE(overlays->isShowing());
  // Two removals: the first overlay when it was replaced, the second when it was closed.
  EXPECT_EQ(host.removed, 2);
}

TEST_P(PaymentWaitingTest, PayTappedTwiceOnOneOrderChecksOutOnce) {
  const QString no = QString::fromStdString(addPendingOrder(1000));
  // Keeps the first payment open long enough for the second tap to fall into it.
  panel.setFault("/user/order/checkout", Fault::delayed(300ms));
  // Not awaited yet. The order is entered in ordersBeingPaid before the call returns, so a second
  // tap in the same moment already finds it there.
  auto first = submitPaymentFromPicker(page, *container, no, std::nullopt, 10.0);
  EXPECT_TRUE(ordersBeingPaid().count(no));
  // The second tap ends without a checkout of its own, and the entry belonging to the first one
  // remains until that has finished.
  test::awaitTask(submitPaymentFromPicker(page, *container, no, std::nullopt, 10.0));
  test::awaitTask(std::move(first));
  EXPECT_EQ(requests("/user/order/checkout"), 1u);
  // The entry has to go once the payment step ends, otherwise this order could not be paid again.
  EXPECT_FALSE(ordersBeingPaid().count(no));
  EXPECT_EQ(rootDialogs.count(kPaymentMethodPickerKind), 0) << "one method: no picker";
  // The stand-in's page address opened in the browser; the overlay waits and polls.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened.front().find("/pay/" + no.toStdString()), std::string::npos);
  ASSERT_TRUE(overlays->isShowing());
  EXPECT_EQ(overlays->overlay()->step, PaymentStep::waitingPayment);
  EXPECT_EQ(overlays->overlay()->tradeNo, no);
}

TEST_P(PaymentWaitingTest, PayingAnOrderUsesItsOwnMethodOrAsks) {
  // A second method makes the choice a real one, as with a single method no picker is shown; its
  // checkout answers with a QR text.
  addMethod(2, "Card", {{"type", 0}, {"data", "qr-card"}});
  const QString no = QString::fromStdString(addPendingOrder(1000));
  // The order's own method, still offered: no picker.
  test::awaitTask(submitPaymentFromPicker(page, *container, no, 2, 10.0));
  EXPECT_EQ(rootDialogs.count(kPaymentMethodPickerKind), 0);
  ASSERT_TRUE(waitFor([&] { return host.dialogs.openSheets == 1; }))
      << "its QR code shows above the overlay";
  // The QR sheet lies above the overlay, so it is closed first and the overlay after it.
  closeOpenPaymentDialog();
  overlays->hidePaymentWaiting();
  settlePayments();

  // A method no longer offered: the picker for the amount; dismissing it ends quietly.
  test::ToastCapture toasts;
  // Method 99 is not offered and two others are, so the user has to be asked. No answer is queued,
  // which dismisses the picker.
  test::awaitTask(submitPaymentFromPicker(page, *container, no, 99, 10.0));
  EXPECT_EQ(rootDialogs.count(kPaymentMethodPickerKind), 1);
  // Still the one checkout from the first half of the test: dismissing the picker sends nothing to
  // the panel.
  EXPECT_EQ(requests("/user/order/checkout"), 1u);
  EXPECT_TRUE(toasts.texts().isEmpty());
  EXPECT_FALSE(overlays->isShowing());
}

TEST_P(PaymentWaitingTest, AnOrderPaidByBalanceShowsSuccess) {
  // Type -1 with true tells that the balance has covered the order, so there is neither a page nor
  // a QR code to show and the flow goes on to the success message.
  addMethod(2, "Balance", {{"type", -1}, {"data", true}});
  const QString no = QString::fromStdString(addPendingOrder(1000));
  test::ToastCapture toasts;
  test::awaitTask(submitPaymentFromPicker(page, *container, no, 2, 10.0));
  settlePayments();
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Payment successful")});
  EXPECT_FALSE(overlays->isShowing());
}

TEST_P(PaymentWaitingTest, CancellingAnOrderTellsWhatThePanelAnswered) {
  const bool v2 = GetParam() == testbed::Flavour::V2Board;
  // The request itself succeeds with status 200, and only the data in the body says no. This
  // differs from the "refused" row, where the panel answers with an error and a text.
  Fault refused;
  refused.status = 200;
  refused.body = R"({"data": false})";
  // An empty answer stands for a dismissed question, cancels is the number of requests expected to
  // reach the panel, and an empty toast means that none may appear.
  const struct {
    const char* name;
    std::optional<QVariant> answer;
    std::optional<Fault> fault;
    std::size_t cancels;
    QString toast;
  } cases[] = {
      {"dismissed", std::nullopt, std::nullopt, 0, QString()},
      {"declined", QVariant(false), std::nullopt, 0, QString()},
      {"confirmed", QVariant(true), std::nullopt, 1, QStringLiteral("Order cancelled")},
      // V2Board's answer counts; XBoard's cancel is always a success.
      {"answered false", QVariant(true), refused, 1,
       v2 ? QStringLiteral("Operation failed") : QStringLiteral("Order cancelled")},
      {"refused", QVariant(true), Fault::json(400, "只可以取消待支付订单"), 1,
       QStringLiteral("Operation failed: 只可以取消待支付订单")},
  };
  for (const auto& c : cases) {
    const QString no = QString::fromStdString(addPendingOrder());
    if (c.answer)
      rootDialogs.answer(QStringLiteral("confirm"), *c.answer);
    else
      rootDialogs.answers.clear();
    if (c.fault) panel.setFault("/user/order/cancel", *c.fault);
    // The counter runs on over all the rows, so each row is judged by the difference.
    const std::size_t before = requests("/user/order/cancel");
    test::ToastCapture toasts;
    test::awaitTask(cancelOrderWithConfirm(page, *container, no));
    // Removed before the next row, which has an order of its own and may expect the panel to
    // answer normally.
    panel.clearFaults();
    EXPECT_EQ(requests("/user/order/cancel") - before, c.cancels) << c.name;
    EXPECT_EQ(toasts.texts(), c.toast.isEmpty() ? QStringList{} : QStringList{c.toast}) << c.name;
  }
  const DialogContent& warning = rootDialogs.shown.back();
  EXPECT_EQ(warning.properties.value(QStringLiteral("title")).toString(),
            QStringLiteral("Cancel order"));
}

INSTANTIATE_TEST_SUITE_P(XBoard, PaymentWaitingLimitTest,
                         ::testing::Values(testbed::Flavour::XBoard),
                         [](const auto& info) { return std::string(toString(info.param)); });
INSTANTIATE_TEST_SUITE_P(Flavours, PaymentWaitingTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
