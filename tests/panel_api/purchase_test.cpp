// The plan purchase against the stand-in panel in both flavours, with the real order creation:
// a free order paid without the picker, the local estimate when the panel's order carries no
// amount, payment addresses that are not web links copied and never opened, a kept recent
// order, the refused double start, the coupon race, the renew warning's reset and the balance
// payment confirmed by the server.

#include <gtest/gtest.h>

#include <ctime>

#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/purchase.h"
#include "payment_fixture.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;

// The stand-in's first plan as the plans page hands it over (prices in currency units).
DomainPlan standInPlan() {
  // The panel counts in cents and the page in currency units: 15.0 here is 1500 in a coupon or an
  // order. With the yearly and other periods unpriced, selectInitialPeriod settles on month_price.
  return DomainPlan{.id = 1, .name = "Pro", .monthlyPrice = 15.0, .resetPrice = 5.0};
}

class PurchaseTest : public PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    purchase = std::make_unique<PlanPurchasePageState>(*container, page, standInPlan());
    purchase->selectInitialPeriod();
  }
  void TearDown() override {
    // Reverse of SetUp: the page state was built on the base's container, so it goes before the
    // base's own teardown runs.
    purchase.reset();
    PaymentTest::TearDown();
  }

  // The whole buy action; virtual time moves on (the pause after the order, the pauses between
  // cancels) while the panel answers in real time.
  void buy() {
    driveWhileIdle(startPurchase(*purchase), clock, [] { return true; });
  }
  // Counts requests to the save address, so zero means the purchase stopped before it asked for an
  // order.
  std::size_t ordersMade() { return requests("/user/order/save"); }

  // Declared before purchase and so destroyed after it: the state acts on this object, and the
  // tests read poppedToFirst and closed back from it.
  TestPage page{rootDialogs};
  std::unique_ptr<PlanPurchasePageState> purchase;
};

TEST_P(PurchaseTest, AFreeOrderSkipsThePickerAndPaysWithTheFirstMethod) {
  // A second method gives the picker something to ask; with the panel's own method alone, its
  // absence would prove less.
  addMethod(2, "Card");
  // Type 1 takes a fixed sum in cents: 1500 is the whole monthly price of 15.00, which leaves 0.
  // Only the text is entered below, so the buy itself has to verify the code.
  panel.addCoupon({{"code", "FREE"}, {"type", 1}, {"value", 1500}});
  purchase->couponText = QStringLiteral("FREE");
  EXPECT_EQ(purchase->selectedPeriod, QStringLiteral("month_price"));
  buy();
  EXPECT_EQ(purchase->verifiedCouponCode, QStringLiteral("FREE")) << "checked before the order";
  EXPECT_DOUBLE_EQ(*purchase->amountAfterCoupon, 0.0);
  EXPECT_EQ(ordersMade(), 1u);
  EXPECT_EQ(rootDialogs.count(kPaymentMethodPickerKind), 0);
  const nlohmann::json order = panel.orders(kAccountEmail).back();
  // The fallback of -1 makes a missing amount fail the check instead of passing as zero.
  EXPECT_EQ(order.value("total_amount", -1), 0);
  EXPECT_EQ(order.value("payment_id", nlohmann::json()), 1) << "the first method";
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_TRUE(overlays->isShowing());
  EXPECT_EQ(overlays->overlay()->step, PaymentStep::waitingPayment);
  EXPECT_EQ(overlays->overlay()->tradeNo, QString::fromStdString(order.value("trade_no", "")));
  EXPECT_FALSE(purchase->purchaseInFlight);
}

