#pragma once

// The plans page's pure rules: which plans a filter keeps, whether a plan is sold at a price
// and which of its prices the card shows, the money and traffic texts the purchase page shares,
// the label badge's colours and the grid's card width.

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "models/domain_entities.h"

namespace vusk::screens::account {

enum class PlanFilter { all, periodic, onetime };

// The store's order stays; a price of 0 counts as present.
std::vector<DomainPlan> filterPlans(const std::vector<DomainPlan>& plans, PlanFilter filter);

// At least one of the seven period prices is present and above 0 (the reset price not counted).
bool planHasPrice(const DomainPlan& plan);
// formatPrice of the smallest present period price (0 included); "" when there is none.
QString lowestPlanPrice(const DomainPlan& plan);
// The label of the lowest price; on a tie the last period in the order monthly ... one-time.
QString lowestPricePeriodLabel(const DomainPlan& plan);

// "¥" and the amount with two decimals (12.5 → "¥12.50").
QString formatPrice(double amount);
// 1024 GB and more in TB with one decimal ("1.5TB"), below that whole GB ("100GB").
QString formatTrafficGb(double gb);

// The card tiles' values: "<n> Mbps" or "Unlimited"; "<n> devices" or "Unlimited" (0 included).
QString planSpeedTileText(const DomainPlan& plan);
QString planDeviceTileText(const DomainPlan& plan);

// A colour text of the label badge: a "#" dropped once, six digits get an opaque alpha, the rest
// parsed as ARGB hex; absent or unreadable gives the fallback.
QColor parseLabelColor(const std::optional<QString>& text, const QColor& fallback);

// The label badge of a plan's metadata ("label": {"text", "textColor", "background"}); none
// without a non-blank text.
struct PlanLabel {
  QString text;
  QColor textColor;
  QColor background;
};
std::optional<PlanLabel> planLabelOf(const DomainPlan& plan);

// The grid: two columns of (width - 16) / 2 from 480 wide on, else one of the full width.
inline constexpr double kTwoColumnWidth = 480;
inline constexpr double kCardGap = 16;
int planGridColumns(double availableWidth);
double planCardWidth(double availableWidth);

// A description with an HTML tag anywhere is HTML; otherwise it is Markdown.
bool descriptionIsHtml(const QString& text);
// The description as the card's view takes it: HTML passed through the sanitiser, Markdown as
// it is (the Markdown view shows raw HTML as text).
QString descriptionForView(const QString& text);

}  // namespace vusk::screens::account
