// The plan purchase page's view-model against the stand-in panel in both flavours: the first
// period and the wallet figures after the start, a percentage coupon shown on the selected card
// and in the breakdown, an edit during a check dropping its answer, two quick Verify presses, a
// period change checking the accepted coupon again, the Confirm button's states and the
// missing-period toast.

#include <gtest/gtest.h>

#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/purchase.h"
#include "payment_fixture.h"
#include "screens/account/purchase/plan_purchase_page.h"
#include "support/qml_scene.h"
#include "support/test_language.h"

namespace vusk::screens::account {
namespace {

using namespace std::chrono_literals;
using panel_api::PaymentTest;
using testbed::Fault;

const char* kCouponPath = "/user/coupon/check";

DomainPlan standInPlan() {
  return DomainPlan{.id = 1,
                    .name = "Standard",
                    .transferQuota = 100,
                    .monthlyPrice = 15.0,
                    .quarterlyPrice = 40.0,
                    .resetPrice = 5.0};
}

struct Host final : PurchasePageHost {
  explicit Host(RootNavigator& n) : nav(n) {}
  RootNavigator* navigator() override { return &nav; }
  bool isCurrentRoute() const override { return true; }
  void closePage(std::optional<bool>) override { ++closed; }
  void popToFirstRoute() override { ++popped; }
  RootNavigator& nav;
  int closed = 0;
  int popped = 0;
};

class PurchasePageTest : public PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    test::useTestLanguage("en");
    panel.addCoupon({{"code", "TEN"}, {"type", 2}, {"value", 10}});
    panel.addCoupon({{"code", "FIVE"}, {"type", 1}, {"value", 500}});
    page = std::make_unique<PlanPurchasePageModel>(*container, host, standInPlan());
    page->start();
  }
  void TearDown() override {
    page.reset();
    test::resetTestLanguage();
    PaymentTest::TearDown();
  }

  QVariantMap option(const QString& key) {
    for (const QVariant& v : page->periodOptions())
      if (v.toMap().value("period").toString() == key) return v.toMap();
    return {};
  }
  // Runs until no coupon check is out.
  void awaitChecks() {
    ASSERT_TRUE(waitFor([&] { return !page->checkingCoupon(); }));
    settle();
  }
  // Runs until the check `started` has ended (its answer handled, or dropped).
  void awaitCheck(const StartedPtr<bool>& started) {
    ASSERT_TRUE(waitFor([&] { return started->done; })) << "the check did not end";
  }

  Host host{rootDialogs};
  std::unique_ptr<PlanPurchasePageModel> page;
};

TEST_P(PurchasePageTest, StartsOnTheFirstPeriodWithTheWalletFigures) {
  EXPECT_EQ(page->selectedPeriodKey(), QStringLiteral("month_price"));
  EXPECT_TRUE(page->breakdownShown());
  EXPECT_EQ(page->periodOptions().size(), 3);
  EXPECT_TRUE(option("month_price").value("selected").toBool());
  EXPECT_EQ(page->amountDueText(), QStringLiteral("¥15.00"));
  EXPECT_EQ(page->trafficText(), QStringLiteral("100GB"));
  EXPECT_EQ(page->speedText(), QStringLiteral("Unlimited"));
  EXPECT_TRUE(page->confirmEnabled());
  EXPECT_EQ(page->confirmLabel(), QStringLiteral("Confirm purchase"));

  EXPECT_TRUE(page->balanceNote().isEmpty()) << "no signed-in user read yet";

  // With the account loaded: a balance of 50 against 15 due, and the user's plan is this one.
  panel.setBalances(panel_api::kAccountEmail, 5000, 0);
  test::awaitTask(refresh->refreshAccountData({.silent = true, .reimportProfile = false}));
  settle();
  page = std::make_unique<PlanPurchasePageModel>(*container, host, standInPlan());
  page->start();
  EXPECT_EQ(page->state().userPlanId, std::optional<std::int64_t>(1));
  EXPECT_TRUE(page->planChangeNote().isEmpty());
  EXPECT_EQ(page->amountDueText(), QStringLiteral("¥0.00"));
  EXPECT_EQ(page->balanceNote(), QStringLiteral("(Balance Applied ¥15.00，Remaining ¥35.00)"));

  // Another plan than the user's: the plan-change note.
  DomainPlan other = standInPlan();
  other.id = 2;
  page = std::make_unique<PlanPurchasePageModel>(*container, host, other);
  page->start();
  EXPECT_TRUE(page->planChangeNote().startsWith(QStringLiteral("When switching plans")));
}

