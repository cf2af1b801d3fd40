// The glass inputs as plain values: the corner table and the superellipse corners, the 209-float
// block with its capture mapping, capture sizing, depth levels and the stamp.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui_kit/glass/glass_capture.h"
#include "ui_kit/glass/glass_shader_inputs.h"
#include "ui_kit/shadow/gaussian_blur.h"
#include "ui_kit/theme/glass.h"

namespace vusk::ui {
namespace {

// Checks the numbers that glass drawing is fed with, against values worked out by hand or by a
// second formula. Corner lookups feed the corner parameters, which fill part of the uniform block;
// that block and an entry block are then joined behind six frame floats into one flat array. The
// capture tests cover the step before, turning shape bounds, blur and pixel ratio into a capture
// rectangle and scale, and the level tests order overlapping glass. The helpers build plain
// inputs, and the tests share no state except the frame stamp, which lives outside them.
TEST(GlassCornerTable, RowsInterpolationAndExtrapolation) {
  struct Case {
    double ratio;
    double exponent;
    double b;
  };
  const Case cases[] = {
      {2.0, 2.0, 1.13276676},
      {2.05, (2.0 + 2.18349805) / 2, (1.13276676 + 1.20311921) / 2},
      {1.5, 2.0, 1.13276676},  // below the first row: the first row
      {0.0, 2.0, 1.13276676},
      {2.5, 2.7514899, 1.53385819},
      {2.75, (2.7514899 + 3.36298265) / 2, (1.53385819 + 1.98288283) / 2},
      {5.0, 6.43023796, 2.98020421},
      {6.0, 7.989837349, 3.503011395},  // beyond the last row: extrapolated
  };
  for (const Case& c : cases) {
    const CornerTableValue v = cornerSuperellipseLookup(c.ratio);
    EXPECT_NEAR(v.exponent, c.exponent, 1e-9) << c.ratio;
    EXPECT_NEAR(v.pointFactor, 1.0 - 1.0 / c.b, 1e-9) << c.ratio;
  }
}

TEST(GlassCornerParams, NoRadiusIsAllZero) {
  // The cut-off includes 0.001 itself, and a negative radius counts as none. Without it the ratio
  // 2s / r would divide by zero or turn negative.
  for (double r : {0.0, 0.001, -4.0})
    EXPECT_EQ(superellipseCornerParams(20, r), SuperellipseCorner{});
  const GlassUniformBlock u = glassUniforms(QRectF(0, 0, 100, 40), {0.001, 0.001, 0.001, 0.001},
                                            GlassSettings::themeDefault(), GlassLight{});
  // Slots are numbered as in the full float block, where the uniforms start at 25, so slot 33 is
  // u[8] and slot 80 is u[55]. The range covers four corners of 12 floats.
  for (int slot = 33; slot <= 80; ++slot) EXPECT_EQ(u[std::size_t(slot - 25)], 0.0f) << slot;
}

TEST(GlassCornerParams, TheArcMeetsTheSuperellipseAndTheDiagonal) {
  // Half sizes and radii from a capsule (ratio 2) to a gentle corner (ratio beyond the table).
  const std::pair<double, double> cases[] = {{20, 20}, {20, 12}, {50, 16}, {100, 12}, {16, 4}};
  for (auto [s, r] : cases) {
    const SuperellipseCorner p = superellipseCornerParams(s, r);
    // The ratio is the full side over the radius: s = 20 with r = 12 looks up 40 / 12 = 3.33, and
    // s = r gives 2, the first row.
    const CornerTableValue table = cornerSuperellipseLookup(2 * s / r);
    EXPECT_DOUBLE_EQ(p.exponent, table.exponent);
    // The point lies on the superellipse of half size s.
    EXPECT_NEAR(std::pow(p.point.x() / s, p.exponent) + std::pow(p.point.y() / s, p.exponent), 1.0,
                1e-9);
    EXPECT_NEAR(p.point.x(), table.pointFactor * s, 1e-12);
    // The arc through it meets the corner's diagonal at d = s - r (1 - 1/sqrt 2).
    const double d = s - r * (1 - 1 / std::sqrt(2.0));
    const double toPoint = std::hypot(p.point.x() - p.centre.x(), p.point.y() - p.centre.y());
    const double toDiagonal = std::hypot(d - p.centre.x(), d - p.centre.y());
    EXPECT_NEAR(toPoint, p.arcRadius, 1e-6) << s << "/" << r;
    EXPECT_NEAR(toDiagonal, p.arcRadius, 1e-6) << s << "/" << r;
  }
  // A capsule along its short side is a circle there.
  EXPECT_DOUBLE_EQ(superellipseCornerParams(16, 16).exponent, 2.0);
}

// Places the pass alone in its texture: the slot starts at the origin and its size is rounded up
// to whole pixels, so a 160 x 100 capture at 0.5 gets an 80 x 50 slot. The fixed 2.5 reappears in
// slot 15 of the float block.
GlassPassPlacement passAt(QRectF capture, double scale) {
  return {capture, scale, 2.5,
          QRectF(0, 0, std::ceil(capture.width() * scale), std::ceil(capture.height() * scale))};
}

TEST(GlassBlock, LayoutWithoutFrost) {
  GlassSettings s = GlassSettings::themeDefault();
  s.tint = qRgba(51, 102, 204, 128);
  s.edgeShade = 0.7;
  s.displacement = 3;
  s.extraSpread = 1.5;
  s.sheen = 0.25;
  GlassLight light{QPointF(50, 20), 28.28, 0.16, 0};
  const QRectF shape(0, 0, 100, 40);
  const GlassTransform m{1, 1, 30, 50};
  const GlassEntryBlock entry =
      glassEntryBlock(m, shape, passAt(QRectF(0, 10, 160, 100), 0.5), nullptr, 0.72, 2.0);
  // The block is joined in order: six frame floats, the entry block from slot 6, the uniforms from
  // slot 25. An index into the entry block is therefore 6 lower than the slot checked here.
  const GlassFloatBlock b = glassFloatBlock(QSizeF(80, 50), shape, entry,
                                            glassUniforms(shape, {20, 20, 20, 20}, s, light));
  ASSERT_EQ(b.size(), 209u);
  const float frame[6] = {80, 50, 0, 0, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], frame[i]) << i;
  // The empty mapping holds 1, not 0, in its third and fourth places because a mapping divides by
  // them.
  const float noFrost[8] = {0, 0, 1, 1, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b[16 + i], noFrost[i]) << 16 + i;
  EXPECT_EQ(b[24], 0.0f);  // no frost weight without a frost pass
  EXPECT_FLOAT_EQ(b[14], 0.5f);
  EXPECT_FLOAT_EQ(b[15], 2.5f);
  EXPECT_EQ(b[25], 100.0f);
  EXPECT_EQ(b[26], 40.0f);
  EXPECT_FLOAT_EQ(b[27], 20.0f);
  EXPECT_FLOAT_EQ(b[28], 0.0f);
  for (int i = 29; i <= 32; ++i) EXPECT_EQ(b[i], 20.0f);
  // Corner blocks: along the width (half 50, ratio 5) then along the height (a capsule, ratio 2).
  const SuperellipseCorner p = superellipseCornerParams(50, 20);
  const SuperellipseCorner q = superellipseCornerParams(20, 20);
  // The corners start at slots 33, 45, 57 and 69. All four radii are 20, so each must hold the
  // same 12 floats.
  for (int c = 0; c < 4; ++c) {
    const int at = 33 + 12 * c;
    // The order is exponent, point and arc radius for the width, the same four for the height, and
    // only then the two arc centres. Both sides narrow the same doubles to float, so exact
    // equality holds.
    const float want[12] = {float(p.exponent),   float(p.point.x()),  float(p.point.y()),
                            float(p.arcRadius),  float(q.exponent),   float(q.point.x()),
                            float(q.point.y()),  float(q.arcRadius),  float(p.centre.x()),
                            float(p.centre.y()), float(q.centre.x()), float(q.centre.y())};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(b[at + i], want[i]) << at + i;
  }
  EXPECT_FLOAT_EQ(b[33], 6.43023796f);
  EXPECT_FLOAT_EQ(b[37], 2.0f);
  EXPECT_FLOAT_EQ(b[81], 60.0f);
  EXPECT_FLOAT_EQ(b[84], 51 / 255.0f);
  EXPECT_FLOAT_EQ(b[85], 102 / 255.0f);
  EXPECT_FLOAT_EQ(b[86], 204 / 255.0f);
  EXPECT_FLOAT_EQ(b[87], 128 / 255.0f);
  EXPECT_FLOAT_EQ(b[88], 0.35f);
  EXPECT_FLOAT_EQ(b[89], 1.3f);
  EXPECT_FLOAT_EQ(b[90], 0.25f);
  EXPECT_FLOAT_EQ(b[91], 50.0f);
  EXPECT_FLOAT_EQ(b[92], 20.0f);
  EXPECT_FLOAT_EQ(b[93], 0.16f);
  EXPECT_FLOAT_EQ(b[94], -0.1f);
  EXPECT_FLOAT_EQ(b[95], 28.28f);
  EXPECT_EQ(b[96], 0.0f);
  EXPECT_FLOAT_EQ(b[97], 0.7f);
  EXPECT_FLOAT_EQ(b[98], 3.0f);
  EXPECT_FLOAT_EQ(b[99], 1.5f);
  EXPECT_FLOAT_EQ(b[103], 0.7f);
  for (int i : {100, 101, 102, 104}) EXPECT_EQ(b[i], 0.0f) << i;
  // With no frost pass, the rest of the block up to its last float must be zero rather than left
  // unset.
  for (int i = 105; i < 209; ++i) EXPECT_EQ(b[i], 0.0f) << i;
}

TEST(GlassBlock, FrostPassFillsItsMappingAndWeight) {
  const QRectF shape(0, 0, 60, 30);
  const GlassTransform m{1, 1, 10, 10};
  const GlassPassPlacement main = passAt(QRectF(0, 0, 100, 80), 1);
  const GlassPassPlacement frost = passAt(QRectF(0, 0, 120, 90), 0.25);
  const GlassEntryBlock e = glassEntryBlock(m, shape, main, &frost, 0.72, 1);
  const GlassAtlasMapping want =
      glassAtlasMapping(m, shape, frost.captureRect, frost.pixelScale, frost.slot);
  // The frost mapping sits at 10 to 17 in the entry block, which is 16 to 23 in the full block,
  // with its weight right behind at 18. The weight is the 0.72 passed in, which is dropped to 0
  // when the frost pointer is null.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(e[std::size_t(10 + i)], want[std::size_t(i)]) << i;
  EXPECT_FLOAT_EQ(e[18], 0.72f);
}

TEST(GlassBlock, MappingTakesAShapePointToItsCapturePixel) {
  // A shape at (12, 7) in its layer, scaled by 1.5 x 2 and moved by (40, 30) into the host, its
  // capture from (20, 10) at 0.5 texture pixels per logical pixel, in a slot at (3, 5).
  const GlassTransform m{1.5, 2.0, 40, 30};
  const QRectF r(12, 7, 50, 20);
  const QRectF c(20, 10, 200, 120);
  const double f = 0.5;
  const QRectF slot(3, 5, 100, 60);
  const GlassAtlasMapping map = glassAtlasMapping(m, r, c, f, slot);
  // The mapping takes points measured from the shape's own top left, hence the subtraction of r.
  // For (12, 7) the expected x is (1.5 x 12 + 40 - 20) x 0.5 + 3 = 22 and the expected y is (2 x 7
  // + 30 - 10) x 0.5 + 5 = 22.
  for (QPointF p : {QPointF(12, 7), QPointF(30, 15), QPointF(62, 27)}) {
    const double wantX = (m.scaleX * p.x() + m.dx - c.left()) * f + slot.left();
    const double wantY = (m.scaleY * p.y() + m.dy - c.top()) * f + slot.top();
    EXPECT_NEAR(((p.x() - r.left()) - map[0]) / map[2], wantX, 1e-4);
    EXPECT_NEAR(((p.y() - r.top()) - map[1]) / map[3], wantY, 1e-4);
  }
  // The last four floats are the slot, 3 to 103 by 5 to 65, pulled in by half a pixel on each
  // side. These are the centres of its outermost pixels, so a linearly filtered read held within
  // them does not blend in a neighbouring slot.
  const float bounds[4] = {3.5f, 5.5f, 102.5f, 64.5f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(map[std::size_t(4 + i)], bounds[i]);
}

// Fields not set here keep their defaults. The 900 x 680 host matters to the tests below, since
// captures are cut to it and shapes outside it are refused.
GlassCaptureInput input(QRectF bounds, double blur, double dpr = 1) {
  GlassCaptureInput in;
  in.shapeBounds = bounds;
  in.hostBounds = QRectF(0, 0, 900, 680);
  in.devicePixelRatio = dpr;
  in.blur = blur;
  return in;
}

TEST(GlassCaptureSize, Blur20AtRatio2) {
  const auto c = glassCaptureSize(input(QRectF(100, 100, 200, 60), 20, 2));
  ASSERT_TRUE(c);
  // Half the blur in device pixels would be 20 x 2 / 2 = 20, so this case shows the factor held at
  // 8. The scale is then 2 / 8 = 0.25 and sigma 20 x 0.25 = 5.
  EXPECT_EQ(c->downsampling, 8);
  EXPECT_DOUBLE_EQ(c->pixelScale, 0.25);
  EXPECT_DOUBLE_EQ(c->sigma, 5);
  // Variances of successive Gaussian blurs add up, so a sigma of 0.5 is taken off as 25 - 0.25
  // before the root.
  EXPECT_DOUBLE_EQ(c->extraSigma, std::sqrt(24.75));
  // Sampling grows by 2.5 x 20, the capture by 3 x 20 + 2 (cut to the host), snapped to 4 px.
  EXPECT_EQ(c->samplingRegion, QRectF(50, 50, 300, 160));
  // One capture pixel covers 4 logical ones, so edges move outwards to multiples of 4: 100 - 62 =
  // 38 becomes 36, and 300 + 62 = 362 becomes 364. That makes 328 x 0.25 = 82 whole pixels.
  EXPECT_EQ(c->captureRect, QRectF(QPointF(36, 36), QPointF(364, 224)));
  EXPECT_EQ(c->pixelSize, QSize(82, 47));
}

TEST(GlassCaptureSize, MarginsFollowThicknessDisplacementAndSpread) {
  GlassCaptureInput in = input(QRectF(300, 300, 100, 40), 4);
  // A negative thickness counts by its size, so the reach is 6 + 2 = 8. The spread of 5 is blur
  // plus extra spread.
  in.thickness = -6;
  in.displacement = 2;
  in.extraSpread = 1;
  in.scale = 2;
  const auto c = glassCaptureSize(in);
  ASSERT_TRUE(c);
  // spread 5, reach 8: sampling grows by (12.5 + 8) x 2, the capture by (15 + 8 + 2) x 2.
  EXPECT_EQ(c->samplingRegion, QRectF(QPointF(259, 259), QPointF(441, 381)));
  EXPECT_EQ(c->downsampling, 4);  // floor(4 x 2 x 1 / 2)
  EXPECT_DOUBLE_EQ(c->pixelScale, 0.25);
  // The extra spread widens the margins only; sigma comes from the blur alone, 4 x 2 x 0.25 = 2.
  EXPECT_DOUBLE_EQ(c->sigma, 2);
  EXPECT_DOUBLE_EQ(c->extraSigma, std::sqrt(4 - 0.25));
  EXPECT_EQ(c->captureRect, QRectF(QPointF(248, 248), QPointF(452, 392)));
}

TEST(GlassCaptureSize, SmallBlurKeepsFullResolution) {
  const auto c = glassCaptureSize(input(QRectF(10.3, 20.7, 50, 30), 0.5));
  ASSERT_TRUE(c);
  // Half of 0.5 rounds down to 0, so the factor has to be raised to 1.
  EXPECT_EQ(c->downsampling, 1);
  EXPECT_DOUBLE_EQ(c->sigma, 0.5);
  EXPECT_DOUBLE_EQ(c->extraSigma, 0.5);  // no floor value below k 2
  const auto sharp = glassCaptureSize(input(QRectF(10, 20, 50, 30), 0));
  ASSERT_TRUE(sharp);
  EXPECT_EQ(sharp->sigma, 0);
  EXPECT_EQ(sharp->extraSigma, 0);
}

TEST(GlassCaptureSize, NoCaptureExceeds2048Pixels) {
  GlassCaptureInput in = input(QRectF(-10, 5, 5000, 100), 0, 2);
  in.hostBounds = QRectF(-20, 0, 6000, 800);
  // Fractional left edges shift the capture against the pixel grid, where snapping can add a
  // pixel; the limit must hold after snapping. With no blur, the size alone forces the factor up.
  for (double left : {-10.0, -9.7, -9.3, 0.45}) {
    in.shapeBounds.moveLeft(left);
    const auto c = glassCaptureSize(in);
    ASSERT_TRUE(c);
    EXPECT_LE(std::max(c->pixelSize.width(), c->pixelSize.height()), kGlassMaxCapturePixels);
    EXPECT_GE(c->downsampling, 5);  // 5004 x 2 / 2048, rounded up
  }
  // A capture exactly 2048 wide but off the pixel grid would snap to 2049: one step coarser.
  GlassCaptureInput edge = input(QRectF(2.5, 10, 2044, 100), 0, 1);
  edge.hostBounds = QRectF(0, 0, 4000, 800);
  const auto c = glassCaptureSize(edge);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->downsampling, 2);
  EXPECT_EQ(c->pixelSize.width(), 1025);
}

TEST(GlassCaptureSize, RefusesWhatCannotBeCaptured) {
  GlassCaptureInput zeroScale = input(QRectF(10, 10, 50, 50), 5);
  zeroScale.scale = 0;
  EXPECT_FALSE(glassCaptureSize(zeroScale));
  EXPECT_FALSE(glassCaptureSize(input(QRectF(10, 10, 0, 50), 5)));
  EXPECT_FALSE(glassCaptureSize(input(QRectF(10, 10, 50, -1), 5)));
  // Outside the host, or only touching its edge: not batched.
  EXPECT_FALSE(glassCaptureSize(input(QRectF(900, 10, 50, 50), 5)));
  EXPECT_FALSE(glassCaptureSize(input(QRectF(-50, 10, 50, 50), 5)));
  EXPECT_FALSE(glassCaptureSize(input(QRectF(1000, 1000, 50, 50), 5)));
  EXPECT_TRUE(glassCaptureSize(input(QRectF(-49, 10, 50, 50), 5)));
}

TEST(GlassCaptureInput, FrostPassReadsTheFrostBlur) {
  GlassSettings s = GlassSettings::themeDefault();
  s.blur = 3;
  const QRectF bounds(0, 0, 10, 10);
  EXPECT_EQ(glassCaptureInput(bounds, 1, bounds, 1, s, false).blur, 3);
  EXPECT_EQ(glassCaptureInput(bounds, 1, bounds, 1, s, true).blur, 15.6);
}

TEST(GlassOverlap, StrictAndUnorderedCountsAsOverlap) {
  EXPECT_TRUE(glassRectsOverlap(QRectF(0, 0, 10, 10), QRectF(5, 5, 10, 10)));
  EXPECT_FALSE(glassRectsOverlap(QRectF(0, 0, 10, 10), QRectF(10, 0, 10, 10)));
  EXPECT_FALSE(glassRectsOverlap(QRectF(0, 0, 10, 10), QRectF(0, 10, 10, 10)));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each comparison with NaN is false, so the check has to ask whether the rectangles are apart
  // and negate the answer. An unusable position then counts as overlapping, even next to a
  // rectangle at 500.
  EXPECT_TRUE(glassRectsOverlap(QRectF(nan, 0, 10, 10), QRectF(500, 5, 1, 1)));
}

// The margin stands in for the sampling growth that a capture would bring: the entry carries both
// the bare shape and the region grown around it.
GlassLevelEntry levelEntry(QRectF bounds, double margin, int group = 0,
                           std::vector<int> ancestors = {}) {
  return {bounds, bounds.adjusted(-margin, -margin, margin, margin), group, std::move(ancestors)};
}

TEST(GlassDepthLevels, ApartShareLevelZeroAThirdOverBothGoesUp) {
  const std::vector<GlassLevelEntry> entries = {
      levelEntry(QRectF(0, 0, 100, 50), 10), levelEntry(QRectF(300, 0, 100, 50), 10),
      levelEntry(QRectF(50, 20, 300, 40), 10),  // over both
      levelEntry(QRectF(600, 400, 50, 50), 10)};
  // An entry's level is one above the highest earlier glass that it samples, or 0 if there is
  // none.
  EXPECT_EQ(glassDepthLevels(entries), (std::vector<int>{0, 0, 1, 0}));
  // Glass over the level-1 glass goes one higher; the sampling region, not the shape, decides.
  std::vector<GlassLevelEntry> stacked = entries;
  stacked.push_back(levelEntry(QRectF(120, 65, 30, 30), 6));
  EXPECT_EQ(glassDepthLevels(stacked).back(), 2);
  std::vector<GlassLevelEntry> clear = entries;
  // With margin 6 the region starts at y = 59 and reaches the third shape, which ends at 60; with
  // margin 4 it starts at 61 and misses. It would still meet that entry's own sampling region,
  // which goes down to 70, so the earlier glass counts by its bare shape.
  clear.push_back(levelEntry(QRectF(120, 65, 30, 30), 4));
  EXPECT_EQ(glassDepthLevels(clear).back(), 0);
}

TEST(GlassDepthLevels, IsolationScopes) {
  // An entry inside isolation group 7 sees only earlier glass inside that group.
  const std::vector<GlassLevelEntry> entries = {
      levelEntry(QRectF(0, 0, 100, 100), 0, 0, {1}),
      levelEntry(QRectF(0, 0, 100, 100), 0, 0, {1, 7}),
      levelEntry(QRectF(10, 10, 50, 50), 0, 7, {1, 7}),
  };
  // The third entry skips the first, whose ancestors lack 7, but sees the second, which lists 7.
  // It gets 2 because the second, in group 0, already stands at 1 above the first.
  EXPECT_EQ(glassDepthLevels(entries), (std::vector<int>{0, 1, 2}));
  const std::vector<GlassLevelEntry> outside = {levelEntry(QRectF(0, 0, 100, 100), 0, 0, {1}),
                                                levelEntry(QRectF(10, 10, 50, 50), 0, 7, {1, 7})};
  EXPECT_EQ(glassDepthLevels(outside), (std::vector<int>{0, 0}));
}

TEST(GlassFrameStamp, RaisedByOneEachTime) {
  // The stamp outlives a single test, so the check is relative to its current value and does not
  // depend on test order.
  const long long before = glassFrameStamp();
  EXPECT_EQ(raiseGlassFrameStamp(), before + 1);
  EXPECT_EQ(glassFrameStamp(), before + 1);
}

TEST(GlassShadows, SigmaOfABlurRadius) {
  for (double blur : {1.0, 8.0, 20.0}) EXPECT_DOUBLE_EQ(blurSigma(blur), blur * 0.57735 + 0.5);
  // Zero is a special case: the formula alone would give 0.5 and soften a shadow that asked for no
  // blur.
  EXPECT_EQ(blurSigma(0), 0);
}

}  // namespace
}  // namespace vusk::ui
