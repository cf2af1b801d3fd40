/*
 * Turns one order into the flat map of ready-made texts, colours and flags that an order card
 * shows. orderRowData does the assembly and asks the other functions for single fields. None of
 * them keeps state between calls, so a row depends on the order and the message texts alone.
 * Absent optional fields fall back to a neutral text, colour or amount instead of failing.
 */
#include "screens/account/orders/order_rows.h"

#include <cmath>

#include "foundation/user_messages.h"
#include "ui_kit/text/account_format.h"

namespace vusk::screens::account {

QString orderStatusText(std::optional<std::int64_t> status) {
  // A missing status becomes -1, which no case matches, so it shares the default branch with codes
  // such as 7.
  switch (status.value_or(-1)) {
    case 0:
      return userMessage("orderStatusPending", "Pending Payment");
    case 1:
      return userMessage("orderStatusActivating", "Activating");
    case 2:
      return userMessage("orderStatusCancelled", "Cancelled");
    case 3:
      return userMessage("orderStatusCompleted", "Completed");
    case 4:
      return userMessage("orderStatusOffset", "Offset");
    default:
      return userMessage("orderStatusUnknown", "Unknown");
  }
}

// Status 2 has no case of its own: cancelled orders reach the default grey together with unknown
// and missing ones. A new status needs a case here as well as in orderStatusText.
QColor orderStatusColor(std::optional<std::int64_t> status) {
  switch (status.value_or(-1)) {
    case 0:
      return QColor(0xFF, 0x98, 0x00);
    case 1:
      return QColor(0x21, 0x96, 0xF3);
    case 3:
      return QColor(0x4C, 0xAF, 0x50);
    case 4:
      return QColor(0x9C, 0x27, 0xB0);
    default:
      return QColor(0x9E, 0x9E, 0x9E);
  }
}

QString periodLabel(const std::optional<QString>& period) {
  if (!period) return userMessage("periodUnknown", "Unknown Period");
  struct Entry {
    const char* period;
    Msg label;
  };
  static const Entry kLabels[] = {
      {"month_price", Msg{"periodMonth", "Monthly"}},
      {"quarter_price", Msg{"periodQuarter", "Quarterly"}},
      {"half_year_price", Msg{"periodHalfYear", "Semi-annually"}},
      {"year_price", Msg{"periodYear", "Yearly"}},
      {"two_year_price", Msg{"periodTwoYear", "Two-year"}},
      {"three_year_price", Msg{"periodThreeYear", "Three-year"}},
      {"onetime_price", Msg{"xboardOneTimePayment", "One-time"}},
      {"deposit", Msg{"mineBalanceRecharge", "Top up"}},
      {"reset_price", Msg{"resetPackage", "Data Reset Pack"}},
  };
  // text() is called on the matching entry at each call, not when the static table is built.
  for (const Entry& e : kLabels)
    if (*period == QLatin1String(e.period)) return e.label.text();
  return *period;
}

QString orderAmountText(std::optional<double> cents) {
  // The amount arrives in cents: 12345 gives 123.45 and the text "¥ 123.45".
  const double units = cents.value_or(0) / 100.0;
  // A value that is not finite would otherwise print as "nan" or "inf", so it is shown as 0.00.
  return QStringLiteral("¥ ") + QString::number(std::isfinite(units) ? units : 0.0, 'f', 2);
}

QString orderTimeText(const QDateTime& time) { return ui::formatDateTimeMinutes(time); }

QVariantMap orderRowData(const panel::OrderModel& order) {
  // The conversion keeps an absent period apart from an empty one, because periodLabel says
  // "Unknown Period" only for the absent one.
  const std::optional<QString> period =
      order.period ? std::optional<QString>(QString::fromStdString(*order.period)) : std::nullopt;
  const bool deposit = period && *period == QLatin1String("deposit");
  QString title;
  // The deposit test comes before the plan, so a top-up keeps its own title even if the order
  // carries a plan.
  if (deposit)
    title = userMessage("mineBalanceRecharge", "Top up");
  else if (order.orderPlan)
    title = QString::fromStdString(order.orderPlan->name);
  else
    title = userMessage("unknownPlan", "Unknown plan");
  // An absent trade number becomes an empty string, which makes "payable" false below even for a
  // pending order (status 0).
  const QString tradeNo = order.tradeNo ? QString::fromStdString(*order.tradeNo) : QString();
  return {
      {QStringLiteral("title"), title},
      {QStringLiteral("statusText"), orderStatusText(order.status)},
      {QStringLiteral("statusColor"), orderStatusColor(order.status)},
      {QStringLiteral("periodText"), periodLabel(period)},
      {QStringLiteral("amountText"), orderAmountText(order.totalAmount)},
      {QStringLiteral("timeText"), order.createdAt ? orderTimeText(*order.createdAt) : QString()},
      {QStringLiteral("numberText"),
       order.tradeNo ? userMessage("orderNumberLabel", "Order No.: ") + tradeNo : QString()},
      {QStringLiteral("payable"), order.status.value_or(-1) == 0 && !tradeNo.isEmpty()},
      {QStringLiteral("cancelLabel"), userMessage("orderCancelAction", "Cancel order")},
      {QStringLiteral("payLabel"), userMessage("goToPay", "Go to Pay")},
  };
}

}  // namespace vusk::screens::account
