#pragma once

// How a glass host captures what lies behind each shape: the size and resolution of a shape's
// capture (tied to its blur, so a soft glass captures at a fraction of the screen's pixels and
// no capture exceeds 2048 pixels), the depth levels that let glass seen through glass show the
// earlier glass, and the process-wide stamp of host preparations. Pure values.

#include <QRectF>
#include <QSize>
#include <optional>
#include <vector>

#include "ui_kit/glass/glass_shader_inputs.h"
#include "ui_kit/theme/glass.h"

namespace vusk::ui {

inline constexpr int kGlassMaxCapturePixels = 2048;
inline constexpr int kGlassMaxDownsampling = 8;

// What sizing one pass needs: the shape's bounds in host coordinates, the scale of its transform,
// the host's rectangle and the screen's pixel ratio, and the blur of the pass (the frost blur for
// a frost pass).
struct GlassCaptureInput {
  QRectF shapeBounds;
  double scale = 1;  // max(abs(M[0]), abs(M[5]))
  QRectF hostBounds;
  double devicePixelRatio = 1;
  double blur = 0;
  double extraSpread = 0;
  double thickness = 0;
  double displacement = 0;
};

struct GlassCaptureSize {
  QRectF samplingRegion;  // where the shader may read: what other glass must not cover
  QRectF captureRect;     // pixel-snapped, in host coordinates
  int downsampling = 1;   // k
  double pixelScale = 1;  // texture pixels per logical pixel
  double sigma = 0;       // blur in texture pixels
  double extraSigma = 0;  // blur still to apply to the capture
  QSize pixelSize;        // of the capture texture
};

// None when the scale is 0, the bounds are empty or they do not overlap the host (strictly).
std::optional<GlassCaptureSize> glassCaptureSize(const GlassCaptureInput& in);

// The two passes' sizing inputs of a shape's settings (the frost pass reads the frost blur).
GlassCaptureInput glassCaptureInput(const QRectF& shapeBounds, double scale,
                                    const QRectF& hostBounds, double devicePixelRatio,
                                    const GlassSettings& settings, bool frost);

// One accepted shape for the depth levels, in paint order. `group` is its isolation scope (0: the
// host itself); `ancestors` the scopes that enclose it.
struct GlassLevelEntry {
  QRectF shapeBounds;
  QRectF samplingRegion;
  int group = 0;
  std::vector<int> ancestors;
};

// Each entry's level: 0, or one above the highest level of an earlier entry in its isolation
// scope whose bounds overlap its sampling region (strictly on all four sides).
std::vector<int> glassDepthLevels(const std::vector<GlassLevelEntry>& entries);

// Strict overlap on all four sides (an unordered comparison, NaN, counts as overlap).
bool glassRectsOverlap(const QRectF& a, const QRectF& b);

// The process-wide count of host preparations, from 0; raised at the start of every preparation
// and when a host leaves its window. A shape drawn batched carries the value of the preparation
// that placed it.
long long glassFrameStamp();
long long raiseGlassFrameStamp();

}  // namespace vusk::ui
