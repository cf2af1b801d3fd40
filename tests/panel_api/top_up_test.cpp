// The top-up against the stand-in panel in both flavours, with the real order creation: the
// amount limit, a deposit order paid through the picker or the only method, a kept recent
// deposit, a failing checkout, and the page's success and close handlers.

#include <gtest/gtest.h>

#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/top_up.h"
#include "payment_fixture.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;

// Compared as exact text, so a refusal with any other wording fails the test.
const QString kInvalidAmount = QStringLiteral("Enter a valid top-up amount");

// Each test types an amount through recharge() and then reads the results from the recorders: the
// page's closes, the dialogs shown at the root, the payment overlay and the requests the panel
// counted.
class TopUpTest : public PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    topUp = std::make_unique<TopUpPageState>(*container, page);
  }
  // The page state was built over the base fixture's container, so it is released before the base
  // tears down.
  void TearDown() override {
    topUp.reset();
    PaymentTest::TearDown();
  }
  void recharge(const QString& amount) {
    topUp->amountText = amount;
    driveWhileIdle(startTopUp(*topUp), clock, [] { return true; });
  }
  std::size_t ordersMade() { return requests("/user/order/save"); }

  // Declared before topUp, which is constructed with it, so the page is destroyed after its user.
  TestPage page{rootDialogs};
  std::unique_ptr<TopUpPageState> topUp;
};

TEST_P(TopUpTest, AmountsUpToTheLimitMakeADepositOrder) {
  test::ToastCapture toasts;
  // The limit itself is refused: 99999.99 fails here while 99999.98, one cent less, passes below.
  // Zero, negative, non-numeric and empty text get the same toast.
  for (const char* refused : {"99999.99", "0", "0.00", "-5", "abc", ""}) {
    recharge(QString::fromUtf8(refused));
    EXPECT_EQ(toasts.texts().size(), 1) << refused;
    EXPECT_EQ(toasts.texts().value(0), kInvalidAmount) << refused;
    // Emptied on each pass, so the count of 1 belongs to the current amount alone.
    toasts.toasts.clear();
  }
  EXPECT_EQ(requests("/user/order/getPaymentMethod"), 1u) << "only the notifier's first load";
  EXPECT_EQ(ordersMade(), 0u);

  recharge(QStringLiteral("99999.98"));
  EXPECT_EQ(ordersMade(), 1u);
  const nlohmann::json order = panel.orders(kAccountEmail).back();
  EXPECT_EQ(order.value("period", ""), "deposit");
  EXPECT_EQ(order.value("plan_id", -1), 0);
  // The panel holds cents: 99999.98 × 100 = 9999998, so a conversion that loses one cent shows up
  // here. The default of -1 makes a missing field fail too.
  EXPECT_EQ(order.value("total_amount", -1), 9'999'998);
  // The only method pays it: no picker; the page address opens and the overlay polls.
  EXPECT_EQ(rootDialogs.count(kPaymentMethodPickerKind), 0);
  EXPECT_EQ(opened.size(), 1u);
  // An assertion that stops the test, because the next lines dereference the overlay.
  ASSERT_TRUE(overlays->isShowing());
  EXPECT_EQ(overlays->overlay()->step, PaymentStep::waitingPayment);
  EXPECT_EQ(overlays->overlay()->tradeNo, QString::fromStdString(order.value("trade_no", "")));
  EXPECT_FALSE(topUp->busy);
  EXPECT_TRUE(toasts.texts().isEmpty());
}

TEST_P(TopUpTest, SeveralMethodsAlwaysAskEvenForASmallAmount) {
  addMethod(2, "Card", {{"type", 0}, {"data", "qr-card"}});
  // The answer is a position counted from 0, so 1 picks the method just added beside the existing
  // one.
  rootDialogs.answer(kPaymentMethodPickerKind, 1);
  recharge(QStringLiteral("0.5"));
  ASSERT_EQ(rootDialogs.count(kPaymentMethodPickerKind), 1);
  EXPECT_DOUBLE_EQ(rootDialogs.shown.back().properties.value(QStringLiteral("amount")).toDouble(),
                   0.5);
  ASSERT_TRUE(waitFor([&] { return host.dialogs.openSheets == 1; }))
      << "the QR code above the overlay";
  ASSERT_TRUE(openPaymentDialog());

  // Paid: the success handler closes the sheet, refreshes the user and closes the page.
  test::ToastCapture toasts;
  // Taken before the success handler runs, so the later comparison with userReads + 1 counts only
  // the reload it causes.
  const std::size_t userReads = requests("/user/info");
  overlays->overlay()->onPaymentSuccess();
  EXPECT_TRUE(waitFor([&] { return host.dialogs.openSheets == 0; }));
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Top-up successful")});
  // Exactly one close, carrying true as the page's result; closing from the waiting overlay gives
  // no value instead.
  EXPECT_EQ(page.closed, (std::vector<std::optional<bool>>{true}));
  EXPECT_TRUE(waitFor([&] { return requests("/user/info") == userReads + 1; }))
      << "the user details are loaded again";
}

