// The payment-waiting overlay's view side against the stand-in panel in both flavours, on the
// virtual clock: the layer shows one view-model per overlay, the step pushed before the view
// was built shows when it is and starts polling after the first frame, the buttons reach the
// overlay (I've Paid folded into a running check, Cancel Payment through the orange
// confirmation on the overlay's own navigator, whose dialogs the back key closes first), the
// foreground check, and a new overlay dropping the old one's actions unrun.

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include "panel_api/commerce/payment_waiting.h"
#include "payment_fixture.h"
#include "screens/account/payment/overlay_navigator_host.h"
#include "screens/account/payment/payment_dialogs.h"
#include "screens/account/payment/payment_qr_code.h"
#include "screens/account/payment/payment_waiting_overlay.h"
#include "support/log_capture.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {
namespace {

using namespace std::chrono_literals;
using panel_api::PaymentStep;

// The notice after a check that found no payment; the toast test compares against it for both of
// its presses.
const QString kNotDetected = QStringLiteral(
    "Payment not detected yet. If you have paid, wait a moment and tap again; otherwise please "
    "complete the payment first.");

// The panel, clock, container and payment parts come from PaymentTest. Added here are the real
// overlay layer and counters for the two actions given to an overlay, so a test can tell whether
// an overlay closed, succeeded or went without running either.
class PaymentOverlayTest : public panel_api::PaymentTest {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    PaymentTest::SetUp();
    // The manager over the screens' layer in place of the recording host.
    // The wired parts were read already: the holder takes the new manager before the old goes.
    auto mine = std::make_unique<panel_api::PaymentWaitingManager>(*container, clock, layer);
    // The deps hold plain pointers and own nothing. The address taken from mine stays valid after
    // the move below, because moving a unique_ptr does not move the object it owns.
    container->holder(panel_api::commerceDepsProvider)
        .set(panel_api::CommerceDeps{.sdk = sdkReady.get(),
                                     .payments = payments.get(),
                                     .clipboard = &clipboard,
                                     .overlays = mine.get()});
    // This assignment destroys the manager that was there before.
    overlays = std::move(mine);
  }
  void TearDown() override {
    PaymentTest::TearDown();
    // View-models released with deleteLater are destroyed now, not in the middle of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
  }

  // An order with the status script, the overlay shown for it and moved to waitingPayment
  // before its view is built.
  PaymentWaitingOverlayModel* showWaiting(testbed::OrderStatusScript script) {
    // The number is kept in the fixture so that panelStatus can look up the same order later.
    tradeNo = QString::fromStdString(addPendingOrder());
    // A script is a list of a status and how many reads it lasts: {1, 2} then {3, 1'000'000}
    // answers 1 twice and 3 from then on. A million reads means for the whole test. It is set
    // before the overlay exists, so the very first check already follows it.
    panel.setOrderStatusScript(tradeNo.toStdString(), std::move(script));
    overlays->showPaymentWaiting(
        &page, [this] { ++closes; }, [this] { ++successes; }, tradeNo);
    // The view is not ready at this point, so the step is held back until viewReady is called.
    overlays->updatePaymentWaitingStep(PaymentStep::waitingPayment);
    // The layer hands out its current view-model; after the overlay is hidden it gives null, and
    // this pointer must not be used any more.
    return layer.overlay();
  }
  // An overlay that has gone counts as finished, since the check itself may close it. A failing
  // ASSERT leaves just this helper; the test goes on.
  void checkEnds() {
    auto o = overlays->overlay();
    ASSERT_TRUE(waitFor([&] { return !o || !o->checkInFlight; }));
  }
  // A status check makes one request to this path, so the count tells how many checks have run.
  std::size_t detailReads() { return requests("/user/order/detail"); }
  int panelStatus() {
    for (const auto& o : panel.orders(panel_api::kAccountEmail))
      if (o.value("trade_no", std::string()) == tradeNo.toStdString()) return o.value("status", -1);
    return -1;
  }

  PaymentOverlayLayer layer;
  // Dialogs sent to the app's own navigator are recorded in rootDialogs, which lets a test show
  // that a question did not go there.
  panel_api::TestPage page{rootDialogs};
  QString tradeNo;
  int closes = 0;
  int successes = 0;
};

