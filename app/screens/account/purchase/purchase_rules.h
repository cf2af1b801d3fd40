#pragma once

// The purchase page's pure rules: the period options a plan offers, a coupon's effect on a
// card's price, the period cards' sizes at a window width, the price breakdown with the
// personal discount and the wallet balance, the summary card's texts and where the Confirm
// button sits.

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/domain_entities.h"

namespace vusk::screens::account {

struct PeriodOption {
  QString period;  // the panel's period key
  QString label;
  double price = 0;  // currency units
  QString description;
  bool isReset = false;
  QVariantMap toMap() const;
};

// One option per period whose price the plan sets (0 included), in the fixed order monthly,
// quarterly, half-yearly, yearly, two-year, three-year, one-time, data reset.
std::vector<PeriodOption> buildPeriodOptions(const DomainPlan& plan);

// A card's price after the accepted coupon: type 1 takes value / 100, type 2 value % of the
// price, any other (or a missing part) nothing; capped at the price, never below 0.
double priceAfterCoupon(std::optional<std::int64_t> type, std::optional<std::int64_t> value,
                        double price);

// The period cards' measures at a window width (scale = width / 800 within 0.8 … 1.5).
struct PeriodCardMetrics {
  double scale = 1;
  bool grid = false;  // more than two options
  int columns = 2;    // the grid's: 3 above 600 wide
  double spacing = 6;
  double aspectRatio = 3;  // the grid cells' width / height
  double rowPadding = 3;   // each card's side padding in the one-row form
  double innerPadding = 6;
  double radius = 12;
  double iconSize = 14;
  double gap = 3;
  double labelSize = 11;
  double priceSize = 13;
  double struckSize = 9;
  double struckGap = 4;
};
PeriodCardMetrics periodCardMetrics(double windowWidth, int optionCount, bool dark);

// One line of the price breakdown.
struct PriceLine {
  enum Kind { struck, discount, plain, divider };
  Kind kind = plain;
  QString label;
  double amount = 0;
  QVariantMap toMap() const;
};

struct PurchasePriceRows {
  std::vector<PriceLine> lines;  // the rows above the amount due
  double amountDue = 0;
  std::optional<double> balanceApplied;
  std::optional<double> balanceRemaining;
  bool planChange = false;
};
PurchasePriceRows buildPurchasePriceRows(double selectedPrice,
                                         std::optional<double> amountAfterCoupon,
                                         std::optional<double> couponDiscount,
                                         std::optional<double> balance,
                                         std::optional<double> vipPercent, bool planChange);

// The amount-due block's second line: "(Balance Applied ¥30.00，Remaining ¥20.00)", without
// the remainder when none is known, "" when no balance was applied.
QString balanceNoteText(std::optional<double> applied, std::optional<double> remaining);
// "VIP discount (10%)": whole percents without decimals, others with one.
QString vipDiscountLabel(double percent);

// The summary card's chips: the quota ("Unlimited" for 0) and "100Mbps" or "Unlimited".
QString planTrafficText(const DomainPlan& plan);
QString planSpeedText(const DomainPlan& plan);

// The Confirm button sits in a bar under the scroll area when the space below the app bar less
// the shell's bottom inset is at least 460; else it ends the scrolled content.
inline constexpr double kConfirmBarMinSpace = 460;
bool confirmInBar(double spaceBelowAppBar, double bottomInset);

}  // namespace vusk::screens::account
