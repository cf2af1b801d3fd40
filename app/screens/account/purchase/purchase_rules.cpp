/*
 * Computes the purchase page's figures and texts from the arguments alone, keeping nothing between
 * calls. Amounts are doubles in currency units and become text through formatPrice. One pass of
 * buildPurchasePriceRows yields the lines, the amount due and the balance split together, so they
 * agree; balanceNoteText then words that split. The toMap() methods flatten results into maps
 * whose string keys the view depends on.
 */
#include "screens/account/purchase/purchase_rules.h"

#include <algorithm>
#include <cmath>

#include "foundation/user_messages.h"
#include "panel_api/commerce/commerce_helpers.h"
#include "screens/account/plans/plan_rules.h"

namespace vusk::screens::account {

namespace {

double clampTo(double value, double low, double high) { return std::clamp(value, low, high); }

}  // namespace

QVariantMap PeriodOption::toMap() const {
  QVariantMap m{{QStringLiteral("period"), period},
                {QStringLiteral("label"), label},
                {QStringLiteral("price"), price},
                {QStringLiteral("description"), description}};
  // The key is present only for the reset option, so a reader must treat a missing isReset as
  // false.
  if (isReset) m.insert(QStringLiteral("isReset"), true);
  return m;
}

std::vector<PeriodOption> buildPeriodOptions(const DomainPlan& plan) {
  struct Row {
    const char* key;
    std::optional<double> price;
    QString label;
    QString description;
  };
  // Built on every call, as the prices belong to the given plan and the labels are looked up
  // afresh. The row order is the order of the cards.
  const Row rows[] = {
      {"month_price", plan.monthlyPrice, userMessage("xboardMonthlyPayment", "Monthly"),
       userMessage("xboardMonthlyRenewal", "Monthly renewal")},
      {"quarter_price", plan.quarterlyPrice, userMessage("xboardQuarterlyPayment", "Quarterly"),
       userMessage("xboardThreeMonthCycle", "3-month cycle")},
      {"half_year_price", plan.halfYearlyPrice,
       userMessage("xboardHalfYearlyPayment", "Half-yearly"),
       userMessage("xboardSixMonthCycle", "6-month cycle")},
      {"year_price", plan.yearlyPrice, userMessage("xboardYearlyPayment", "Yearly"),
       userMessage("xboardTwelveMonthCycle", "12-month cycle")},
      {"two_year_price", plan.twoYearPrice, userMessage("xboardTwoYearPayment", "Two-year"),
       userMessage("xboardTwentyFourMonthCycle", "24-month cycle")},
      {"three_year_price", plan.threeYearPrice, userMessage("xboardThreeYearPayment", "Three-year"),
       userMessage("xboardThirtySixMonthCycle", "36-month cycle")},
      {"onetime_price", plan.onetimePrice, userMessage("xboardOneTimePayment", "One-time"),
       userMessage("xboardBuyoutPlan", "Buyout plan")},
      {"reset_price", plan.resetPrice, userMessage("resetPackage", "Data Reset Pack"),
       userMessage("resetTrafficDesc", "Reset your data usage")},
  };
  std::vector<PeriodOption> options;
  for (const Row& row : rows) {
    // Tests whether a price is set, not its value: a price of 0 still yields an option.
    if (!row.price) continue;
    const QString key = QString::fromLatin1(row.key);
    options.push_back(
        {key, row.label, *row.price, row.description, key == QLatin1String("reset_price")});
  }
  return options;
}

// For a price of 30, type 1 with value 500 takes 5 off and gives 25; type 2 with value 20 takes 6
// off and gives 24.
double priceAfterCoupon(std::optional<std::int64_t> type, std::optional<std::int64_t> value,
                        double price) {
  double discount = 0;
  if (type && value) {
    if (*type == 1)
      discount = static_cast<double>(*value) / 100.0;
    else if (*type == 2)
      discount = static_cast<double>(*value) * price / 100.0;
  }
  // A fixed coupon can exceed the price: 50 off a price of 30 is cut to 30, so the card shows 0.
  discount = std::min(discount, price);
  const double shown = price - discount;
  return shown > 0 ? shown : 0;
}

PeriodCardMetrics periodCardMetrics(double windowWidth, int optionCount, bool dark) {
  PeriodCardMetrics m;
  // Widths under 640 all share scale 0.8 and widths over 1200 share 1.5. Each size is then clamped
  // again on its own: at 1000 the scale is 1.25, so spacing is 7.5 but the label stops at 13
  // instead of 13.75.
  const double s = clampTo(windowWidth / 800.0, 0.8, 1.5);
  m.scale = s;
  m.grid = optionCount > 2;
  // Exactly 600 still gives two columns. The value is set even when grid is false, where it has no
  // meaning.
  m.columns = windowWidth > 600 ? 3 : 2;
  m.spacing = clampTo(6 * s, 4, 12);
  m.aspectRatio = clampTo(3 * s, 2.5, 3.5);
  m.rowPadding = clampTo(3 * s, 2, 6);
  m.innerPadding = clampTo(6 * s, 4, 10);
  // Only the dark radius scales, reaching 12 at the largest scale; the light one is fixed.
  m.radius = dark ? clampTo(8 * s, 6, 12) : 12;
  m.iconSize = clampTo(14 * s, 12, 18);
  m.gap = clampTo(3 * s, 2, 5);
  m.labelSize = clampTo(11 * s, 10, 13);
  m.priceSize = clampTo(13 * s, 12, 16);
  // The struck original is the card's smallest text: never under 10 px, however narrow.
  m.struckSize = clampTo(9 * s, 10, 11);
  m.struckGap = clampTo(4 * s, 3, 6);
  return m;
}

QVariantMap PriceLine::toMap() const {
  // Indexed by the enum's value, so the names must stay in the order of PriceLine::Kind.
  static const char* const kinds[] = {"struck", "discount", "plain", "divider"};
  return {{QStringLiteral("kind"), QString::fromLatin1(kinds[kind])},
          {QStringLiteral("label"), label},
          {QStringLiteral("amount"), amount},
          {QStringLiteral("amountText"),
           kind == discount ? QStringLiteral("-") + formatPrice(amount) : formatPrice(amount)}};
}

QString vipDiscountLabel(double percent) {
  const bool whole = std::floor(percent) == percent;
  return userMessage("vipDiscountRow", "VIP discount ({1}%)",
                     QString::number(percent, 'f', whole ? 0 : 1));
}

// Example: price 100, coupon discount 20, amount after coupon 80, a personal discount of 8 and a
// balance of 30. The lines are struck 100, discount 20, discount 8, plain 72 and a divider; 30 is
// applied and 42 is due. With a balance of 100, 72 is applied, 28 remains and 0 is due.
PurchasePriceRows buildPurchasePriceRows(double selectedPrice,
                                         std::optional<double> amountAfterCoupon,
                                         std::optional<double> couponDiscount,
                                         std::optional<double> balance,
                                         std::optional<double> vipPercent, bool planChange) {
  PurchasePriceRows rows;
  // The personal discount is taken from the price after the coupon, not from the original price.
  const double base = amountAfterCoupon.value_or(selectedPrice);
  const bool hasCoupon = couponDiscount && *couponDiscount > 0;
  const double vip = panel_api::percentFee(vipPercent, base);
  const bool hasVip = vip > 0;
  const bool hasBalance = balance && *balance > 0;
  const double due = base - vip;
  const double applied = hasBalance ? std::min(*balance, due) : 0;
  // Set only when the balance exceeds what is due; a balance that is just used up leaves no
  // remainder to show.
  if (hasBalance && *balance > due) rows.balanceRemaining = *balance - due;

  const QString original = userMessage("priceOriginal", "Original");
  if (hasCoupon) {
    rows.lines.push_back({PriceLine::struck, original, selectedPrice});
    rows.lines.push_back(
        {PriceLine::discount, userMessage("priceDiscount", "Discount"), *couponDiscount});
  }
  if (hasVip) {
    // The coupon branch has already added the struck original, which must appear only once.
    if (!hasCoupon) rows.lines.push_back({PriceLine::struck, original, selectedPrice});
    rows.lines.push_back({PriceLine::discount, vipDiscountLabel(*vipPercent), vip});
  }
  if (hasCoupon || hasVip) {
    rows.lines.push_back(
        {PriceLine::plain, userMessage("priceAfterDiscount", "After discount"), due});
    rows.lines.push_back({PriceLine::divider, QString(), 0});
  }
  rows.amountDue = due - applied;
  // Stays unset when nothing is due, even if the wallet holds money.
  if (applied > 0) rows.balanceApplied = applied;
  rows.planChange = planChange;
  return rows;
}

QString balanceNoteText(std::optional<double> applied, std::optional<double> remaining) {
  // The applied amount decides alone: a remainder without it, as when a coupon covers the whole
  // price, gives no note.
  if (!applied) return QString();
  QString text = QStringLiteral("(") + userMessage("balanceApplied", "Balance Applied") +
                 QLatin1Char(' ') + formatPrice(*applied);
  if (remaining)
    text += QStringLiteral("，") + userMessage("balanceRemainingLabel", "Remaining") +
            QLatin1Char(' ') + formatPrice(*remaining);
  return text + QLatin1Char(')');
}

QString planTrafficText(const DomainPlan& plan) {
  if (plan.transferQuota == 0) return userMessage("xboardUnlimited", "Unlimited");
  return formatTrafficGb(static_cast<double>(plan.transferQuota));
}

QString planSpeedText(const DomainPlan& plan) {
  // An absent limit means unlimited here, whereas the quota above uses 0 for that.
  if (!plan.speedLimit) return userMessage("xboardUnlimited", "Unlimited");
  return QString::number(*plan.speedLimit) + QStringLiteral("Mbps");
}

bool confirmInBar(double spaceBelowAppBar, double bottomInset) {
  // The limit is inclusive: 600 less an inset of 140 is 460 and gives the bar, while an inset of
  // 141 does not.
  return spaceBelowAppBar - bottomInset >= kConfirmBarMinSpace;
}

}  // namespace vusk::screens::account