// The panel answers 1 twice and then 3, which is paid. That makes three reads: one at once, one
// after 3 seconds and one after 6, with the success action run on the third.
TEST_P(PaymentOverlayTest, BuiltViewShowsThePendingStepAndPollsUntilPaid) {
  PaymentWaitingOverlayModel* model = showWaiting({{1, 2}, {3, 1'000'000}});
  ASSERT_TRUE(model);
  EXPECT_EQ(model->stepIndex(), static_cast<int>(PaymentStep::cancelingOrders))
      << "the pushed step waits for the view";
  EXPECT_EQ(detailReads(), 0u);

  // From here the held step is applied and polling can begin; before it, no request has been sent.
  model->viewReady();
  EXPECT_EQ(model->stepIndex(), static_cast<int>(PaymentStep::waitingPayment));
  EXPECT_TRUE(model->waitingForPayment());
  EXPECT_EQ(model->title(), QStringLiteral("Waiting for payment completion"));
  // Polling starts after the first frame with a check at once.
  ASSERT_TRUE(waitFor([&] { return detailReads() == 1; }));
  // The running check has to end before the clock moves, so the next tick starts a read of its
  // own.
  checkEnds();
  clock.advance(3s);
  ASSERT_TRUE(waitFor([&] { return detailReads() == 2; }));
  checkEnds();
  EXPECT_EQ(successes, 0);
  clock.advance(3s);
  ASSERT_TRUE(waitFor([&] { return successes == 1; }));
  EXPECT_EQ(layer.overlay(), nullptr) << "the overlay goes before the success action";
  // Thirty seconds would be ten more ticks; the count staying at 3 shows that polling ended with
  // the overlay.
  clock.advance(30s);
  settlePayments();
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(detailReads(), 3u);
}

// The order stays unpaid, so a check ends in the not-detected notice. A press during a running
// check adds no request and waits for that one's answer, while a press on its own starts one.
TEST_P(PaymentOverlayTest, PaidDuringAnAutomaticCheckGivesThatChecksAnswerOnce) {
  PaymentWaitingOverlayModel* model = showWaiting({{0, 1'000'000}});
  test::ToastCapture toasts;
  model->viewReady();
  // Waits for the moment when the automatic check has started and not yet ended, as the press must
  // fall in between.
  ASSERT_TRUE(waitFor([&] { return overlays->overlay()->checkInFlight; }));
  model->paid();
  EXPECT_TRUE(model->paidEnabled()) << "folded into the running check, no spinner";
  checkEnds();
  settlePayments();
  // The running check and the press together give one notice.
  EXPECT_EQ(toasts.texts(), QStringList{kNotDetected});
  EXPECT_EQ(detailReads(), 1u) << "no second check";

  // A press with nothing running: its own check, the button off meanwhile.
  model->paid();
  EXPECT_FALSE(model->paidEnabled());
  checkEnds();
  settlePayments();
  EXPECT_TRUE(model->paidEnabled());
  // The parentheses are needed: the comma inside the braces would otherwise split the macro's
  // arguments.
  EXPECT_EQ(toasts.texts(), (QStringList{kNotDetected, kNotDetected}));
  EXPECT_EQ(detailReads(), 2u);
}

// Status 2 means cancelled at the panel. It ends the overlay through the close action, with
// neither a toast nor the success action.
TEST_P(PaymentOverlayTest, CancelledAtThePanelClosesSilently) {
  test::ToastCapture toasts;
  showWaiting({{2, 1'000'000}})->viewReady();
  ASSERT_TRUE(waitFor([&] { return closes == 1; }));
  EXPECT_EQ(layer.overlay(), nullptr);
  EXPECT_TRUE(toasts.texts().isEmpty());
  EXPECT_EQ(successes, 0);
}

// The question is asked twice: first dismissed with the back key, which must leave order and
// overlay alone, then answered, which must cancel the order.
TEST_P(PaymentOverlayTest, CancelAsksOnTheOverlaysNavigatorAndBackClosesTheQuestionFirst) {
  PaymentWaitingOverlayModel* model = showWaiting({{0, 1'000'000}});
  model->viewReady();
  checkEnds();
  // The overlay has a navigator of its own, so its dialogs stack above it and it can close them
  // itself.
  ui::RootNavigatorState& own = model->host().navigator();
  EXPECT_FALSE(model->host().handleBack()) << "nothing stacked: the app handles the key";

  model->cancel();
  ASSERT_TRUE(waitFor([&] { return own.open(); }));
  EXPECT_EQ(own.dialogKind(), panel_api::kPaymentCancelConfirmKind);
  EXPECT_EQ(own.dialogView(), paymentCancelConfirmView());
  EXPECT_EQ(rootDialogs.shown.size(), 0u) << "above the overlay, not on the app's navigator";
  // True tells the caller that the key was used up. It closed the question and left the overlay
  // standing.
  EXPECT_TRUE(model->host().handleBack());
  EXPECT_FALSE(own.open());
  // Lets the dismissed question's task run to its end, so a cancellation started by mistake would
  // show in the checks below.
  settlePayments();
  EXPECT_TRUE(overlays->isShowing()) << "a dismissed question cancels nothing";
  EXPECT_EQ(closes, 0);

  model->cancel();
  ASSERT_TRUE(waitFor([&] { return own.open(); }));
  auto* question = qobject_cast<PaymentCancelConfirmModel*>(
      own.dialogProperties().value(QStringLiteral("model")).value<QObject*>());
  ASSERT_TRUE(question);
  EXPECT_EQ(question->title(), QStringLiteral("Confirm cancel order?"));
  EXPECT_EQ(question->returnLabel(), QStringLiteral("Return"));
  EXPECT_EQ(question->continueLabel(), QStringLiteral("Continue Cancel"));
  // True is the answer behind Continue Cancel.
  question->answer(true);
  // The close action runs once the cancellation has gone through, so the status at the panel can
  // be read straight afterwards.
  ASSERT_TRUE(waitFor([&] { return closes == 1; }));
  EXPECT_EQ(layer.overlay(), nullptr);
  EXPECT_EQ(panelStatus(), 2) << "cancelled at the panel";
}

