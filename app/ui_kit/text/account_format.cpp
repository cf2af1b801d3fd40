/*
 * Formats money, e-mail addresses and times for display, and works out how grouped lists are
 * drawn. For the lists, the skin's icon style picks a GroupedListStyle, and groupedListLook joins
 * that style's divider geometry with colours from the matching palette, using fixed colours where
 * the palette sets none.
 */
#include "ui_kit/text/account_format.h"

#include <cmath>

#include "ui_kit/theme/palettes.h"

namespace vusk::ui {

QString formatMoneyCompact(double yuan) {
  static const QChar kYuan(0x00A5);
  // 1234 becomes 1.234 and shows as 1.2k. The limit is tested before rounding, so 999.999 shows as
  // 1000.00. Negative amounts take the two-decimal form whatever their size.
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
  // An invalid time gives an empty string.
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
  // No style: the same numbers as DividerGeometry's defaults.
  return {1, 56, 16};
}

GroupedListStyle groupedListStyleOf(const Skin& skin) {
  switch (skin.iconStyle) {
    case SkinIconStyle::systemIconStyle:
      return GroupedListStyle::system;
    case SkinIconStyle::iconFontStyle:
      return GroupedListStyle::neutral;
    case SkinIconStyle::none:
      break;
  }
  return GroupedListStyle::none;
}

GroupedListStyle activeGroupedListStyle() { return groupedListStyleOf(activeSkin()); }

const SkinPalette& systemPaletteOf(bool dark) { return iosPalette(dark); }
const SkinPalette& neutralPaletteOf(bool dark) { return plainPalette(dark); }

GroupedListLook groupedListLook(GroupedListStyle style, bool dark) {
  GroupedListLook look;
  look.style = style;
  // The geometry depends on the style alone; brightness changes only the colours.
  look.divider = groupedListDivider(style);
  switch (style) {
    case GroupedListStyle::system: {
      const SkinPalette& p = systemPaletteOf(dark);
      look.dividerColor = p.border.value_or(dark ? 0xFF38383A : 0xFFC6C6C8);
      look.chevronColor = p.textTertiary.value_or(dark ? 0x4DEBEBF5 : 0xC43C3C43);
      look.chevronSize = 15;
      return look;
    }
    case GroupedListStyle::neutral: {
      const SkinPalette& p = neutralPaletteOf(dark);
      look.dividerColor = p.border.value_or(dark ? 0xFF393939 : 0xFFE7E7E7);
      look.chevronColor = p.textTertiary.value_or(dark ? 0x59FFFFFF : 0x92000000);
      look.chevronSize = 22;
      return look;
    }
    case GroupedListStyle::none:
      break;
  }
  // The stock dark divider is white at 12 %; the muted dark chevron white at 60 %.
  look.dividerColor = dark ? 0x1FFFFFFF : 0xFFF0F2F5;
  look.chevronColor = dark ? 0x99FFFFFF : 0xFFBCC3CE;
  look.chevronSize = 20;
  return look;
}

}  // namespace vusk::ui
