#pragma once

// The texts and colours of one order card: the status badge, the period label, the amount and
// the time line, as the order history page shows them.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

#include "models/panel_commerce.h"

namespace vusk::screens::account {

// The badge text of an order status (0 to 4); "Unknown" for any other or none.
QString orderStatusText(std::optional<std::int64_t> status);
// Orange waiting, blue activating, grey cancelled, green completed, purple offset, grey else.
QColor orderStatusColor(std::optional<std::int64_t> status);
// The label of a period key; an unknown key is shown as it is, none as "Unknown Period".
QString periodLabel(const std::optional<QString>& period);
// "¥ " and the cents as currency units with two decimals; none counts as 0.
QString orderAmountText(std::optional<double> cents);
// Year-month-day hour:minute, two-digit fields, the value as given.
QString orderTimeText(const QDateTime& time);

// One card: "title", "statusText", "statusColor", "periodText", "amountText", "timeText" (""
// without a time), "numberText" ("" without a trade number), "payable" (pending with a trade
// number), "cancelLabel", "payLabel".
QVariantMap orderRowData(const panel::OrderModel& order);

}  // namespace vusk::screens::account