TEST_P(TopUpTest, ADismissedPickerEndsQuietlyWithTheOrderLeftUnpaid) {
  addMethod(2, "Card");
  test::ToastCapture toasts;
  // No answer is set for the picker, which counts as dismissing it. The order is made before the
  // picker opens, so one order exists although checkout is never requested.
  recharge(QStringLiteral("10"));
  EXPECT_EQ(rootDialogs.count(kPaymentMethodPickerKind), 1);
  EXPECT_EQ(ordersMade(), 1u);
  EXPECT_EQ(requests("/user/order/checkout"), 0u);
  EXPECT_TRUE(toasts.texts().isEmpty());
  EXPECT_FALSE(overlays->isShowing());
  EXPECT_FALSE(topUp->busy);
}

TEST_P(TopUpTest, KeepingARecentDepositMakesNoNewOne) {
  addPendingOrder(1000, 300, 0, "deposit");
  // Answering false keeps the pending deposit, and the flow stops before an order is saved.
  rootDialogs.answer(QStringLiteral("confirm"), false);
  test::ToastCapture toasts;
  recharge(QStringLiteral("10"));
  EXPECT_EQ(ordersMade(), 0u);
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral(
                                "The original order was kept. It will activate once the payment "
                                "arrives — see My Orders")});
  ASSERT_EQ(rootDialogs.count(QStringLiteral("confirm")), 1);
  EXPECT_TRUE(rootDialogs.shown.back()
                  .properties.value(QStringLiteral("content"))
                  .toString()
                  .contains(QStringLiteral("Account top-up")));
}

TEST_P(TopUpTest, AFailingCheckoutEndsInTheTopUpToast) {
  // The panel's own message must reach the user behind the "Top-up failed: " prefix.
  panel.setFault("/user/order/checkout", Fault::json(400, "充值通道关闭"));
  test::ToastCapture toasts;
  recharge(QStringLiteral("10"));
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Top-up failed: 充值通道关闭")});
  EXPECT_FALSE(overlays->isShowing());
  EXPECT_FALSE(topUp->busy);
}

TEST_P(TopUpTest, ABalancePaidTopUpClosesThePage) {
  // With this checkout reply the order is paid at once, so success is handled directly, with no
  // overlay to wait in.
  addMethod(2, "Balance", {{"type", -1}, {"data", true}});
  rootDialogs.answer(kPaymentMethodPickerKind, 1);
  test::ToastCapture toasts;
  recharge(QStringLiteral("20"));
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Top-up successful")});
  EXPECT_EQ(page.closed, (std::vector<std::optional<bool>>{true}));
  EXPECT_FALSE(overlays->isShowing());
}

TEST_P(TopUpTest, TheOverlaysCloseClosesThePageOnlyWhenOnTop) {
  topUp->showPaymentWaiting(QStringLiteral("T1"));
  // With another page on top, closing the overlay must not close this one.
  page.current = false;
  overlays->overlay()->onClose();
  EXPECT_TRUE(page.closed.empty());
  topUp->showPaymentWaiting(QStringLiteral("T1"));
  page.current = true;
  overlays->overlay()->onClose();
  // The list was never cleared, so a single entry also confirms that the first onClose added none.
  EXPECT_EQ(page.closed, (std::vector<std::optional<bool>>{std::nullopt}));
}

// Every TEST_P above runs once per flavour, and the flavour's name becomes the test's suffix, so
// it must be unique and valid in a test name.
INSTANTIATE_TEST_SUITE_P(Flavours, TopUpTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
