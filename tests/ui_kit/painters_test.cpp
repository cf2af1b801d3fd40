// The five painters drawn on images: what each draws and leaves out, and their repaint tests.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>

#include "ui_kit/painters/painters.h"

namespace vusk::ui {
namespace {

template <typename Painter>
QImage paintOn(const Painter& p, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  p.paint(painter, QSizeF(size));
  painter.end();
  return image;
}

// The strongest alpha across the shield's left edge half way down (100 x 120).
int leftEdgeAlpha(const QImage& image) {
  int best = 0;
  for (int x = 2; x <= 8; ++x) best = std::max(best, qAlpha(image.pixel(x, 51)));
  return best;
}

int opaquePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
  return n;
}

SparklinePainter sparkline(std::vector<double> values) {
  return {std::make_shared<const std::vector<double>>(std::move(values)), 0xFF2080FF};
}

TEST(Painters, PulseRingStrokeIsHeldBetweenOneTwoAndThree) {
  EXPECT_DOUBLE_EQ(pulseRingStrokeWidth(50), 1.2);  // 0.6 held up
  EXPECT_DOUBLE_EQ(pulseRingStrokeWidth(200), 2.4);
  EXPECT_DOUBLE_EQ(pulseRingStrokeWidth(400), 3.0);  // 4.8 held down
  EXPECT_DOUBLE_EQ(pulseRingStrokeWidth(0), 1.2);
}

// How many pixels of row `y` between x0 and x1 the paint touched.
int touchedAcross(const QImage& image, int y, int x0, int x1) {
  int n = 0;
  for (int x = x0; x <= x1; ++x) n += qAlpha(image.pixel(x, y)) > 0;
  return n;
}

TEST(Painters, ThePulseRingsAreStrokedAtThatWidth) {
  // The first ring at progress 0 lies on the inner radius, crossing the centre row there.
  const QImage wide = paintOn(PulseRingsPainter{0, 0xFF000000, 100, 300, 3}, {400, 400});
  const QImage narrow = paintOn(PulseRingsPainter{0, 0xFF000000, 10, 40, 3}, {50, 50});
  const int wideTouched = touchedAcross(wide, 200, 290, 310);   // 3.0 wide round x = 300
  const int narrowTouched = touchedAcross(narrow, 25, 30, 40);  // 1.2 wide round x = 35
  EXPECT_GE(wideTouched, 3);
  EXPECT_LE(wideTouched, 5);
  EXPECT_GE(narrowTouched, 1);
  EXPECT_LE(narrowTouched, 3);
  EXPECT_GT(wideTouched, narrowTouched);
}

TEST(Painters, PulseRingsGrowAndFadeAThirdOfACycleApart) {
  const auto at0 = pulseRings(0, 40, 100);
  ASSERT_EQ(at0.size(), 3u);
  EXPECT_DOUBLE_EQ(at0[0].radius, 40);
  EXPECT_DOUBLE_EQ(at0[0].alpha, 0.5);
  EXPECT_DOUBLE_EQ(at0[1].radius, 60);
  EXPECT_NEAR(at0[2].alpha, 0.5 / 3, 1e-12);
  // At 0.3 the third ring's phase is 0.967: faded out, skipped.
  const auto at03 = pulseRings(0.3, 40, 100);
  ASSERT_EQ(at03.size(), 2u);
  EXPECT_NEAR(at03[0].radius, 58, 1e-9);
  EXPECT_NEAR(at03[1].radius, 78, 1e-9);
  // A negative progress wraps onto the same cycle.
  EXPECT_NEAR(pulseRings(-0.7, 40, 100)[0].radius, 58, 1e-9);
  EXPECT_TRUE(pulseRings(0.2, 60, 60).empty());
  EXPECT_TRUE(pulseRings(0.2, 60, 20).empty());
  EXPECT_EQ(opaquePixels(paintOn(PulseRingsPainter{0.2, 0xFF00FF00, 60, 60, 3}, {200, 200})), 0);
  EXPECT_GT(opaquePixels(paintOn(PulseRingsPainter{0.2, 0xFF00FF00, 20, 90, 3}, {200, 200})), 0);
}

TEST(Painters, ASparklineOfFewerThanTwoOrNoPositiveValuesDrawsNothing) {
  const QSize size(160, 80);
  EXPECT_EQ(opaquePixels(paintOn(sparkline({}), size)), 0);
  EXPECT_EQ(opaquePixels(paintOn(sparkline({5}), size)), 0);
  EXPECT_EQ(opaquePixels(paintOn(sparkline({0, 0, 0}), size)), 0);
  EXPECT_EQ(opaquePixels(paintOn(sparkline({-1, -4}), size)), 0);
  EXPECT_EQ(opaquePixels(paintOn(SparklinePainter{}, size)), 0);
}

TEST(Painters, TwoSparklineValuesDrawOneSegmentAcrossTheWidth) {
  // 4 then 4: a flat line along the top edge, the area below it tinted.
  const QImage img = paintOn(sparkline({4, 4}), {160, 80});
  EXPECT_GT(qAlpha(img.pixel(2, 0)), 128);
  EXPECT_GT(qAlpha(img.pixel(157, 0)), 128);
  const int tint = qAlpha(img.pixel(80, 40));
  EXPECT_NEAR(tint, 0.12 * 255, 3);
  // 0 then 4: rising from the bottom left to the top right.
  const QImage rising = paintOn(sparkline({0, 4}), {160, 80});
  EXPECT_GT(qAlpha(rising.pixel(80, 40)), 128);
  EXPECT_EQ(qAlpha(rising.pixel(20, 10)), 0);   // above the line: nothing
  EXPECT_GT(qAlpha(rising.pixel(140, 60)), 0);  // below it: the tint
}

TEST(Painters, AShieldWithNothingButItsBorderDrawsOnlyTheBorder) {
  ShieldPainter p;
  p.borderColor = 0xFFFF0000;
  p.borderWidth = 2;
  const QImage img = paintOn(p, {100, 120});
  EXPECT_EQ(qAlpha(img.pixel(50, 60)), 0);  // inside: not filled
  EXPECT_GT(leftEdgeAlpha(img), 200);
  EXPECT_EQ(qAlpha(img.pixel(50, 110)), 0);
  // The fill and the gloss add to the inside.
  p.fillGradient = QGradientStops{{0, QColor(0, 0, 255)}, {1, QColor(0, 0, 80)}};
  p.highlight = true;
  const QImage filled = paintOn(p, {100, 120});
  EXPECT_EQ(qAlpha(filled.pixel(50, 60)), 255);
  // The gloss lightens the upper body only.
  EXPECT_GT(qRed(filled.pixel(50, 20)), 20);
  EXPECT_EQ(qRed(filled.pixel(50, 100)), 0);
}

TEST(Painters, TheSpinGlowsHeadSitsJustBeforeAngleZeroAndTurnsWithTheSpin) {
  ShieldPainter p;
  p.borderColor = 0x00FF0000;  // the border itself invisible; the glow is drawn opaque
  p.borderWidth = 2;
  p.spin = 0;
  const QSize size(200, 200);
  // Points on the right edge just above and below the centre, and on the left edge.
  const auto alphaOnRightEdgeAt = [](const QImage& img, double fy) {
    const double fx = 0.98 - (fy - 0.17) / 0.52 * 0.065;
    int best = 0;
    for (int dx = -3; dx <= 3; ++dx)
      best = std::max(best, qAlpha(img.pixel(int(fx * 200) + dx, int(fy * 200))));
    return best;
  };
  const QImage at0 = paintOn(p, size);
  EXPECT_GT(alphaOnRightEdgeAt(at0, 0.45), 100);
  EXPECT_LT(alphaOnRightEdgeAt(at0, 0.58), 20);
  // Half a turn on, the head has left the right edge.
  p.spin = 0.5;
  const QImage half = paintOn(p, size);
  EXPECT_LT(alphaOnRightEdgeAt(half, 0.45), 20);
  // A full turn brings it back.
  p.spin = 1;
  EXPECT_GT(alphaOnRightEdgeAt(paintOn(p, size), 0.45), 100);
}

TEST(Painters, TheOutlineAndTheTriangle) {
  const QImage outline = paintOn(ShieldOutlinePainter{0xFF000000}, {100, 120});
  EXPECT_NEAR(qAlpha(outline.pixel(50, 60)), 0.1 * 255, 2);
  EXPECT_NEAR(leftEdgeAlpha(outline), 0.7 * 255, 30);
  const QImage tri = paintOn(PointerTrianglePainter{0xFF00FF00}, {14, 14});
  EXPECT_EQ(qAlpha(tri.pixel(7, 2)), 255);
  EXPECT_EQ(qAlpha(tri.pixel(1, 12)), 0);
}

TEST(Painters, RepaintTests) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ShieldPainter shield;
  ShieldPainter shieldLit = shield;
  shieldLit.highlight = true;
  EXPECT_TRUE(shieldLit.shouldRepaint(shield));
  EXPECT_FALSE(ShieldPainter{}.shouldRepaint(shield));
  ShieldPainter spun = shield;
  spun.spin = 0.3;
  EXPECT_TRUE(spun.shouldRepaint(shield));
  ShieldPainter spunNan = shield;
  spunNan.spin = nan;
  EXPECT_TRUE(spunNan.shouldRepaint(spunNan));  // NaN never equals
  ShieldPainter shaded = shield;
  shaded.shadowColor = 0x66000000;
  EXPECT_TRUE(shaded.shouldRepaint(shield));

