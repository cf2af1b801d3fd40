/*
 * Packs a shape's size, corner radii, look, light and capture placement into the flat float arrays
 * its fragment shader reads. The corner lookup feeds superellipseCornerParams, which glassUniforms
 * runs for every corner; glassAtlasMapping feeds glassEntryBlock; glassFloatBlock then joins both
 * blocks behind the texture size. The functions keep no state between calls. A value is known only
 * by its position, so a slot moved here has to move in the shader too.
 */
#include "ui_kit/glass/glass_shader_inputs.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace vusk::ui {

namespace {

// Rows must ascend in ratio: the lookup stops at the first upper row that reaches x and divides by
// the distance between neighbours.
struct CornerRow {
  double ratio;
  double exponent;
  double b;
};

// Fitted once to the corner outline of the system's rounded superellipse: ratio of twice the half
// size over the radius, the exponent of the superellipse part, and b, where the point factor is
// 1 - 1 / b.
constexpr CornerRow kCornerTable[11] = {
    {2.0, 2.0, 1.13276676},        {2.1, 2.18349805, 1.20311921}, {2.2, 2.33888662, 1.28698796},
    {2.3, 2.48660575, 1.36351941}, {2.4, 2.62226596, 1.44717976}, {2.5, 2.7514899, 1.53385819},
    {3.0, 3.36298265, 1.98288283}, {3.5, 4.08649929, 2.23811846}, {4.0, 4.85481134, 2.47563463},
    {4.5, 5.62945551, 2.72948597}, {5.0, 6.43023796, 2.98020421}};

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

CornerTableValue cornerSuperellipseLookup(double x) {
  if (x - 5.0 > 0) {
    // Both lines start from the last row's values, so nothing jumps at 5.
    return {6.43023796 + 1.559599389 * (x - 5.0),
            1.0 - 1.0 / (2.98020421 + 0.522807185 * (x - 5.0))};
  }
  int j = 9;
  for (int i = 0; i < 10; ++i) {
    if (!(x > kCornerTable[i + 1].ratio)) {
      j = i;
      break;
    }
  }
  const CornerRow& lo = kCornerTable[j];
  const CornerRow& hi = kCornerTable[j + 1];
  double t = (x - lo.ratio) / (hi.ratio - lo.ratio);
  if (t < 0) t = 0;
  return {lerp(lo.exponent, hi.exponent, t), 1.0 - 1.0 / lerp(lo.b, hi.b, t)};
}

// The point lies on x^n + y^n = s^n at x = k * s. The curve's normal there crosses the diagonal at
// (q, q), and the arc's radius is the distance from there to (d, d), the middle of a plain
// circular corner. With s = r the ratio and n are both 2: q is 0, d is 0.7071 r, arcRadius is r
// and the centre is the origin, a true quarter circle.
SuperellipseCorner superellipseCornerParams(double s, double r) {
  if (!(r > 0.001)) return {};
  const CornerTableValue table = cornerSuperellipseLookup(2.0 * s / r);
  const double n = table.exponent;
  const double k = table.pointFactor;
  const QPointF a(k * s, s * std::pow(1.0 - std::pow(k, n), 1.0 / n));
  const double o = std::pow(a.x() / a.y(), n - 1.0);
  const double q = (a.x() - a.y() * o) / (1.0 - o);
  const double d = s - r * 0.2928932188134524;  // 1 - 1 / sqrt 2
  const QPointF b(d, d);
  const double arcRadius = (d - q) * 1.4142135623730951;
  const double t = b.x() - a.x();
  const double u = b.y() - a.y();
  const double v = t * t + u * u;
  // The squared distance from the chord's middle to the centre. Were it negative, the root would
  // be NaN, so the middle itself then serves as the centre.
  const double under = arcRadius * arcRadius - v / 4.0;
  const double h = under > 0 ? std::sqrt(under) : 0.0;
  QPointF centre = (a + b) / 2.0;
  // Where the point already lies on the diagonal the arc has no length: its centre is that point.
  if (v > 0) centre += QPointF(u, -t) / std::sqrt(v) * h;
  return {n, a, arcRadius, centre};
}

GlassUniformBlock glassUniforms(const QRectF& shape, const GlassCornerRadii& radii,
                                const GlassSettings& s, const GlassLight& light) {
  // Zeroed because slots 100 to 102 and 104 to 208 are not written below.
  GlassUniformBlock u{};
  // Takes slot numbers of the whole block, so 25 is element 0; the index is not range-checked.
  const auto at = [&u](int slot) -> float& { return u[static_cast<std::size_t>(slot - 25)]; };
  const double w = shape.width();
  const double h = shape.height();
  at(25) = float(w);
  at(26) = float(h);
  at(27) = float(s.edgeWidth);
  at(28) = float(s.blur);
  for (int c = 0; c < 4; ++c) {
    const double r = radii[static_cast<std::size_t>(c)];
    at(29 + c) = float(r);
    // Each axis needs its own set: 200 by 50 with radius 25 gives the ratios 8 and 2.
    const SuperellipseCorner p = superellipseCornerParams(w / 2.0, r);
    const SuperellipseCorner q = superellipseCornerParams(h / 2.0, r);
    const float corner[12] = {float(p.exponent),   float(p.point.x()),  float(p.point.y()),
                              float(p.arcRadius),  float(q.exponent),   float(q.point.x()),
                              float(q.point.y()),  float(q.arcRadius),  float(p.centre.x()),
                              float(p.centre.y()), float(q.centre.x()), float(q.centre.y())};
    for (int i = 0; i < 12; ++i) at(33 + 12 * c + i) = corner[i];
  }
  at(81) = float(s.thickness);
  at(82) = float(s.saturation);
  at(83) = float(s.brightness);
  at(84) = float(qRed(s.tint) / 255.0);
  at(85) = float(qGreen(s.tint) / 255.0);
  at(86) = float(qBlue(s.tint) / 255.0);
  at(87) = float(qAlpha(s.tint) / 255.0);
  at(88) = float(s.rimOpacity);
  at(89) = float(s.rimWidth);
  at(90) = float(s.sheen);
  at(91) = float(light.position.x());
  at(92) = float(light.position.y());
  at(93) = float(light.intensity);
  at(94) = float(s.lightBias);
  at(95) = float(light.radius);
  at(96) = float(light.reserved);
  at(97) = float(s.edgeShade);
  at(98) = float(s.displacement);
  at(99) = float(s.extraSpread);
  at(103) = float(s.edgeShade);
  return u;
}

GlassAtlasMapping glassAtlasMapping(const GlassTransform& m, const QRectF& r, const QRectF& c,
                                    double f, const QRectF& slot) {
  // A shape point p lies at texel (p - offset) / scale. With scaleX 1, left 0, dx 30, capture left
  // 10, f 2 and slot left 0, the offset is -20 and the scale 0.5, so p = 0 lies at texel 40.
  // Neither the transform's scales nor f may be 0.
  return {float(-((m.scaleX * r.left() + m.dx - c.left()) * f + slot.left()) / (m.scaleX * f)),
          float(-((m.scaleY * r.top() + m.dy - c.top()) * f + slot.top()) / (m.scaleY * f)),
          float(1.0 / (m.scaleX * f)),
          float(1.0 / (m.scaleY * f)),
          float(slot.left() + 0.5),
          float(slot.top() + 0.5),
          float(slot.right() - 0.5),
          float(slot.bottom() - 0.5)};
}

GlassEntryBlock glassEntryBlock(const GlassTransform& m, const QRectF& shape,
                                const GlassPassPlacement& main, const GlassPassPlacement* frost,
                                double frostMix, double dpr) {
  GlassEntryBlock e{};
  const GlassAtlasMapping mainMap =
      glassAtlasMapping(m, shape, main.captureRect, main.pixelScale, main.slot);
  std::copy(mainMap.begin(), mainMap.end(), e.begin());
  // The larger axis scale counts, and abs keeps a mirrored shape positive: dpr 2 with scales 1 and
  // -1.5 gives 1/3.
  e[8] = float(1.0 / (dpr * std::max(std::abs(m.scaleX), std::abs(m.scaleY))));
  e[9] = float(main.sigma);
  const GlassAtlasMapping frostMap =
      frost ? glassAtlasMapping(m, shape, frost->captureRect, frost->pixelScale, frost->slot)
            : kNoFrostMapping;
  std::copy(frostMap.begin(), frostMap.end(), e.begin() + 10);
  // Without a frost pass the weight is 0 whatever frostMix says.
  e[18] = frost ? float(frostMix) : 0.0f;
  return e;
}

GlassFloatBlock glassFloatBlock(QSizeF textureSize, const QRectF& shape,
                                const GlassEntryBlock& entry, const GlassUniformBlock& uniforms) {
  GlassFloatBlock b{};
  b[0] = float(textureSize.width());
  b[1] = float(textureSize.height());
  b[2] = float(-shape.left());
  b[3] = float(-shape.top());
  b[4] = 1.0f;
  b[5] = 1.0f;
  // The entry block lands at 6 and the uniforms at 25; 6 + 19 + 184 fills the 209 floats exactly.
  std::copy(entry.begin(), entry.end(), b.begin() + kGlassFrameFloats);
  std::copy(uniforms.begin(), uniforms.end(), b.begin() + kGlassFrameFloats + kGlassEntryFloats);
  return b;
}

}  // namespace vusk::ui