// Type 0 hands back the content of a QR code, not an address to open, so this purchase ends in a
// sheet and not in the browser.
TEST_P(PurchaseTest, AnOrderWithoutAnAmountIsPaidAtTheLocalEstimate) {
  addMethod(2, "Card", {{"type", 0}, {"data", "qr-card"}});
  // The answer succeeds with status 200 but has no total_amount. The missing figure alone, without
  // any request error, must lead to the local estimate.
  Fault noAmount;
  noAmount.status = 200;
  noAmount.body = R"({"data": {"trade_no": "T0", "status": 0, "plan_id": 1}})";
  panel.setFault("/user/order/detail", noAmount);
  // The discount comes off before the balance: 15.00 less 10% is 13.50, less 3.50 is 10.00. The
  // other order would give 10.35.
  purchase->vipDiscountPercent = 10;  // 15.00 - 1.50
  purchase->balance = 3.5;            // - 3.50
  // The answer is a position counted from zero, not a method id: 1 picks the added Card, whose id
  // is 2.
  rootDialogs.answer(kPaymentMethodPickerKind, 1);
  test::LogCapture logs;
  buy();
  ASSERT_EQ(rootDialogs.count(kPaymentMethodPickerKind), 1);
  // The picker is still the last entry here because the QR sheet opens through host.dialogs while
  // the overlay is up, not through rootDialogs.
  const DialogContent& picker = rootDialogs.shown.back();
  EXPECT_DOUBLE_EQ(picker.properties.value(QStringLiteral("amount")).toDouble(), 10.0);
  EXPECT_EQ(logs.count(QStringLiteral("[购买] 取服务端订单失败,退回本地估算: 10 (")), 1)
      << logs.joined().toStdString();
  // The chosen method's QR code shows above the overlay, which polls.
  ASSERT_TRUE(waitFor([&] { return host.dialogs.openSheets == 1; }));
  ASSERT_TRUE(purchase->openQrSheet);
  EXPECT_EQ(purchase->openQrSheet->data(), QStringLiteral("qr-card"));
  EXPECT_EQ(overlays->overlay()->step, PaymentStep::waitingPayment);
  purchase->closeQrSheet();
  EXPECT_TRUE(waitFor([&] { return host.dialogs.openSheets == 0; }));
}

TEST_P(PurchaseTest, TheServersAmountDecidesAndABalanceLargerThanThePriceCountsOnlyUpToIt) {
  // The estimate never goes below zero.
  purchase->balance = 99;
  // 20% off 15.00 leaves 12.00, and of the balance of 99 only 12.00 counts, so the estimate is 0
  // and not -87.
  purchase->vipDiscountPercent = 20;
  // Here the detail read fails outright with a 500; it ends in the same local estimate as an
  // answer without an amount.
  Fault broken = Fault::json(500, "detail down");
  panel.setFault("/user/order/detail", broken);
  test::LogCapture logs;
  buy();
  EXPECT_EQ(logs.count(QStringLiteral("[购买] 取服务端订单失败,退回本地估算: 0 (")), 1)
      << logs.joined().toStdString();
  // An estimated zero is handled like a free order: the first method is taken without asking.
  EXPECT_EQ(logs.count(QStringLiteral("[购买] 实付金额为0，自动选择第一个支付方式")), 1);
  panel.clearFaults();
  overlays->hidePaymentWaiting();
  settlePayments();

  // With the panel's amount (15.00) and two methods the picker asks.
  addMethod(2, "Card");
  // A new page state drops the balance and discount set above. The order from the first buy is
  // still unpaid on the panel, which is why the confirm question comes up.
  purchase = std::make_unique<PlanPurchasePageState>(*container, page, standInPlan());
  purchase->selectInitialPeriod();
  rootDialogs.answer(QStringLiteral("confirm"), true);  // cancel the recent unpaid order
  buy();
  ASSERT_EQ(rootDialogs.count(kPaymentMethodPickerKind), 1);
  EXPECT_DOUBLE_EQ(rootDialogs.shown.back().properties.value(QStringLiteral("amount")).toDouble(),
                   15.0);
  EXPECT_FALSE(overlays->isShowing()) << "the picker was closed without a choice";
  // The order is made before the picker opens, so closing the picker without a choice still leaves
  // a second order behind.
  EXPECT_EQ(ordersMade(), 2u);
  EXPECT_EQ(requests("/user/order/cancel"), 1u) << "the earlier unpaid order";
}

TEST_P(PurchaseTest, AJavascriptAddressIsCopiedAndNeverOpened) {
  // Type 1 data is an address to open. The scheme is checked before the browser is asked, so
  // opened stays empty, and unlike a failed browser start this leaves no overlay waiting.
  addMethod(2, "Odd", {{"type", 1}, {"data", "javascript:alert(1)"}});
  rootDialogs.answer(kPaymentMethodPickerKind, 1);
  test::ToastCapture toasts;
  buy();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(clipboard.copied, QStringList{QStringLiteral("javascript:alert(1)")});
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral(
                "Failed to open the payment page: Failed to open the payment page: unsafe URL "
                "scheme")});
  EXPECT_FALSE(overlays->isShowing());
  EXPECT_FALSE(purchase->purchaseInFlight);
}

