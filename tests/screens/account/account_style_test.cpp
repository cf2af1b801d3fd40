// The account screens' shared short texts: compact money, the short e-mail mask, the minute
// date-time, and the grouped-list separator under each style.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui_kit/text/account_format.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/palettes.h"

namespace vusk::ui {
namespace {

// Below 1000 the amount has two decimals, from 1000 on it is divided by 1000 and has one. The
// choice is made before rounding, so 999.999 reads ¥1000.00 and not ¥1.0k. Halves go up, as 1250
// gives 1.3k, and a minus sign stands after the currency sign.
TEST(AccountStyleTest, CompactMoney) {
  struct Case {
    double yuan;
    const char* text;
  } cases[] = {
      {0, "¥0.00"},    {999.999, "¥1000.00"}, {1000, "¥1.0k"},  {12.345, "¥12.35"},
      {1250, "¥1.3k"}, {25000, "¥25.0k"},     {-3.5, "¥-3.50"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatMoneyCompact(c.yuan), QString::fromUtf8(c.text));
  // For a value that is not a number only the currency sign and the missing k are fixed, not the
  // text between them.
  EXPECT_EQ(formatMoneyCompact(std::numeric_limits<double>::quiet_NaN()).left(1),
            QStringLiteral("¥"));
  EXPECT_FALSE(formatMoneyCompact(std::numeric_limits<double>::quiet_NaN()).endsWith(u'k'));
}

// Three or more characters before the sign keep the first three, two keep the first one, and a
// single character or none is left as it is. The split is at the first @: ab@c@d gives a***@c@d,
// where the last one would have given ab@***@d.
TEST(AccountStyleTest, ShortEmailMask) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"abcdef@x.io", "abc***@x.io"}, {"abc@x.io", "abc***@x.io"}, {"ab@x.io", "a***@x.io"},
      {"a@x.io", "a@x.io"},           {"@x.io", "@x.io"},          {"plain", "plain"},
      {"ab@c@d", "a***@c@d"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(maskEmailShort(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(AccountStyleTest, MinuteDateTimeIsLocalWithTwoDigitFields) {
  // The 59 seconds are cut off, not rounded up to 09:04. The same moment given in UTC must be
  // turned back into local time first.
  const QDateTime local(QDate(2026, 1, 5), QTime(9, 3, 59));
  EXPECT_EQ(formatDateTimeMinutes(local), QStringLiteral("2026-01-05 09:03"));
  EXPECT_EQ(formatDateTimeMinutes(local.toUTC()), QStringLiteral("2026-01-05 09:03"));
}

TEST(AccountStyleTest, SeparatorByStyle) {
  EXPECT_EQ(groupedListDivider(GroupedListStyle::none), (DividerGeometry{1, 56, 16}));
  EXPECT_EQ(groupedListDivider(GroupedListStyle::neutral), (DividerGeometry{0.5, 52, 0}));
  EXPECT_EQ(groupedListDivider(GroupedListStyle::system), (DividerGeometry{0.5, 57, 0}));
}

TEST(AccountStyleTest, GroupedListStyleByIconStyle) {
  EXPECT_EQ(groupedListStyleOf(skinById("ios")), GroupedListStyle::system);
  EXPECT_EQ(groupedListStyleOf(skinById("plain")), GroupedListStyle::neutral);
  for (const char* id : {"classic", "shield", "aurora", "brand", "orb"})
    EXPECT_EQ(groupedListStyleOf(skinById(id)), GroupedListStyle::none) << id;
}

TEST(AccountStyleTest, GroupedListPalettesAndLook) {
  struct Case {
    GroupedListStyle style;
    bool dark;
    QRgb border, tertiary;  // in the dark look: a white that reads 4.5:1 on the rows (0 here)
    int chevron;
  } cases[] = {
      {GroupedListStyle::system, true, 0xFF38383A, 0, 15},
      {GroupedListStyle::system, false, 0xFFC6C6C8, 0xC43C3C43, 15},
      {GroupedListStyle::neutral, true, 0xFF393939, 0, 22},
      {GroupedListStyle::neutral, false, 0xFFE7E7E7, 0x95000000, 22},
  };
  for (const Case& c : cases) {
    const SkinPalette& p = c.style == GroupedListStyle::system ? systemPaletteOf(c.dark)
                                                               : neutralPaletteOf(c.dark);
    EXPECT_EQ(p.border, c.border);
    // Both colours are optional, and the checks below dereference them.
    ASSERT_TRUE(p.textTertiary && p.surfaceVariant);
    if (c.dark) {
      // Setting the alpha bits to full leaves only the colour to compare, so any opacity passes
      // here as long as the colour is white.
      EXPECT_EQ(*p.textTertiary | 0xFF000000u, 0xFFFFFFFFu);
      // The text is translucent, so its contrast is measured on what is seen: white blended over
      // the row colour at the text's own alpha.
      EXPECT_GE(contrastRatio(tintOver(kWhite, *p.surfaceVariant, qAlpha(*p.textTertiary) / 255.0),
                              *p.surfaceVariant),
                4.5);
    } else {
      // The alpha is the top byte and is compared too: 0xC4 is 196 of 255, about 77 %.
      EXPECT_EQ(p.textTertiary, c.tertiary);
    }
    const GroupedListLook look = groupedListLook(c.style, c.dark);
    EXPECT_EQ(look.dividerColor, c.border);
    EXPECT_EQ(look.chevronColor, *p.textTertiary);
    EXPECT_EQ(look.chevronSize, c.chevron);
  }
  // Repeated calls with the same brightness build nothing.
  systemPaletteOf(true);
  neutralPaletteOf(false);
  // Counted only after both palettes have been requested once, so the result does not depend on
  // which tests ran before.
  const long built = paletteBuildCount();
  systemPaletteOf(true);
  neutralPaletteOf(false);
  EXPECT_EQ(paletteBuildCount(), built);

  const GroupedListLook stockLight = groupedListLook(GroupedListStyle::none, false);
  EXPECT_EQ(stockLight.dividerColor, 0xFFF0F2F5u);
  EXPECT_EQ(stockLight.chevronColor, 0xFFBCC3CEu);
  EXPECT_EQ(stockLight.divider, (DividerGeometry{1, 56, 16}));
}

}  // namespace
}  // namespace vusk::ui
