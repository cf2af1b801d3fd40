#include "ui_kit/text/account_format.h"

#include <cmath>

namespace vusk::ui {

QString formatMoneyCompact(double yuan) {
  static const QChar kYuan(0x00A5);
  if (!std::isnan(yuan) && yuan >= 1000) return kYuan + QString::number(yuan / 1000, 'f', 1) + u'k';
  return kYuan + QString::number(yuan, 'f', 2);
}

QString maskEmailShort(const QString& email) {
  const qsizetype at = email.indexOf(u'@');
  if (at < 2) return email;  // no "@" (-1), or at 0 or 1
  const qsizetype keep = at < 3 ? 1 : 3;
  return email.left(keep) + QStringLiteral("***") + email.mid(at);
}

QString formatDateTimeMinutes(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

DividerGeometry groupedListDivider(GroupedListStyle style) {
  switch (style) {
    case GroupedListStyle::neutral:
      return {0.5, 52, 0};
    case GroupedListStyle::system:
      return {0.5, 57, 0};
    case GroupedListStyle::none:
      break;
  }
  return {1, 56, 16};
}

}  // namespace vusk::ui