// Opened or not, the overlay waits for the payment, polls the order and offers the page again;
// a page no browser opened is on the clipboard and said so.
TEST_P(PurchaseTest, ThePaymentPageIsWaitedForWhetherOrNotABrowserOpenedIt) {
  for (const bool works : {true, false}) {
    SCOPED_TRACE(works ? "a browser opened it" : "no browser");
    browserWorks = works;
    // The fixture's records outlive a round of the loop, so they are emptied for the counts below
    // to cover this round alone.
    opened.clear();
    clipboard.copied.clear();
    overlays->hidePaymentWaiting();
    // Orders that stay in status 0 keep the overlay waiting, so its polling can be observed.
    panel.setDefaultOrderStatusScript({{0, 1'000'000}});
    test::ToastCapture toasts;
    buy();
    // The attempt is recorded even when browserWorks is false, so both rounds expect one entry.
    ASSERT_EQ(opened.size(), 1u) << "asked once";
    const QString link = QString::fromStdString(opened.front());
    if (works) {
      EXPECT_TRUE(clipboard.copied.isEmpty());
      EXPECT_TRUE(toasts.texts().isEmpty());
    } else {
      EXPECT_EQ(clipboard.copied, QStringList{link});
      EXPECT_EQ(toasts.texts(),
                QStringList{QStringLiteral(
                    "Failed to open the payment page: Payment link copied to clipboard")});
    }
    ASSERT_TRUE(overlays->isShowing());
    const auto overlay = overlays->overlay();
    EXPECT_EQ(overlay->step, PaymentStep::waitingPayment);
    EXPECT_EQ(overlay->paymentLink, link);
    // What the overlay then says follows what happened: opened, or only copied.
    EXPECT_EQ(overlay->paymentLinkOpened, works);
    EXPECT_TRUE(overlay->pollTimerRunning());
    EXPECT_FALSE(purchase->purchaseInFlight);

    // The overlay's own buttons hand the page over again.
    opened.clear();
    clipboard.copied.clear();
    // Without a browser the buy has already shown a toast; the offset leaves it out of what the
    // two buttons say.
    const qsizetype before = toasts.texts().size();
    overlay->openLinkPressed();
    EXPECT_EQ(opened, std::vector<std::string>{link.toStdString()});
    EXPECT_EQ(overlay->paymentLinkOpened, works);
    overlay->copyLinkPressed();
    // Without a browser the open button already copied the link, so the copy button adds it a
    // second time.
    EXPECT_EQ(clipboard.copied, (works ? QStringList{link} : QStringList{link, link}));
    QStringList said = toasts.texts().mid(before);
    if (!works) {
      ASSERT_FALSE(said.isEmpty());
      // Taking the hint of the failed opening off the list leaves the copy button's toast, the
      // same in both rounds.
      EXPECT_EQ(said.takeFirst(),
                QStringLiteral("Payment link copied. Paste it into your browser to continue."));
    }
    EXPECT_EQ(said, QStringList{QStringLiteral("Copied to clipboard")});

    // Every 3 s a read of the order, through the app's clock.
    settlePayments();
    // The purchase reads the order too, so the poll is measured against a count taken once running
    // requests have settled.
    const std::size_t reads = requests("/user/order/detail");
    clock.advance(3s);
    settlePayments();
    EXPECT_EQ(requests("/user/order/detail"), reads + 1);
    overlays->hidePaymentWaiting();
    // Moves the orders off status 0; otherwise the next round's buy would find a recent unpaid
    // order and ask about it first.
    for (const nlohmann::json& o : panel.orders(kAccountEmail))
      panel.setOrderStatusScript(o.value("trade_no", ""), {{2, 1}});
  }
}

TEST_P(PurchaseTest, KeepingARecentOrderMakesNoNewOne) {
  addPendingOrder(1500, 120);
  rootDialogs.answer(QStringLiteral("confirm"), false);  // "I paid, wait"
  test::ToastCapture toasts;
  buy();
  EXPECT_EQ(ordersMade(), 0u);
  EXPECT_EQ(requests("/user/order/cancel"), 0u);
  // The message is a fixed marker, not text for the user; the page shows its own wording in the
  // toast below.
  EXPECT_EQ(container->read(orderOperationStateProvider).message,
            QStringLiteral("__pending_order_kept__"));
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral(
                                "The original order was kept. It will activate once the payment "
                                "arrives — see My Orders")});
  EXPECT_FALSE(overlays->isShowing());
  EXPECT_FALSE(purchase->purchaseInFlight);
}

