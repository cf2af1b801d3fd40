// A glass surface's numbers: its capsule radius and light, how far its shadows reach and how
// soft they are, and the stretch of a dragged child.

#include <gtest/gtest.h>

#include <cmath>

#include "ui_kit/glass/surface_geometry.h"

namespace vusk::ui {
namespace {

TEST(GlassSurfaceGeometry, ACapsuleWithALightThatGathersAsItAppears) {
  const QSizeF size(100, 40);
  EXPECT_DOUBLE_EQ(surfaceCornerRadius(size), 20);
  EXPECT_DOUBLE_EQ(surfaceCornerRadius(QSizeF(30, 90)), 15);
  const double base = 40 / std::sqrt(2.0);

  const GlassLight start = surfaceLight(size, 0, true, std::nullopt);
  EXPECT_EQ(start.position, QPointF(50, 20));
  EXPECT_DOUBLE_EQ(start.radius, base * 4);
  EXPECT_DOUBLE_EQ(start.intensity, 0);
  EXPECT_DOUBLE_EQ(start.reserved, 0);

  const GlassLight end = surfaceLight(size, 1, true, std::nullopt);
  EXPECT_DOUBLE_EQ(end.radius, base);
  EXPECT_DOUBLE_EQ(end.intensity, 0.16);

  // Not animated: the radius ignores the progress, the intensity follows it.
  const GlassLight still = surfaceLight(size, 0.5, false, std::nullopt);
  EXPECT_DOUBLE_EQ(still.radius, base);
  EXPECT_DOUBLE_EQ(still.intensity, 0.08);

  const GlassLight custom{QPointF(3, 4), 9, 0.5, 0};
  EXPECT_EQ(surfaceLight(size, 0, true, custom), custom);
}

TEST(GlassSurfaceGeometry, AnEmptySideDrawsNoGlass) {
  EXPECT_TRUE(surfaceDrawsGlass(QSizeF(1, 1)));
  EXPECT_FALSE(surfaceDrawsGlass(QSizeF(0, 40)));
  EXPECT_FALSE(surfaceDrawsGlass(QSizeF(100, 0)));
  EXPECT_FALSE(surfaceDrawsGlass(QSizeF(-5, 10)));
}

TEST(GlassSurfaceGeometry, ShadowsReachTheirFarthestAndSoftenByTheRule) {
  EXPECT_DOUBLE_EQ(shadowReach({}), 0);
  // |(3, 4)| + 2 + 2 x 10 = 27 beats 0 + 1 + 2 x 12 = 25.
  EXPECT_DOUBLE_EQ(shadowReach({{0x40000000, 3, 4, 10, 2}, {0x20000000, 0, 0, 12, 1}}), 27);
  // A shrinking shadow alone still gives its own reach.
  EXPECT_DOUBLE_EQ(shadowReach({{0x40000000, 0, 0, 1, -4}}), -2);

  const QRectF surface(10, 20, 100, 40);
  EXPECT_EQ(shadowRect(surface, {0x40000000, 3, -2, 8, 5}), QRectF(8, 13, 110, 50));

  struct Case {
    double blur;
    double sigma;
  };
  for (const Case c : {Case{20, 20 * 0.57735 + 0.5}, Case{1, 1.07735}, Case{0, 0}, Case{-3, 0}})
    EXPECT_DOUBLE_EQ(shadowSigma(c.blur), c.sigma) << c.blur;
}

}  // namespace
}  // namespace vusk::ui
