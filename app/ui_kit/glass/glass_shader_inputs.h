#pragma once

// What a glass shape hands its fragment shader: one flat block of 209 floats (a frame block, the
// block of its capture passes and the block of its own look) and the per-corner parameters of its
// rounded-superellipse outline. Pure values; nothing here draws. Where no shader runs, a shape
// draws its standalone form instead (GlassShapeItem): the captures themselves are blurred by
// shaders, so there is no blurred backdrop a colour filter could stand in with.

#include <QRectF>
#include <array>

#include "ui_kit/theme/glass.h"

namespace vusk::ui {

inline constexpr int kGlassBlockFloats = 209;
inline constexpr int kGlassFrameFloats = 6;      // slots 0-5
inline constexpr int kGlassEntryFloats = 19;     // slots 6-24
inline constexpr int kGlassUniformFloats = 184;  // slots 25-208

using GlassFloatBlock = std::array<float, kGlassBlockFloats>;
using GlassEntryBlock = std::array<float, kGlassEntryFloats>;
using GlassUniformBlock = std::array<float, kGlassUniformFloats>;
using GlassAtlasMapping = std::array<float, 8>;

// One row of the interpolated corner table: the superellipse exponent n and the point factor k.
struct CornerTableValue {
  double exponent = 0;
  double pointFactor = 0;
};

// The table lookup for a ratio of twice the half size over the radius. Ratios below the first
// row take the first row; beyond the last they extrapolate linearly.
CornerTableValue cornerSuperellipseLookup(double ratio);

// The parameters of one quarter corner: a superellipse of `exponent` through `point`, joined
// there to a circular arc of `arcRadius` around `centre` that meets the corner's diagonal.
struct SuperellipseCorner {
  double exponent = 0;
  QPointF point;
  double arcRadius = 0;
  QPointF centre;
  bool operator==(const SuperellipseCorner&) const = default;
};

// For half size `s` and radius `r`; all zero when r is not above 0.001.
SuperellipseCorner superellipseCornerParams(double s, double r);

// The four corner radii in the order the shader reads them (top-left, top-right, bottom-right,
// bottom-left).
using GlassCornerRadii = std::array<double, 4>;

// Slots 25-208: the shape's size, its look, its corners and its light.
GlassUniformBlock glassUniforms(const QRectF& shape, const GlassCornerRadii& radii,
                                const GlassSettings& settings, const GlassLight& light);

// The transform from the shape's coordinates to the host's: scale and translation only.
struct GlassTransform {
  double scaleX = 1;  // M[0]
  double scaleY = 1;  // M[5]
  double dx = 0;      // M[12]
  double dy = 0;      // M[13]
  bool operator==(const GlassTransform&) const = default;
};

// Where one capture pass lies: its pixel-snapped capture rectangle in host coordinates, its pixels
// per logical pixel, its blur in texture pixels and the rectangle of the texture it fills (here
// always the whole texture).
struct GlassPassPlacement {
  QRectF captureRect;
  double pixelScale = 1;
  double sigma = 0;
  QRectF slot;
};

// The eight mapping floats of one pass: offset and scale from shape-relative logical pixels to
// texture pixels, then the slot inset by half a pixel (the bounds a sample must keep to).
GlassAtlasMapping glassAtlasMapping(const GlassTransform& m, const QRectF& shape,
                                    const QRectF& captureRect, double pixelScale,
                                    const QRectF& slot);

// The mapping of "no frost pass".
inline constexpr GlassAtlasMapping kNoFrostMapping = {0, 0, 1, 1, 0, 0, 0, 0};

// Slots 6-24: the main pass's mapping, logical pixels per device pixel, its sigma, the frost
// pass's mapping (or the default eight) and the frost weight (0 without frost).
GlassEntryBlock glassEntryBlock(const GlassTransform& m, const QRectF& shape,
                                const GlassPassPlacement& main, const GlassPassPlacement* frost,
                                double frostMix, double devicePixelRatio);

// The whole block: texture size and shape origin, the entry block, then glassUniforms.
GlassFloatBlock glassFloatBlock(QSizeF textureSize, const QRectF& shape,
                                const GlassEntryBlock& entry, const GlassUniformBlock& uniforms);

}  // namespace vusk::ui
