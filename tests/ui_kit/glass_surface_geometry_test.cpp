// A glass surface's numbers: its capsule radius and light, and whether it draws glass at all.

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

}  // namespace
}  // namespace vusk::ui
