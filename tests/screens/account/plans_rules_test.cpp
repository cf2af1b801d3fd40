// The plans page's and the purchase page's pure rules: the filter, the lowest price and its
// period label, the money and traffic texts, the label colours, the grid width, the period
// options, a coupon on a card, the card measures, the price breakdown and the bar rule.

#include <gtest/gtest.h>

#include "screens/account/plans/plan_rules.h"
#include "screens/account/purchase/purchase_rules.h"
#include "support/test_language.h"

namespace vusk::screens::account {
namespace {

// Feeds hand-built plans and plain numbers to free functions and compares the results with literal
// values, so no page, panel or network is involved. The fixture switches the interface language to
// English before each test, because many expectations are English texts, and resets it afterwards
// so the choice does not leak into other suites. Each test builds its own input through a small
// plan factory and then sets further fields where a case needs them. The price breakdown is
// checked through a helper that reduces its rows to a list of labels, so one comparison covers
// both which rows appear and their order.
class PlanRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
};

// An empty optional means the period is not sold, which the tests keep distinct from a price of
// 0.0. Note the argument order: the yearly price comes last. Limits, quota and the other prices
// keep their defaults until a test sets them.
DomainPlan plan(std::optional<double> month, std::optional<double> onetime,
                std::optional<double> year = std::nullopt) {
  DomainPlan p;
  p.id = 1;
  p.name = "P";
  p.monthlyPrice = month;
  p.onetimePrice = onetime;
  p.yearlyPrice = year;
  return p;
}

TEST_F(PlanRulesTest, FiltersKeepTheStoresOrderAndCountAZeroPriceAsPresent) {
  DomainPlan recurringFree = plan(0.0, std::nullopt);
  recurringFree.id = 1;
  DomainPlan once = plan(std::nullopt, 30.0);
  once.id = 2;
  DomainPlan both = plan(10.0, 10.0);
  both.id = 3;
  DomainPlan none = plan(std::nullopt, std::nullopt);
  none.id = 4;
  const std::vector<DomainPlan> all{recurringFree, once, both, none};
  // Comparing ids as a vector checks membership and order at once.
  auto ids = [](const std::vector<DomainPlan>& plans) {
    std::vector<std::int64_t> out;
    for (const auto& p : plans) out.push_back(p.id);
    return out;
  };
  EXPECT_EQ(ids(filterPlans(all, PlanFilter::all)), (std::vector<std::int64_t>{1, 2, 3, 4}));
  // Plan 3 has both kinds of price and so passes both filters, while plan 4 has none and shows up
  // only under `all`. Plan 1 is kept although its monthly price is 0.
  EXPECT_EQ(ids(filterPlans(all, PlanFilter::periodic)), (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(ids(filterPlans(all, PlanFilter::onetime)), (std::vector<std::int64_t>{2, 3}));
}

TEST_F(PlanRulesTest, PriceLineOfEachPlan) {
  struct Case {
    DomainPlan plan;
    bool hasPrice;
    const char* lowest;
    const char* label;
  };
  DomainPlan resetOnly = plan(std::nullopt, std::nullopt);
  // A reset price alone does not make a plan purchasable here: no price is reported and both texts
  // stay empty.
  resetOnly.resetPrice = 5;
  // The rows pin the less obvious choices. Equal prices are labelled One-time. A monthly 0 counts
  // as having a price, but a lone one-time 0 does not, though its text is still ¥0.00. Amounts are
  // compared as they stand, not per month: 12.5 a year beats 15 a month.
  const Case cases[] = {
      {plan(30.0, 30.0), true, "¥30.00", "One-time"},
      {plan(10.0, 10.0), true, "¥10.00", "One-time"},
      {plan(0.0, std::nullopt, 120.0), true, "¥0.00", "Monthly"},
      {plan(std::nullopt, 0.0), false, "¥0.00", "One-time"},
      {plan(15.0, std::nullopt, 12.5), true, "¥12.50", "Yearly"},
      {resetOnly, false, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(planHasPrice(c.plan), c.hasPrice) << c.lowest;
    EXPECT_EQ(lowestPlanPrice(c.plan), QString::fromUtf8(c.lowest));
    EXPECT_EQ(lowestPricePeriodLabel(c.plan), QString::fromUtf8(c.label)) << c.lowest;
  }
}

TEST_F(PlanRulesTest, MoneyTrafficSpeedAndDeviceTexts) {
  EXPECT_EQ(formatPrice(12.5), QStringLiteral("¥12.50"));
  EXPECT_EQ(formatPrice(0), QStringLiteral("¥0.00"));
  // The unit changes at exactly 1024, and terabytes carry one decimal: 1536 / 1024 gives 1.5TB.
  EXPECT_EQ(formatTrafficGb(1023), QStringLiteral("1023GB"));
  EXPECT_EQ(formatTrafficGb(1024), QStringLiteral("1.0TB"));
  EXPECT_EQ(formatTrafficGb(1536), QStringLiteral("1.5TB"));
  EXPECT_EQ(formatTrafficGb(100), QStringLiteral("100GB"));

  DomainPlan p = plan(10.0, std::nullopt);
  EXPECT_EQ(planSpeedTileText(p), QStringLiteral("Unlimited"));
  EXPECT_EQ(planDeviceTileText(p), QStringLiteral("Unlimited"));
  // Zero and unset differ for speed but not for devices: a speed limit of 0 prints as a number, a
  // device limit of 0 still reads Unlimited.
  p.speedLimit = 0;
  p.deviceLimit = 0;
  EXPECT_EQ(planSpeedTileText(p), QStringLiteral("0 Mbps"));
  EXPECT_EQ(planDeviceTileText(p), QStringLiteral("Unlimited"));
  p.speedLimit = 300;
  p.deviceLimit = 3;
  EXPECT_EQ(planSpeedTileText(p), QStringLiteral("300 Mbps"));
  EXPECT_EQ(planDeviceTileText(p), QStringLiteral("3 devices"));
  // The summary card's chips write the unit without a blank and an unlimited quota.
  EXPECT_EQ(planSpeedText(p), QStringLiteral("300Mbps"));
  p.transferQuota = 0;
  EXPECT_EQ(planTrafficText(p), QStringLiteral("Unlimited"));
  p.transferQuota = 2048;
  EXPECT_EQ(planTrafficText(p), QStringLiteral("2.0TB"));
}

TEST_F(PlanRulesTest, LabelColoursAndBadge) {
  // Built without an alpha, so it is opaque and its rgba() is 0xFFE8542F.
  const QColor fallback(0xE8, 0x54, 0x2F);
  struct Case {
    std::optional<QString> text;
    QRgb expected;
  };
  // Six digits get full alpha, and eight digits are read alpha first. The hash is optional and
  // outer blanks are ignored. The sign and 0x rows matter because a lenient base-16 number parser
  // could accept them.
  const Case cases[] = {
      {QStringLiteral("#12ab34"), 0xFF12AB34},
      {QStringLiteral("  80FF0000 "), 0x80FF0000},
      {QStringLiteral("12ab34"), 0xFF12AB34},
      {QStringLiteral("#zzzzzz"), fallback.rgba()},
      {QStringLiteral("-12ab34"), fallback.rgba()},
      {QStringLiteral("0x12ab34"), fallback.rgba()},
      {QString(), fallback.rgba()},
      {std::nullopt, fallback.rgba()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseLabelColor(c.text, fallback).rgba(), c.expected)
        << c.text.value_or(QStringLiteral("<none>")).toStdString();

  DomainPlan p = plan(10.0, std::nullopt);
  p.metadata["label"] = Json{{"text", "   "}, {"background", "#12ab34"}};
  EXPECT_FALSE(planLabelOf(p)) << "blank text: no badge, no highlight";
  p.metadata["label"] = Json{{"text", " Hot "}, {"background", "nope"}};
  const auto label = planLabelOf(p);
  // Stops the test here if there is no label, since the lines below dereference the optional.
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, QStringLiteral("Hot"));
  // The unreadable background falls back to the same colour as the local `fallback`, so the two
  // values must change together.
  EXPECT_EQ(label->background.rgba(), fallback.rgba());
  EXPECT_EQ(label->textColor.rgba(), QColor(Qt::white).rgba());
}

TEST_F(PlanRulesTest, GridWidthAndDescriptionKind) {
  EXPECT_EQ(planGridColumns(479), 1);
  EXPECT_DOUBLE_EQ(planCardWidth(479), 479);
  EXPECT_EQ(planGridColumns(480), 2);
  // Two cards of 232 leave 16 of the 480 for the gap between them.
  EXPECT_DOUBLE_EQ(planCardWidth(480), 232);

  EXPECT_TRUE(descriptionIsHtml(QStringLiteral("Fast <b>lines</b>")));
  EXPECT_FALSE(descriptionIsHtml(QStringLiteral("Fast **lines**")));
  // A bare less-than sign or a bracketed digit must not switch plain text to HTML.
  EXPECT_FALSE(descriptionIsHtml(QStringLiteral("a < b")));
  EXPECT_FALSE(descriptionIsHtml(QStringLiteral("<1>")));
  // The script element goes together with its content, not just its tags.
  EXPECT_EQ(descriptionForView(QStringLiteral("<p>x</p><script>alert(1)</script>")),
            QStringLiteral("<p>x</p>"));
}

TEST_F(PlanRulesTest, PeriodOptionsKeepTheFixedOrderAndZeroPrices) {
  DomainPlan p;
  // The prices are assigned in the reverse of the expected order, so the result cannot simply
  // follow assignment.
  p.resetPrice = 5;
  p.onetimePrice = 0;
  p.quarterlyPrice = 40;
  p.monthlyPrice = 15;
  const auto options = buildPeriodOptions(p);
  ASSERT_EQ(options.size(), 4u);
  EXPECT_EQ(options[0].period, QStringLiteral("month_price"));
  EXPECT_EQ(options[0].label, QStringLiteral("Monthly"));
  EXPECT_EQ(options[0].description, QStringLiteral("Monthly renewal"));
  EXPECT_EQ(options[1].period, QStringLiteral("quarter_price"));
  EXPECT_EQ(options[2].period, QStringLiteral("onetime_price"));
  EXPECT_DOUBLE_EQ(options[2].price, 0);
  EXPECT_EQ(options[3].period, QStringLiteral("reset_price"));
  EXPECT_TRUE(options[3].isReset);
  EXPECT_TRUE(options[3].toMap().value(QStringLiteral("isReset")).toBool());
  // The key is left out for ordinary periods rather than set to false.
  EXPECT_FALSE(options[0].toMap().contains(QStringLiteral("isReset")));
  EXPECT_TRUE(buildPeriodOptions(DomainPlan{}).empty());
}

TEST_F(PlanRulesTest, CouponOnACard) {
  // Type 2 is a percentage, and the result is not rounded to cents: 9.99 less 1.4985 stays 8.4915.
  EXPECT_DOUBLE_EQ(priceAfterCoupon(2, 15, 9.99), 9.99 - 9.99 * 15 / 100);
  // Type 1 is a fixed amount in hundredths: 500 takes 5.00 off 15.
  EXPECT_DOUBLE_EQ(priceAfterCoupon(1, 500, 15), 10);
  EXPECT_DOUBLE_EQ(priceAfterCoupon(1, 5000, 15), 0) << "capped at the price";
  EXPECT_DOUBLE_EQ(priceAfterCoupon(3, 50, 15), 15) << "an unknown type takes nothing";
  EXPECT_DOUBLE_EQ(priceAfterCoupon(std::nullopt, 50, 15), 15);
  EXPECT_DOUBLE_EQ(priceAfterCoupon(2, std::nullopt, 15), 15);
}

TEST_F(PlanRulesTest, CardMeasuresClampAtBothEnds) {
  const auto narrow = periodCardMetrics(400, 3, false);  // scale 0.5 → 0.8
  EXPECT_DOUBLE_EQ(narrow.scale, 0.8);
  EXPECT_TRUE(narrow.grid);
  EXPECT_EQ(narrow.columns, 2);
  // Spacing follows the clamped scale, 6 × 0.8 here and 6 × 1.5 = 9 below, while the radius is 12
  // at both ends.
  EXPECT_DOUBLE_EQ(narrow.spacing, 4.8);
  EXPECT_DOUBLE_EQ(narrow.aspectRatio, 2.5);
  EXPECT_DOUBLE_EQ(narrow.rowPadding, 2.4);
  EXPECT_DOUBLE_EQ(narrow.labelSize, 10);
  EXPECT_DOUBLE_EQ(narrow.priceSize, 12);
  EXPECT_DOUBLE_EQ(narrow.struckSize, 10) << "the struck price keeps 10 px";
  EXPECT_DOUBLE_EQ(narrow.radius, 12);

  const auto wide = periodCardMetrics(2000, 2, true);  // scale 2.5 → 1.5
  EXPECT_DOUBLE_EQ(wide.scale, 1.5);
  EXPECT_FALSE(wide.grid) << "two options sit in one row";
  // The column count is filled in even when the grid is not used.
  EXPECT_EQ(wide.columns, 3);
  EXPECT_DOUBLE_EQ(wide.spacing, 9);
  EXPECT_DOUBLE_EQ(wide.aspectRatio, 3.5);
  EXPECT_DOUBLE_EQ(wide.innerPadding, 9);
  EXPECT_DOUBLE_EQ(wide.radius, 12);
  EXPECT_DOUBLE_EQ(wide.iconSize, 18);
  EXPECT_DOUBLE_EQ(wide.struckSize, 11);

  EXPECT_EQ(periodCardMetrics(500, 3, false).columns, 2) << "three options at 500 wide";
  // The step to three columns comes just above 600; 600 itself still gives two.
  EXPECT_EQ(periodCardMetrics(601, 3, false).columns, 3);
  EXPECT_EQ(periodCardMetrics(600, 3, false).columns, 2);
}

// Dividers become "--", so their position is checked along with the labels.
QStringList labels(const PurchasePriceRows& rows) {
  QStringList out;
  for (const auto& line : rows.lines)
    out << (line.kind == PriceLine::divider ? QStringLiteral("--") : line.label);
  return out;
}

TEST_F(PlanRulesTest, PriceBreakdown) {
  // VIP 10 % of 19.99 is 2.00.
  auto vip = buildPurchasePriceRows(19.99, std::nullopt, std::nullopt, std::nullopt, 10, false);
  EXPECT_EQ(labels(vip), (QStringList{"Original", "VIP discount (10%)", "After discount", "--"}));
  // 10 % of 19.99 is 1.999, rounded to cents before it is subtracted. The amount is stored
  // positive; the minus sign appears only in the text.
  EXPECT_DOUBLE_EQ(vip.lines[1].amount, 2.00);
  EXPECT_EQ(vip.lines[1].toMap().value("amountText").toString(), QStringLiteral("-¥2.00"));
  EXPECT_NEAR(vip.amountDue, 17.99, 1e-9);
  EXPECT_EQ(vipDiscountLabel(12.5), QStringLiteral("VIP discount (12.5%)"));

  // A balance of 50 on 30 due.
  auto rich = buildPurchasePriceRows(30, std::nullopt, std::nullopt, 50, std::nullopt, false);
  EXPECT_TRUE(rich.lines.empty()) << "neither coupon nor VIP: the amount due alone";
  EXPECT_DOUBLE_EQ(rich.amountDue, 0);
  EXPECT_EQ(balanceNoteText(rich.balanceApplied, rich.balanceRemaining),
            QStringLiteral("(Balance Applied ¥30.00，Remaining ¥20.00)"));
  auto poor = buildPurchasePriceRows(30, std::nullopt, std::nullopt, 10, std::nullopt, false);
  // The balance of 10 is used up, leaving 20 due, and the note then omits its Remaining part.
  EXPECT_DOUBLE_EQ(poor.amountDue, 20);
  EXPECT_EQ(balanceNoteText(poor.balanceApplied, poor.balanceRemaining),
            QStringLiteral("(Balance Applied ¥10.00)"));
  EXPECT_EQ(balanceNoteText(std::nullopt, std::nullopt), QString());

  // Coupon and VIP together: the original once.
  auto both = buildPurchasePriceRows(20, 15, 5, std::nullopt, 10, true);
  EXPECT_EQ(labels(both),
            (QStringList{"Original", "Discount", "VIP discount (10%)", "After discount", "--"}));
  EXPECT_EQ(both.lines[0].kind, PriceLine::struck);
  EXPECT_DOUBLE_EQ(both.lines[0].amount, 20);
  // VIP is taken from the price after the coupon: 10 % of 15 is 1.5, not 10 % of 20, which leaves
  // 13.5 due.
  EXPECT_DOUBLE_EQ(both.lines[2].amount, 1.5);
  EXPECT_DOUBLE_EQ(both.amountDue, 13.5);
  EXPECT_TRUE(both.planChange);
}

TEST_F(PlanRulesTest, ConfirmSitsInABarFrom460OfFreeSpace) {
  EXPECT_TRUE(confirmInBar(460, 0));
  EXPECT_FALSE(confirmInBar(459.5, 0));
  // The second argument is subtracted from the first: 500 − 41 = 459 falls short, while 500 − 40 =
  // 460 just fits.
  EXPECT_FALSE(confirmInBar(500, 41));
  EXPECT_TRUE(confirmInBar(500, 40));
}

}  // namespace
}  // namespace vusk::screens::account