TEST_P(PurchaseTest, ASecondBuyWhileOneRunsIsRefused) {
  test::LogCapture logs;
  // Not awaited: the task runs up to its first suspension, and purchaseInFlight must be set by
  // then for the second call to see it.
  auto first = startPurchase(*purchase);
  EXPECT_TRUE(purchase->purchaseInFlight);
  // The refused call ends without the clock being moved, so it waits for nothing of the first
  // purchase.
  test::awaitTask(startPurchase(*purchase));
  EXPECT_EQ(logs.count(QStringLiteral("[购买] 已有 in-flight 购买, 拒绝双击")), 1);
  driveWhileIdle(std::move(first), clock, [] { return true; });
  EXPECT_EQ(ordersMade(), 1u);
  EXPECT_EQ(requests("/user/order/checkout"), 1u);
}

TEST_P(PurchaseTest, NoPeriodOrNoMethodStopsWithItsToast) {
  test::ToastCapture toasts;
  purchase->selectedPeriod.reset();
  buy();
  purchase->selectedPeriod = QStringLiteral("month_price");
  // An empty method list with status 200 is no request error, yet it stops the purchase, and it
  // does so before an order is made.
  Fault none;
  none.status = 200;
  none.body = R"({"data": []})";
  panel.setFault("/user/order/getPaymentMethod", none);
  buy();
  EXPECT_EQ(toasts.texts(), (QStringList{QStringLiteral("Please select payment period"),
                                         QStringLiteral("No payment method available")}));
  EXPECT_EQ(ordersMade(), 0u);
  EXPECT_FALSE(overlays->isShowing());
}

TEST_P(PurchaseTest, OnlyTheLatestCouponCheckChangesThePage) {
  panel.addCoupon({{"code", "HALF"}, {"type", 2}, {"value", 50}});
  // The delay applies once, so the second check is answered while the first is still on its way.
  panel.setFault("/user/coupon/check", Fault::delayed(300ms).once());
  purchase->couponText = QStringLiteral("HALF");
  auto slow = checkCouponOnPurchase(*purchase);
  EXPECT_TRUE(purchase->checkingCoupon);
  // The trailing space changes the input but not the code: the verified code below is the trimmed
  // HALF. Half of 15.00 gives 7.5 for both the discount and the rest.
  purchase->couponText = QStringLiteral("HALF ");
  test::awaitTask(checkCouponOnPurchase(*purchase));
  EXPECT_EQ(purchase->couponCheckGeneration, 2);
  EXPECT_EQ(purchase->verifiedCouponCode, QStringLiteral("HALF"));
  EXPECT_DOUBLE_EQ(*purchase->couponDiscount, 7.5);
  EXPECT_DOUBLE_EQ(*purchase->amountAfterCoupon, 7.5);
  // An edit clears the coupon; the slow first answer then changes nothing.
  purchase->couponText = QStringLiteral("HAL");
  purchase->clearCoupon();
  test::awaitTask(std::move(slow));
  EXPECT_FALSE(purchase->verifiedCouponCode);
  // couponVerified has three states, and this checks that it is empty, meaning no verdict. The
  // refused code further down must hold an actual false, which an empty value would not equal.
  EXPECT_FALSE(purchase->couponVerified);
  EXPECT_FALSE(purchase->checkingCoupon);

  // A code the panel does not know stops the purchase with the verdict under the input.
  purchase->couponText = QStringLiteral("NOPE");
  buy();
  EXPECT_EQ(purchase->couponVerified, false);
  ASSERT_TRUE(purchase->couponError);
  EXPECT_EQ(ordersMade(), 0u);
}

TEST_P(PurchaseTest, AFixedCouponAboveThePriceLeavesNothingToPay) {
  panel::CouponModel coupon;
  coupon.type = 1;
  // 5000 cents are 50.00, but the discount is cut to the price of 15.00, so the amount ends at 0
  // and not at -35.
  coupon.value = 5000;
  purchase->applyCouponResult(QStringLiteral("BIG"), coupon);
  EXPECT_DOUBLE_EQ(*purchase->couponDiscount, 15.0);
  EXPECT_DOUBLE_EQ(*purchase->amountAfterCoupon, 0.0);
  coupon.type = 2;
  coupon.value = 15;
  // A percentage is not rounded to cents: 15% of 9.99 stays 1.4985.
  purchase->plan.monthlyPrice = 9.99;
  purchase->applyCouponResult(QStringLiteral("P15"), coupon);
  EXPECT_DOUBLE_EQ(*purchase->couponDiscount, 9.99 * 15 / 100);
}