  const PulseRingsPainter rings{0.2, 0xFF00FF00, 20, 90, 3};
  PulseRingsPainter moreRings = rings;
  moreRings.ringCount = 5;
  EXPECT_FALSE(moreRings.shouldRepaint(rings));
  PulseRingsPainter later = rings;
  later.progress = 0.21;
  EXPECT_TRUE(later.shouldRepaint(rings));
  PulseRingsPainter nanRings = rings;
  nanRings.outerRadius = nan;
  EXPECT_TRUE(nanRings.shouldRepaint(nanRings));

  EXPECT_FALSE(ShieldOutlinePainter{1}.shouldRepaint(ShieldOutlinePainter{1}));
  EXPECT_TRUE(PointerTrianglePainter{1}.shouldRepaint(PointerTrianglePainter{2}));

  // The sparkline compares its list by identity: changed in place, it is not repainted.
  auto samples = std::make_shared<std::vector<double>>(std::vector<double>{1, 2, 3});
  const SparklinePainter before{samples, 0xFF000000};
  samples->push_back(9);
  const SparklinePainter inPlace{samples, 0xFF000000};
  EXPECT_FALSE(inPlace.shouldRepaint(before));
  const SparklinePainter copied{std::make_shared<const std::vector<double>>(*samples), 0xFF000000};
  EXPECT_TRUE(copied.shouldRepaint(inPlace));
  EXPECT_TRUE((SparklinePainter{samples, 0xFF0000FF}).shouldRepaint(inPlace));
}

}  // namespace
}  // namespace vusk::ui
