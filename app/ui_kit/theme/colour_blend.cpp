/*
 * Replaces a colour's alpha or mixes two colours channel by channel, rounding to whole bytes.
 */
#include "ui_kit/theme/colour_blend.h"

#include <algorithm>
#include <cmath>

namespace vusk::ui {

QRgb withAlpha(QRgb colour, int alpha) {
  return qRgba(qRed(colour), qGreen(colour), qBlue(colour), std::clamp(alpha, 0, 255));
}

QRgb withOpacity(QRgb colour, double opacity) {
  return withAlpha(colour, static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)));
}

QRgb lerpColor(QRgb a, QRgb b, double t) {
  const auto mix = [t](int x, int y) {
    // A `t` outside 0..1 extrapolates before the clamp: from 100 to 200 at t = 2 gives 300, held
    // at 255.
    return std::clamp(static_cast<int>(std::lround(x + (y - x) * t)), 0, 255);
  };
  return qRgba(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)),
               mix(qAlpha(a), qAlpha(b)));
}

}  // namespace vusk::ui