TEST_P(PurchasePageTest, AnAcceptedCouponShowsOnTheCardAndInTheBreakdown) {
  page->editCoupon(QStringLiteral("TEN"));
  page->verifyCoupon();
  EXPECT_TRUE(page->checkingCoupon());
  EXPECT_FALSE(page->confirmEnabled()) << "no Confirm while a check runs";
  awaitChecks();
  EXPECT_EQ(page->couponVerdict(), QStringLiteral("accepted"));
  EXPECT_EQ(page->couponBadge(), QStringLiteral("-¥1.50"));
  const QVariantMap card = option("month_price");
  EXPECT_TRUE(card.value("struck").toBool());
  EXPECT_EQ(card.value("priceText").toString(), QStringLiteral("¥13.50"));
  EXPECT_EQ(card.value("originalText").toString(), QStringLiteral("¥15.00"));
  EXPECT_FALSE(option("quarter_price").value("struck").toBool()) << "only the selected card";
  const QVariantList rows = page->priceRows();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[1].toMap().value("amountText").toString(), QStringLiteral("-¥1.50"));
  EXPECT_EQ(page->amountDueText(), QStringLiteral("¥13.50"));

  // Another period checks the coupon again: 10 % of 40.
  const std::size_t before = requests(kCouponPath);
  page->selectPeriod(QStringLiteral("quarter_price"));
  awaitChecks();
  EXPECT_EQ(requests(kCouponPath), before + 1);
  EXPECT_EQ(page->couponBadge(), QStringLiteral("-¥4.00"));
  EXPECT_EQ(page->amountDueText(), QStringLiteral("¥36.00"));

  // An edit drops the result; a typed change needs a new Verify.
  page->editCoupon(QStringLiteral("TE"));
  EXPECT_EQ(page->couponVerdict(), QStringLiteral("none"));
  EXPECT_TRUE(page->couponBadge().isEmpty());
  EXPECT_EQ(page->amountDueText(), QStringLiteral("¥40.00"));
}

TEST_P(PurchasePageTest, OnlyTheSecondOfTwoQuickVerifyPressesApplies) {
  panel.setFault(kCouponPath, Fault::delayed(300ms).once());
  page->editCoupon(QStringLiteral("TEN"));
  // The first press, as Verify starts it, kept to see its end.
  const StartedPtr<bool> first = startTask(panel_api::checkCouponOnPurchase(page->state()));
  // The panel holds the first check back (so it is the slow one) when the second press comes.
  ASSERT_TRUE(waitFor([&] { return panel.peakConcurrent(kCouponPath) >= 1; }));
  page->editCoupon(QStringLiteral("FIVE"));
  page->verifyCoupon();
  awaitChecks();
  EXPECT_EQ(page->state().verifiedCouponCode, QStringLiteral("FIVE"));
  EXPECT_EQ(page->couponBadge(), QStringLiteral("-¥5.00"));
  // The slow first answer arrives later and changes nothing.
  awaitCheck(first);
  EXPECT_EQ(page->state().verifiedCouponCode, QStringLiteral("FIVE"));
  EXPECT_EQ(page->couponVerdict(), QStringLiteral("accepted"));
  EXPECT_EQ(page->couponBadge(), QStringLiteral("-¥5.00"));
  EXPECT_FALSE(page->checkingCoupon());
}

TEST_P(PurchasePageTest, AnEditDuringACheckDropsItsAnswer) {
  panel.setFault(kCouponPath, Fault::delayed(200ms).once());
  page->editCoupon(QStringLiteral("TEN"));
  // Verify, as the page starts it, kept to see its end.
  const StartedPtr<bool> check = startTask(panel_api::checkCouponOnPurchase(page->state()));
  page->editCoupon(QStringLiteral("TENX"));
  EXPECT_FALSE(page->checkingCoupon());
  awaitCheck(check);
  EXPECT_EQ(page->couponVerdict(), QStringLiteral("none"));
  EXPECT_FALSE(page->state().verifiedCouponCode);

  // A code the panel refuses shows under the input.
  page->verifyCoupon();
  awaitChecks();
  EXPECT_EQ(page->couponVerdict(), QStringLiteral("rejected"));
  EXPECT_TRUE(page->couponError().startsWith(QStringLiteral("Validation failed: ")))
      << page->couponError().toStdString();
}

TEST_P(PurchasePageTest, ConfirmFollowsTheOrderOperationsAndNeedsAPeriod) {
  container->holder(panel_api::orderOperationStateProvider)
      .set(panel_api::LoadState{.isLoading = true});
  EXPECT_FALSE(page->confirmEnabled());
  EXPECT_TRUE(page->confirmBusy());
  EXPECT_EQ(page->confirmLabel(), QStringLiteral("Processing..."));
  container->holder(panel_api::orderOperationStateProvider).set(panel_api::LoadState{});
  EXPECT_TRUE(page->confirmEnabled());

  // A plan without prices offers nothing; Confirm says why.
  auto bare = std::make_unique<PlanPurchasePageModel>(*container, host, DomainPlan{.id = 9});
  bare->start();
  EXPECT_TRUE(bare->periodOptions().isEmpty());
  EXPECT_FALSE(bare->breakdownShown());
  test::ToastCapture toasts;
  bare->confirm();
  settle();
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Please select payment period")});
  EXPECT_EQ(requests("/user/order/save"), 0u);
  bare->selectPeriod(QStringLiteral("month_price"));
  EXPECT_FALSE(bare->breakdownShown()) << "a period the plan does not sell is not chosen";
}

INSTANTIATE_TEST_SUITE_P(Flavours, PurchasePageTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::screens::account
