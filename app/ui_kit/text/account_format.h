#pragma once

// The short texts the account screens and a few others share: money in a compact form, an
// e-mail cut to its first letters, and a local date-time to the minute.

#include <QDateTime>
#include <QString>

namespace vusk::ui {

// "¥1.2k" from 1000 on (thousands, one decimal), else "¥12.34" (two decimals); not a number
// takes the second form.
QString formatMoneyCompact(double yuan);

// "abc***@x.io": the first three letters of the local part (one when it has fewer than three),
// "***" and the rest from the "@". Without an "@", or with it at position 0 or 1, unchanged.
QString maskEmailShort(const QString& email);

// "2026-01-05 09:30" in local time.
QString formatDateTimeMinutes(const QDateTime& time);

// The separator between two grouped-list tiles under a skin's grouped-list style (or none).
enum class GroupedListStyle { none, neutral, system };
struct DividerGeometry {
  double height = 1;
  double leftIndent = 56;
  double rightIndent = 16;
  bool operator==(const DividerGeometry&) const = default;
};
DividerGeometry groupedListDivider(GroupedListStyle style);

}  // namespace vusk::ui