TEST_P(PurchaseTest, RenewingAnExhaustedPlanOffersTheDataResetInstead) {
  // 60 and 40 GiB used add up to the 100 GiB allowance, with the expiry a day ahead: the plan is
  // exhausted but not expired. The refresh that follows brings these figures into the account
  // state.
  panel.setUsage(kAccountEmail, 60LL << 30, 40LL << 30, 100LL << 30, std::time(nullptr) + 86400);
  test::awaitTask(
      refresh->refreshAccountData(RefreshFlags{.silent = true, .reimportProfile = false}));
  ASSERT_TRUE(account().subscription);
  rootDialogs.answer(kRenewWarningKind, QStringLiteral("reset"));
  buy();
  ASSERT_EQ(rootDialogs.count(kRenewWarningKind), 1);
  EXPECT_EQ(rootDialogs.shown.back().properties.value(QStringLiteral("actions")).toList().size(),
            3);
  // Choosing the reset only switches the period and ends this buy; ordering at the new price takes
  // another press.
  EXPECT_EQ(purchase->selectedPeriod, QStringLiteral("reset_price"));
  EXPECT_EQ(ordersMade(), 0u) << "the user confirms again at the reset price";

  // The reset period needs no warning; "Renew anyway" on the monthly one goes on.
  rootDialogs.answer(kRenewWarningKind, QStringLiteral("renew"));
  purchase->selectedPeriod = QStringLiteral("month_price");
  buy();
  EXPECT_EQ(rootDialogs.count(kRenewWarningKind), 2);
  EXPECT_EQ(ordersMade(), 1u);
}

TEST_P(PurchaseTest, ABalancePaymentConfirmedByTheServerGoesBackToTheFirstPage) {
  // Type -1 with data true means the checkout itself took the payment, so there is no address to
  // open and no QR code to show.
  addMethod(2, "Balance", {{"type", -1}, {"data", true}});
  rootDialogs.answer(kPaymentMethodPickerKind, 1);
  test::ToastCapture toasts;
  buy();
  settlePayments();
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Payment successful")});
  EXPECT_FALSE(overlays->isShowing());
  // The page goes back 500 ms after the success toast, on the virtual clock, so the pop needs this
  // step.
  clock.advance(500ms);
  EXPECT_EQ(page.poppedToFirst, 1);
}

TEST_P(PurchaseTest, TheWalletFiguresComeFromTheSignedInUser) {
  test::awaitTask(
      refresh->refreshAccountData(RefreshFlags{.silent = true, .reimportProfile = false}));
  ASSERT_TRUE(account().user);
  loadPurchaseBalance(*purchase);
  // The user's balance is kept in cents and the page's in currency units, hence the division by
  // 100.
  EXPECT_DOUBLE_EQ(*purchase->balance, account().user->balanceInCents / 100.0);
  EXPECT_EQ(purchase->userPlanId, account().user->planId);
}

TEST_P(PurchaseTest, ThePagesSuccessHandlerClosesTheSheetAndGoesBack) {
  purchase->showPurchaseQrSheet(QStringLiteral("qr"));
  // With no overlay showing, the sheet opens through rootDialogs, not through host.dialogs.
  ASSERT_TRUE(waitFor([&] { return rootDialogs.openSheets == 1; }));
  test::ToastCapture toasts;
  purchase->onPurchasePaymentSuccess();
  EXPECT_TRUE(waitFor([&] { return rootDialogs.openSheets == 0; }));
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Payment successful")});
  clock.advance(499ms);
  EXPECT_EQ(page.poppedToFirst, 0);
  clock.advance(1ms);
  EXPECT_EQ(page.poppedToFirst, 1);

  // The overlay's close pops the page only while it is on top.
  page.current = false;
  purchase->onPurchaseOverlayClosed();
  page.current = true;
  purchase->onPurchaseOverlayClosed();
  // Of the two calls only the one made while the page was current is recorded.
  EXPECT_EQ(page.closed.size(), 1u);
}

// Runs each test once per flavour. The lambda's text becomes part of the test name, so it must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Flavours, PurchaseTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