TEST_P(PaymentOverlayTest, QrSheetOpensAboveTheOverlay) {
  PaymentWaitingOverlayModel* model = showWaiting({{0, 1'000'000}});
  model->viewReady();
  checkEnds();
  // The sheet is requested with the app's page, yet it has to land on the overlay's navigator, or
  // it would lie hidden beneath the overlay.
  panel_api::showQrPaymentSheet(*container, page, QStringLiteral("https://qr.example/1"));
  ui::RootNavigatorState& own = model->host().navigator();
  ASSERT_TRUE(waitFor([&] { return own.open(); }));
  EXPECT_EQ(own.dialogView(), qrPaymentSheetView());
  auto* sheet = qobject_cast<QrPaymentSheetModel*>(
      own.dialogProperties().value(QStringLiteral("model")).value<QObject*>());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->data(), QStringLiteral("https://qr.example/1"));
  // Closes the sheet alone; the overlay underneath keeps showing.
  panel_api::closeOpenPaymentDialog();
  EXPECT_FALSE(own.open());
  panel_api::closeOpenPaymentDialog();  // nothing open: nothing happens
  EXPECT_TRUE(overlays->isShowing());
}

// The virtual clock is not moved in this test, so a second read can come only from the change of
// application state.
TEST_P(PaymentOverlayTest, BackInTheForegroundChecksAtOnce) {
  PaymentWaitingOverlayModel* model = showWaiting({{0, 1'000'000}});
  model->viewReady();
  ASSERT_TRUE(waitFor([&] { return detailReads() == 1; }));
  checkEnds();
  // Whatever the process began as, the app is now in the background.
  model->onApplicationStateChanged(Qt::ApplicationInactive);
  // Real time only here: the 3-second rhythm stands still meanwhile.
  EXPECT_FALSE(waitFor([&] { return detailReads() > 1; }, 150)) << "going away checks nothing";
  // Coming from inactive to active is the change that starts a check; the same state reported
  // again below is no change.
  model->onApplicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(waitFor([&] { return detailReads() == 2; }));
  checkEnds();
  model->onApplicationStateChanged(Qt::ApplicationActive);
  EXPECT_FALSE(waitFor([&] { return detailReads() > 2; }, 150)) << "still active: nothing";
}

// The pointer is a QPointer, which turns null when its object is destroyed, so the test can show
// that the old view-model is really gone.
TEST_P(PaymentOverlayTest, ANewOverlayDropsTheOldOneUnrun) {
  QPointer<PaymentWaitingOverlayModel> first = showWaiting({{0, 1'000'000}});
  first->viewReady();
  checkEnds();
  int otherCloses = 0;
  // The second overlay gets no success action and no order number, and nothing moves it to another
  // step.
  overlays->showPaymentWaiting(
      &page, [&] { ++otherCloses; }, {}, std::nullopt);
  PaymentWaitingOverlayModel* second = layer.overlay();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first.data());
  // The old view-model is deleted later by an event, which has to be delivered by hand here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the old view-model goes with its overlay";
  second->viewReady();
  // The first overlay had reached waitingPayment; the new one starts at the first step, so no step
  // carries over.
  EXPECT_EQ(second->stepIndex(), static_cast<int>(PaymentStep::cancelingOrders));
  EXPECT_FALSE(second->waitingForPayment());
  // Ten seconds pass three ticks of the 3-second rhythm, enough for a timer left over from the
  // first overlay to show itself.
  clock.advance(10s);
  settlePayments();
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(otherCloses, 0);
  overlays->hidePaymentWaiting();
  EXPECT_EQ(layer.overlay(), nullptr);
  EXPECT_EQ(otherCloses, 0) << "hiding runs no action";
}

