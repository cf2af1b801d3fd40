/*
 * Derives five backdrop colours from three palette colours and paints them as two stacked fills.
 * The geometry helpers place the glow relative to the painted area, so it scales with the page.
 * Nothing is cached between calls.
 */
#include "ui_kit/theme/backdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "ui_kit/theme/app_theme.h"
#include "ui_kit/theme/colour_blend.h"

namespace vusk::ui {

BackdropColours backdropColours(QRgb background, QRgb backgroundAlt, QRgb accent) {
  // The 45 % blend matches the painter's stop at 0.45, so the ramp stays even; changing one number
  // alone would bend it.
  return {background, lerpColor(background, backgroundAlt, 0.45), backgroundAlt,
          withOpacity(accent, 0.1), withOpacity(accent, 0)};
}

BackdropColours backdropColours(const ThemeColours& palette) {
  return backdropColours(palette.background, palette.backgroundAlt, palette.accent);
}

QPointF backdropGlowCentre(const QRectF& area) {
  // 0.425 is 0.5 less 0.15 of the half-height: an area 400 by 800 at the origin gets its centre at
  // (200, 340) and a radius of 320.
  return {area.center().x(), area.top() + area.height() * 0.425};
}

double backdropGlowRadius(const QRectF& area) {
  return 0.8 * std::min(area.width(), area.height());
}

void paintBackdrop(QPainter& painter, const QRectF& area, const BackdropColours& colours) {
  if (area.isEmpty()) return;
  QLinearGradient linear(QPointF(area.center().x(), area.top()),
                         QPointF(area.center().x(), area.bottom()));
  linear.setSpread(QGradient::PadSpread);
  linear.setColorAt(0, QColor::fromRgba(colours.top));
  linear.setColorAt(0.45, QColor::fromRgba(colours.middle));
  linear.setColorAt(1, QColor::fromRgba(colours.bottom));
  painter.fillRect(area, linear);
  const double radius = backdropGlowRadius(area);
  if (radius <= 0) return;
  QRadialGradient glow(backdropGlowCentre(area), radius);
  glow.setSpread(QGradient::PadSpread);
  // fromRgba keeps the alpha; QColor's plain QRgb constructor would drop it and paint an opaque
  // glow over the gradient.
  glow.setColorAt(0, QColor::fromRgba(colours.glowCentre));
  glow.setColorAt(1, QColor::fromRgba(colours.glowRim));
  painter.fillRect(area, glow);
}

BackdropColours shieldBackdropColours() {
  const auto palette = skinById("shield").paletteFor(true);
  // Without a palette, all colours are zero, hence fully transparent.
  if (!palette) return {};
  return backdropColours(themeColoursOf(*palette, true));
}

}  // namespace vusk::ui
