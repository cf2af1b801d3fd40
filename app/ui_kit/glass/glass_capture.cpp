/*
 * Works out how large and how fine a capture each glass shape needs, and which shapes must be
 * drawn after others. `glassCaptureInput` picks a pass's values from the settings and
 * `glassCaptureSize` turns them into a pixel-snapped rectangle and blur amounts. The sampling
 * region it returns then feeds `glassDepthLevels`. Apart from the frame stamp, no state is kept.
 */
#include "ui_kit/glass/glass_capture.h"

#include <algorithm>
#include <cmath>

namespace vusk::ui {

namespace {

QRectF grown(const QRectF& r, double by) {
  return QRectF(QPointF(r.left() - by, r.top() - by), QPointF(r.right() + by, r.bottom() + by));
}

QRectF intersectedEdges(const QRectF& a, const QRectF& b) {
  return QRectF(QPointF(std::max(a.left(), b.left()), std::max(a.top(), b.top())),
                QPointF(std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom())));
}

long long gFrameStamp = 0;

}  // namespace

bool glassRectsOverlap(const QRectF& a, const QRectF& b) {
  return !(a.left() >= b.right() || b.left() >= a.right() || a.top() >= b.bottom() ||
           b.top() >= a.bottom());
}

std::optional<GlassCaptureSize> glassCaptureSize(const GlassCaptureInput& in) {
  const double s = in.scale;
  const QRectF& bounds = in.shapeBounds;
  if (s == 0) return std::nullopt;
  // Written as negated comparisons so that NaN edges are rejected too.
  if (!(bounds.left() < bounds.right()) || !(bounds.top() < bounds.bottom())) return std::nullopt;
  if (!glassRectsOverlap(bounds, in.hostBounds)) return std::nullopt;
  const double b = in.blur;
  const double dpr = in.devicePixelRatio;
  const double spread = b + in.extraSpread;
  // Only a negative thickness widens the reach: -6 adds 6, while 6 adds nothing.
  const double reach = std::max(-in.thickness, 0.0) + in.displacement;
  GlassCaptureSize out;
  out.samplingRegion = grown(bounds, (2.5 * spread + reach) * s);
  const QRectF capture =
      intersectedEdges(grown(bounds, (3 * spread + reach + 2) * s), in.hostBounds);
  // A softer blur allows a coarser capture: blur 5 at scale 1 and pixel ratio 2 gives k = 5.
  int k = std::clamp(static_cast<int>(std::floor(b * s * dpr / 2)), 1, kGlassMaxDownsampling);
  const double longer = std::max(capture.width(), capture.height());
  // The size limit may push k past `kGlassMaxDownsampling`, which bounds only the blur's choice:
  // 10000 units at ratio 2 need k = 10.
  k = std::max(k, static_cast<int>(std::ceil(longer * dpr / kGlassMaxCapturePixels)));
  // Snapping to whole pixels can add up to two; the limit holds for the snapped size too.
  for (;; ++k) {
    const double f = dpr / k;
    // Edges snap outwards so nothing wanted is cut off: at f = 0.5, 10.5 to 50.5 becomes texels 5
    // to 26, or 10 to 52 in host coordinates.
    const double l = std::floor(capture.left() * f);
    const double t = std::floor(capture.top() * f);
    const double r = std::ceil(capture.right() * f);
    const double bt = std::ceil(capture.bottom() * f);
    const int w = static_cast<int>(r - l);
    const int h = static_cast<int>(bt - t);
    if (std::max(w, h) > kGlassMaxCapturePixels) continue;
    out.downsampling = k;
    out.pixelScale = f;
    out.captureRect = QRectF(QPointF(l / f, t / f), QPointF(r / f, bt / f));
    out.pixelSize = QSize(w, h);
    break;
  }
  const double sigma = b * s * out.pixelScale;
  const double floorValue = k >= 2 ? 0.5 : 0.0;
  // A downsampled capture counts as already blurred by 0.5 texels, and blurs add by their squares.
  // With k = 5 above, sigma is 5 * 0.4 = 2 and about 1.94 remains to apply.
  out.extraSigma = sigma > floorValue ? std::sqrt(sigma * sigma - floorValue * floorValue) : 0.0;
  out.sigma = std::max(sigma, floorValue);
  return out;
}

GlassCaptureInput glassCaptureInput(const QRectF& shapeBounds, double scale,
                                    const QRectF& hostBounds, double devicePixelRatio,
                                    const GlassSettings& settings, bool frost) {
  // Filled by position: keep the order of the struct's fields, as swapped doubles would still
  // compile.
  return {shapeBounds,
          scale,
          hostBounds,
          devicePixelRatio,
          frost ? settings.frostBlur : settings.blur,
          settings.extraSpread,
          settings.thickness,
          settings.displacement};
}

std::vector<int> glassDepthLevels(const std::vector<GlassLevelEntry>& entries) {
  std::vector<int> levels(entries.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const GlassLevelEntry& e = entries[i];
    int level = 0;
    // Looks only at earlier entries, whose levels are final. If B samples A, and C samples B, the
    // levels are 0, 1 and 2.
    for (std::size_t j = 0; j < i; ++j) {
      const GlassLevelEntry& earlier = entries[j];
      const bool sameScope =
          e.group == 0 || std::find(earlier.ancestors.begin(), earlier.ancestors.end(), e.group) !=
                              earlier.ancestors.end();
      if (sameScope && glassRectsOverlap(earlier.shapeBounds, e.samplingRegion))
        level = std::max(level, levels[j] + 1);
    }
    levels[i] = level;
  }
  return levels;
}

long long glassFrameStamp() { return gFrameStamp; }
long long raiseGlassFrameStamp() { return ++gFrameStamp; }

}  // namespace vusk::ui
