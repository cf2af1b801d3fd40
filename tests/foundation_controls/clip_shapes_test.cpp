// The pill and shield outlines, the section header styles and the drag-scroll pointer set.

#include <gtest/gtest.h>

#include "foundation/controls/clip_shapes.h"
#include "foundation/controls/control_styles.h"

namespace vusk {
namespace {

TEST(PillClip, RectangleUnderBothTextDirections) {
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
  for (const auto& c : cases) {
    EXPECT_EQ(pillClipRect(c.rect, c.direction, c.width), c.expected);
    EXPECT_EQ(pillClipPath(c.rect, c.direction, QSizeF(c.width, 50)).boundingRect(), c.expected);
  }
}

TEST(PillClip, EndsAreHalfCirclesOfHalfTheShortSide) {
  const QRectF rect(0, 0, 100, 40);
  EXPECT_DOUBLE_EQ(pillRadius(rect), 20);
  EXPECT_DOUBLE_EQ(pillRadius(QRectF(0, 0, 30, 300)), 15);
  EXPECT_DOUBLE_EQ(pillRadius(QRectF(0, 0, 5000, 4000)), 1000);
  const QPainterPath path = pillClipPath(rect, Qt::LeftToRight, QSizeF(100, 40));
  struct Probe {
    QPointF p;
    bool inside;
  };
  // (10, 5) lies inside a circle of radius 20 around (20, 20) but outside the ellipse that
  // radii clamped per axis (50 x 20) would give.
  const std::vector<Probe> probes = {{{10, 5}, true},   {{1, 20}, true},   {{50, 1}, true},
                                     {{2, 3}, false},   {{98, 37}, false}, {{90, 35}, true},
                                     {{80, 0.5}, true}, {{96, 4}, false}};
  for (const auto& pr : probes)
    EXPECT_EQ(path.contains(pr.p), pr.inside) << pr.p.x() << "," << pr.p.y();
}

TEST(ShieldClip, OutlineScalesWithTheArea) {
  const QPolygonF square = shieldPolygon(QSizeF(100, 100));
  ASSERT_EQ(square.size(), 6);
  EXPECT_EQ(square[0], QPointF(50, 0));
  EXPECT_EQ(square[3], QPointF(50, 100));
  EXPECT_EQ(square[1], QPointF(98, 17));
  EXPECT_EQ(square[5], QPointF(2, 17));
  const QPolygonF wide = shieldPolygon(QSizeF(200, 50));
  EXPECT_EQ(wide[2], QPointF(183, 34.5));
  const QPainterPath path = shieldClipPath(QSizeF(100, 100));
  EXPECT_TRUE(path.contains(QPointF(50, 50)));
  EXPECT_FALSE(path.contains(QPointF(5, 95)));
  EXPECT_FALSE(path.contains(QPointF(95, 5)));
}

TEST(SectionHeader, StylesOfTheTwoPalettes) {
  const SectionHeaderStyle ios = sectionHeaderStyle(SectionHeaderSkin::ios);
  EXPECT_EQ(ios, (SectionHeaderStyle{"iosPalette", 13, 1.25, 400, QMarginsF(16, 22, 16, 7), 2}));
  const SectionHeaderStyle plain = sectionHeaderStyle(SectionHeaderSkin::plain);
  EXPECT_EQ(plain, (SectionHeaderStyle{"plainPalette", 14, 1.4, 400, QMarginsF(0, 20, 0, 8), 2}));
}

TEST(DragScroll, EveryPointerKindIncludingTheMouse) {
  auto a = dragScrollDevices();
  EXPECT_EQ(a.size(), 6u);
  EXPECT_TRUE(a.count(PointerKind::mouse));
  EXPECT_TRUE(a.count(PointerKind::trackpad));
  a.erase(PointerKind::mouse);
  EXPECT_TRUE(dragScrollDevices().count(PointerKind::mouse));  // a new set each time
}

}  // namespace
}  // namespace vusk
