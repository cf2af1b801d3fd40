// The sliding pill: its rectangle over an item, the content's transforms and what each box
// draws as the pill passes.

#include <gtest/gtest.h>

#include "ui_kit/glass/pill_geometry.h"

namespace vusk::ui {
namespace {

PillState atItem(double position, int index) {
  PillState s;
  s.position = position;
  s.index = index;
  s.pillWidth = 60;
  return s;
}

const QSizeF kBox(80, 32);

TEST(GlassPill, TheIndicatorRectangle) {
  struct Case {
    const char* name;
    double lift, position, stretch;
    QRectF expected;
  };
  const Case cases[] = {
      {"resting", 0, 0, 0, QRectF(10, 0, 60, 32)},
      {"lifted", 1, 0, 0, QRectF(2, -8, 76, 48)},
      // 25 % wider, 65 % of the height.
      {"stretched", 0, 0, 0.25, QRectF(2.5, 5.6, 75, 20.8)},
      {"next slot", 0, 1, 0, QRectF(90, 0, 60, 32)},
      {"half way", 0, -0.5, 0, QRectF(-30, 0, 60, 32)},
  };
  for (const Case& c : cases) {
    const QRectF r = glassIndicatorRect(32, c.lift, 80, c.position, c.stretch, 60);
    EXPECT_NEAR(r.left(), c.expected.left(), 1e-9) << c.name;
    EXPECT_NEAR(r.top(), c.expected.top(), 1e-9) << c.name;
    EXPECT_NEAR(r.width(), c.expected.width(), 1e-9) << c.name;
    EXPECT_NEAR(r.height(), c.expected.height(), 1e-9) << c.name;
  }
}

TEST(GlassPill, ThePillOverItsItemLiftedAndMirrored) {
  PillState s = atItem(2.0, 2);
  EXPECT_EQ(pillRect(kBox, s), QRectF(QPointF(10, 0), QPointF(70, 32)));
  s.pillLift = 1;
  EXPECT_EQ(pillRect(kBox, s), QRectF(QPointF(2, -8), QPointF(78, 40)));
  EXPECT_DOUBLE_EQ(pillInsideScale(1), 1.16);

  // Right to left: a pill a quarter item to the right lies a quarter item to the left.
  PillState ltr = atItem(2.25, 2);
  PillState rtl = ltr;
  rtl.rightToLeft = true;
  EXPECT_EQ(pillRect(kBox, ltr), QRectF(QPointF(30, 0), QPointF(90, 32)));
  EXPECT_EQ(pillRect(kBox, rtl), QRectF(QPointF(-10, 0), QPointF(50, 32)));
}

TEST(GlassPill, ContentTransformsScaleAboutTheCentreAndShift) {
  PillState s = atItem(0, 0);
  EXPECT_FALSE(pillContentTransform(kBox, 1, s).has_value());

  s.pillLift = 1;
  const auto inside = pillContentTransform(kBox, pillInsideScale(1), s);
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(inside->map(QPointF(40, 16)), QPointF(40, 16));
  EXPECT_NEAR(inside->map(QPointF(0, 0)).x(), -40 * 0.16, 1e-9);

  s.contentShift = 0.1;
  const auto shifted = pillContentTransform(kBox, 1, s);
  ASSERT_TRUE(shifted.has_value());
  EXPECT_EQ(shifted->map(QPointF(0, 0)), QPointF(8, 0));
  s.rightToLeft = true;
  EXPECT_EQ(pillContentTransform(kBox, 1, s)->map(QPointF(0, 0)), QPointF(-8, 0));
}

TEST(GlassPill, APillElsewhereLeavesTheContentWholeAndUntinted) {
  // The pill is on item 0; this is item 2, far away.
  const PillState s = atItem(0, 2);
  const PillPlan both = pillPlan(kBox, s, IndicatorPlacement::both);
  EXPECT_TRUE(both.outside);
  EXPECT_TRUE(both.outsideClips.empty());
  EXPECT_FALSE(both.inside);
  const PillPlan inside = pillPlan(kBox, s, IndicatorPlacement::inside);
  EXPECT_FALSE(inside.outside);
  EXPECT_FALSE(inside.inside);

  // A pill whose end reaches less than 4 px into the box still counts as elsewhere.
  const PillState near = atItem(0.8375, 0);  // the pill's left edge at 77
  EXPECT_EQ(pillRect(kBox, near).left(), 77);
  EXPECT_FALSE(pillPlan(kBox, near, IndicatorPlacement::both).inside);
  EXPECT_TRUE(pillPlan(kBox, atItem(0.8, 0), IndicatorPlacement::both).inside);
}

TEST(GlassPill, APillOnTheItemSplitsItsContent) {
  PillState s = atItem(2, 2);
  const PillPlan plan = pillPlan(kBox, s, IndicatorPlacement::both);
  EXPECT_TRUE(plan.inside);
  EXPECT_EQ(plan.pill, QRectF(10, 0, 60, 32));
  ASSERT_TRUE(plan.outside);
  // Around the pill, over the box grown by 2: left, right, and the thin bands above and below.
  ASSERT_EQ(plan.outsideClips.size(), 4u);
  EXPECT_EQ(plan.outsideClips[0], QRectF(QPointF(-2, -2), QPointF(10, 34)));
  EXPECT_EQ(plan.outsideClips[1], QRectF(QPointF(70, -2), QPointF(82, 34)));
  EXPECT_EQ(plan.outsideClips[2], QRectF(QPointF(10, -2), QPointF(70, 0)));
  EXPECT_EQ(plan.outsideClips[3], QRectF(QPointF(10, 32), QPointF(70, 34)));

  // Lifted: the taller pill leaves only the sides, and the inside content grows by 16 %.
  s.pillLift = 1;
  const PillPlan lifted = pillPlan(kBox, s, IndicatorPlacement::both);
  ASSERT_EQ(lifted.outsideClips.size(), 2u);
  EXPECT_EQ(lifted.outsideClips[0], QRectF(QPointF(-2, -2), QPointF(2, 34)));
  EXPECT_DOUBLE_EQ(lifted.insideTransform.m11(), 1.16);
  EXPECT_TRUE(lifted.outsideTransform.isIdentity());

  // A pill wider and taller than the area leaves nothing of the outside content.
  s.pillWidth = 200;
  EXPECT_FALSE(pillPlan(kBox, s, IndicatorPlacement::both).outside);
  EXPECT_TRUE(pillPlan(kBox, s, IndicatorPlacement::both).inside);

  EXPECT_FALSE(pillPlan(kBox, atItem(2, 2), IndicatorPlacement::outside).inside);
  EXPECT_FALSE(pillPlan(kBox, atItem(2, 2), IndicatorPlacement::inside).outside);
}

TEST(GlassPill, HalfWayBetweenTwoItemsEachShowsHalf) {
  // Position 0.5: the pill is centred on the edge between item 0 and item 1.
  const PillPlan first = pillPlan(kBox, atItem(0.5, 0), IndicatorPlacement::both);
  const PillPlan second = pillPlan(kBox, atItem(0.5, 1), IndicatorPlacement::both);
  EXPECT_EQ(first.pill, QRectF(50, 0, 60, 32));
  EXPECT_EQ(second.pill, QRectF(-30, 0, 60, 32));
  EXPECT_TRUE(first.inside && second.inside);
  ASSERT_FALSE(first.outsideClips.empty());
  EXPECT_EQ(first.outsideClips.front().right(), 50);
  EXPECT_EQ(second.outsideClips.front().left(), 30);
}

}  // namespace
}  // namespace vusk::ui
