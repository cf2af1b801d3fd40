// The pill rectangle, the shield outline and the section header styles.

#include <gtest/gtest.h>

#include "foundation/controls/clip_shapes.h"
#include "foundation/controls/control_styles.h"

namespace vusk {
namespace {

// Right-to-left mirrors the rectangle within the width: the new left edge is the width minus the
// old right edge, so 10..60 in 200 becomes 140..190. The y range stays, and a rectangle spanning
// the whole width maps onto itself.
TEST(PillRect, UnderBothTextDirections) {
  struct Case {
    QRectF rect;
    Qt::LayoutDirection direction;
    double width;
    QRectF expected;
  };
  const std::vector<Case> cases = {
      {QRectF(QPointF(10, 0), QPointF(60, 40)), Qt::LeftToRight, 200,
       QRectF(QPointF(10, 0), QPointF(60, 40))},
      {QRectF(QPointF(10, 0), QPointF(60, 40)), Qt::RightToLeft, 200,
       QRectF(QPointF(140, 0), QPointF(190, 40))},
      {QRectF(QPointF(0, 5), QPointF(200, 9)), Qt::RightToLeft, 200,
       QRectF(QPointF(0, 5), QPointF(200, 9))},
  };
  for (const auto& c : cases) EXPECT_EQ(pillClipRect(c.rect, c.direction, c.width), c.expected);
}

TEST(ShieldOutline, ScalesWithTheArea) {
  const QPolygonF square = shieldPolygon(QSizeF(100, 100));
  // Stops here on a wrong count, since the lines below index up to point 5.
  ASSERT_EQ(square.size(), 6);
  EXPECT_EQ(square[0], QPointF(50, 0));
  EXPECT_EQ(square[3], QPointF(50, 100));
  EXPECT_EQ(square[1], QPointF(98, 17));
  EXPECT_EQ(square[5], QPointF(2, 17));
  // Unequal sides show that each axis scales by itself: 183 is 0.915 of 200 and 34.5 is 0.69 of
  // 50.
  const QPolygonF wide = shieldPolygon(QSizeF(200, 50));
  EXPECT_EQ(wide[2], QPointF(183, 34.5));
  const QPainterPath path = shieldClipPath(QSizeF(100, 100));
  EXPECT_TRUE(path.contains(QPointF(50, 50)));
  // Both points lie inside the bounding box, so a plain rectangle would fail here.
  EXPECT_FALSE(path.contains(QPointF(5, 95)));
  EXPECT_FALSE(path.contains(QPointF(95, 5)));
}

// Margins read left, top, right, bottom: ios insets its sides by 16, plain by 0.
TEST(SectionHeader, StylesOfTheTwoPalettes) {
  const SectionHeaderStyle ios = sectionHeaderStyle(SectionHeaderSkin::ios);
  EXPECT_EQ(ios, (SectionHeaderStyle{"iosPalette", 13, 1.25, 400, QMarginsF(16, 22, 16, 7), 2}));
  const SectionHeaderStyle plain = sectionHeaderStyle(SectionHeaderSkin::plain);
  EXPECT_EQ(plain, (SectionHeaderStyle{"plainPalette", 14, 1.4, 400, QMarginsF(0, 20, 0, 8), 2}));
}

}  // namespace
}  // namespace vusk
