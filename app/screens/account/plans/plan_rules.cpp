/*
 * Pure functions that turn a plan's prices, limits and metadata into what a card shows, without
 * keeping state. The price functions walk one shared list of periods, so the filter, the lowest
 * price and its label agree on which prices exist and in what order. The label and description
 * functions accept free text and fall back to a default, or to no label, when it can't be used.
 */
#include "screens/account/plans/plan_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/user_messages.h"
#include "panel_content/html_sanitizer.h"

namespace vusk::screens::account {

namespace {

// The recurring prices, in the order the period labels are written.
std::vector<std::pair<std::optional<double>, QString>> recurringPrices(const DomainPlan& p) {
  // The order is a rule, not only a look: lowestPricePeriodLabel() settles ties by it.
  return {{p.monthlyPrice, userMessage("periodMonth", "Monthly")},
          {p.quarterlyPrice, userMessage("periodQuarter", "Quarterly")},
          {p.halfYearlyPrice, userMessage("periodHalfYear", "Semi-annually")},
          {p.yearlyPrice, userMessage("periodYear", "Yearly")},
          {p.twoYearPrice, userMessage("periodTwoYear", "Two-year")},
          {p.threeYearPrice, userMessage("periodThreeYear", "Three-year")}};
}

// One-time comes last and so wins a tie with any recurring price.
std::vector<std::pair<std::optional<double>, QString>> allPrices(const DomainPlan& p) {
  auto prices = recurringPrices(p);
  prices.emplace_back(p.onetimePrice, userMessage("xboardOneTimePayment", "One-time"));
  return prices;
}

// A missing key and a value of another JSON type both give none, so a number where text belongs
// doesn't throw.
std::optional<QString> textField(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

std::vector<DomainPlan> filterPlans(const std::vector<DomainPlan>& plans, PlanFilter filter) {
  std::vector<DomainPlan> kept;
  for (const DomainPlan& plan : plans) {
    bool keep = true;
    if (filter == PlanFilter::periodic) {
      keep = false;
      // Asks for presence, not for an amount: a plan whose only recurring price is 0 stays in the
      // periodic list, though planHasPrice() is false for it.
      for (const auto& [price, label] : recurringPrices(plan)) keep = keep || price.has_value();
    } else if (filter == PlanFilter::onetime) {
      keep = plan.onetimePrice.has_value();
    }
    if (keep) kept.push_back(plan);
  }
  return kept;
}

bool planHasPrice(const DomainPlan& plan) {
  for (const auto& [price, label] : allPrices(plan))
    if (price && *price > 0) return true;
  return false;
}

QString lowestPlanPrice(const DomainPlan& plan) {
  std::optional<double> lowest;
  for (const auto& [price, label] : allPrices(plan))
    if (price && (!lowest || *price < *lowest)) lowest = price;
  return lowest ? formatPrice(*lowest) : QString();
}

QString lowestPricePeriodLabel(const DomainPlan& plan) {
  // Insertion-ordered price → label: a repeated price takes the later label in its first place.
  std::vector<std::pair<double, QString>> byPrice;
  // Monthly 10, quarterly 25 and yearly 10 leave two entries, 10 with the yearly label and 25 with
  // the quarterly one, so the result is the yearly label.
  for (const auto& [price, label] : allPrices(plan)) {
    if (!price) continue;
    auto it = std::find_if(byPrice.begin(), byPrice.end(),
                           [&](const auto& e) { return e.first == *price; });
    if (it != byPrice.end())
      it->second = label;
    else
      byPrice.emplace_back(*price, label);
  }
  const std::pair<double, QString>* best = nullptr;
  for (const auto& entry : byPrice)
    if (!best || entry.first < best->first) best = &entry;
  return best ? best->second : QString();
}

// QString::number() writes a dot and no grouping whatever the locale. planCardData() strips the
// leading sign again, so the two must change together.
QString formatPrice(double amount) { return QStringLiteral("¥") + QString::number(amount, 'f', 2); }

QString formatTrafficGb(double gb) {
  // The limit is inclusive: 1024 gives "1.0TB", 1023 gives "1023GB".
  if (gb >= 1024) return QString::number(gb / 1024, 'f', 1) + QStringLiteral("TB");
  return QString::number(static_cast<long long>(std::llround(gb))) + QStringLiteral("GB");
}

QString planSpeedTileText(const DomainPlan& plan) {
  if (!plan.speedLimit) return userMessage("xboardUnlimited", "Unlimited");
  return QString::number(*plan.speedLimit) + QStringLiteral(" Mbps");
}

QString planDeviceTileText(const DomainPlan& plan) {
  // A device limit of 0 means no limit, the same as an absent one.
  if (!plan.deviceLimit || *plan.deviceLimit == 0)
    return userMessage("xboardUnlimited", "Unlimited");
  return QString::number(*plan.deviceLimit) + QLatin1Char(' ') +
         userMessage("deviceUnit", "devices");
}

QColor parseLabelColor(const std::optional<QString>& text, const QColor& fallback) {
  if (!text) return fallback;
  QString hex = text->trimmed();
  if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
  // Without this the top byte, the alpha, would be 0 and the colour transparent: "#E8542F" becomes
  // "FFE8542F", read as 0xFFE8542F.
  if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
  // Only plain hex digits: no sign, no "0x", at most eight digits.
  static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
  if (!digits.match(hex).hasMatch()) return fallback;
  bool ok = false;
  const uint argb = hex.toUInt(&ok, 16);
  if (!ok) return fallback;
  // fromRgba() keeps the alpha byte; the QColor constructor that takes a QRgb would ignore it.
  return QColor::fromRgba(argb);
}

std::optional<PlanLabel> planLabelOf(const DomainPlan& plan) {
  auto it = plan.metadata.find("label");
  // A "label" that isn't a JSON object counts as no label, which also keeps the field lookups
  // below on an object.
  if (it == plan.metadata.end() || !it->second.is_object()) return std::nullopt;
  const Json& label = it->second;
  const QString text = textField(label, "text").value_or(QString()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return PlanLabel{text, parseLabelColor(textField(label, "textColor"), QColor(Qt::white)),
                   parseLabelColor(textField(label, "background"), QColor(0xE8, 0x54, 0x2F))};
}

int planGridColumns(double availableWidth) { return availableWidth >= kTwoColumnWidth ? 2 : 1; }

// At 480 two cards of 232 and the gap of 16 fill the width exactly; at 479 one card takes all 479.
double planCardWidth(double availableWidth) {
  return planGridColumns(availableWidth) == 2 ? (availableWidth - kCardGap) / 2 : availableWidth;
}

bool descriptionIsHtml(const QString& text) {
  // A letter must follow the "<" directly, so "a < b" stays Markdown, and so does a text with
  // nothing but a closing tag.
  static const QRegularExpression tag(QStringLiteral("<[a-zA-Z][^>]*>"));
  return tag.match(text).hasMatch();
}

QString descriptionForView(const QString& text) {
  return descriptionIsHtml(text) ? content::sanitizeHtml(text) : text;
}

}  // namespace vusk::screens::account