// The panel goes on answering unpaid; the success step is pushed by hand, so the success action
// can come from the button alone.
TEST_P(PaymentOverlayTest, SuccessStepOffersConfirmThatRunsTheSuccessActionOnce) {
  PaymentWaitingOverlayModel* model = showWaiting({{0, 1'000'000}});
  model->viewReady();
  checkEnds();
  model->confirm();
  EXPECT_EQ(successes, 0) << "Confirm belongs to the success step";
  overlays->updatePaymentWaitingStep(PaymentStep::paymentSuccess);
  // The view is ready by now, so the pushed step applies at once instead of being held back.
  EXPECT_TRUE(model->succeeded());
  EXPECT_EQ(model->confirmLabel(), QStringLiteral("Confirm"));
  model->confirm();
  // The action runs once and the overlay is gone with it.
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(layer.overlay(), nullptr);
}

// Runs the suite once per panel flavour and names the runs after it. Instances are made when the
// tests start, so the TEST_P further down is included although it comes later.
INSTANTIATE_TEST_SUITE_P(Flavours, PaymentOverlayTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

// While waiting, the overlay's text says what became of the payment page: opened in a browser
// (and copied), or only copied because nothing could open it.
TEST_P(PaymentOverlayTest, WaitingTextFollowsWhetherThePageOpened) {
  PaymentWaitingOverlayModel* view = showWaiting({{0, 1'000'000}});
  ASSERT_NE(view, nullptr);
  view->viewReady();
  // Taken from the step's own look, so the test follows that text; the copied text is spelled out
  // because it replaces it.
  const QString openedText = paymentStepLook(PaymentStep::waitingPayment).description;
  EXPECT_EQ(view->description(), openedText) << "no page handed over yet";
  const QString copiedText =
      QStringLiteral("Payment link copied. Paste it into your browser to continue.");
  // Until the overlay is told that the page opened, a link counts as merely copied.
  overlays->setPaymentWaitingLink(QStringLiteral("https://pay.vusk.test/o/1"));
  EXPECT_EQ(view->description(), copiedText) << "handed over, not opened yet";
  const struct {
    bool opened;
    QString text;
  } cases[] = {{true, openedText}, {false, copiedText}};
  // The cases share one view and build on each other: the text goes from copied to opened and back
  // to copied, so each round is a real change.
  for (const auto& c : cases) {
    // A new spy per round counts from zero, so a signal from the round before cannot satisfy the
    // check.
    QSignalSpy changed(view, &PaymentWaitingOverlayModel::changed);
    overlays->setPaymentWaitingLinkOpened(c.opened);
    EXPECT_EQ(view->description(), c.text) << c.opened;
    EXPECT_GE(changed.count(), 1) << c.opened;
  }
  overlays->hidePaymentWaiting();
}

// A plain TEST without the fixture, as the looks need neither panel nor overlay; the language is
// therefore set and put back by hand.
TEST(PaymentStepLooks, EachStepHasItsTextColourAndIcon) {
  test::useTestLanguage("en");
  struct Case {
    PaymentStep step;
    const char* title;
    QColor color;
    const char* icon;
  };
  // A number given to QColor is read as red, green and blue and made opaque, so 0x9E9E9E needs no
  // alpha part. The loadingPayment row holds an invalid colour, QColor(), meaning that the look
  // names none of its own.
  const Case cases[] = {
      {PaymentStep::cancelingOrders, "Cleaning Old Orders", QColor(0x9E9E9E), "clear_all"},
      {PaymentStep::createOrder, "Creating order", QColor(0xFF9800), "receipt_long"},
      {PaymentStep::loadingPayment, "Loading payment page", QColor(), "payment"},
      {PaymentStep::verifyPayment, "Payment method verified", QColor(0x4CAF50), "verified_user"},
      {PaymentStep::waitingPayment, "Waiting for payment completion", QColor(0x9C27B0), "schedule"},
      {PaymentStep::paymentSuccess, "Payment successful", QColor(0x4CAF50), "check_circle"},
  };
  for (const Case& c : cases) {
    const PaymentStepLook look = paymentStepLook(c.step);
    EXPECT_EQ(look.title, QString::fromUtf8(c.title));
    EXPECT_EQ(look.color, c.color) << c.title;
    EXPECT_EQ(look.icon, QString::fromLatin1(c.icon));
    // The wording is left open here; the step just has to have a description.
    EXPECT_FALSE(look.description.isEmpty());
  }
  test::resetTestLanguage();
}

}  // namespace
}  // namespace vusk::screens::account
