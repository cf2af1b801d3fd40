/*
 * Derives a surface's corner radius, its light and whether it draws, keeping no state.
 */
#include "ui_kit/glass/surface_geometry.h"

#include <algorithm>
#include <cmath>

namespace vusk::ui {

double surfaceCornerRadius(QSizeF size) {
  return std::max(0.0, std::min(size.width(), size.height()) / 2);
}

GlassLight surfaceLight(QSizeF size, double progress, bool animated,
                        const std::optional<GlassLight>& lightOverride) {
  if (lightOverride) return *lightOverride;
  const double base = size.height() / std::sqrt(2.0);
  GlassLight light;
  light.position = QPointF(size.width() / 2, size.height() / 2);
  // An animated radius starts at four times the base at progress 0, is 2.5 times at 0.5 and
  // reaches the base at 1.
  light.radius = animated ? base * (1 + 3 * (1 - progress)) : base;
  light.intensity = 0.16 * progress;
  light.reserved = 0;
  return light;
}

bool surfaceDrawsGlass(QSizeF size) { return size.width() > 0 && size.height() > 0; }

}  // namespace vusk::ui
