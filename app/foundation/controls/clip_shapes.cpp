#include "foundation/controls/clip_shapes.h"

#include <algorithm>
#include <array>

namespace vusk {

QRectF pillClipRect(const QRectF& rect, Qt::LayoutDirection direction, double areaWidth) {
  if (direction != Qt::RightToLeft) return rect;
  return QRectF(QPointF(areaWidth - rect.right(), rect.top()),
                QPointF(areaWidth - rect.left(), rect.bottom()));
}

double pillRadius(const QRectF& rect) {
  const double fit = std::min(std::abs(rect.width()), std::abs(rect.height())) / 2.0;
  return std::min(kPillCornerRadius, fit);
}

QPainterPath pillClipPath(const QRectF& rect, Qt::LayoutDirection direction, const QSizeF& area) {
  const QRectF r = pillClipRect(rect, direction, area.width()).normalized();
  const double radius = pillRadius(r);
  QPainterPath path;
  // One circular radius on both axes: the toolkit's own clamping would keep the two axes apart
  // and give elliptical ends.
  path.addRoundedRect(r, radius, radius, Qt::AbsoluteSize);
  return path;
}

QPolygonF shieldPolygon(const QSizeF& area) {
  static constexpr std::array<std::pair<double, double>, 6> kPoints = {
      {{0.5, 0.0}, {0.98, 0.17}, {0.915, 0.69}, {0.5, 1.0}, {0.085, 0.69}, {0.02, 0.17}}};
  QPolygonF polygon;
  for (const auto& [x, y] : kPoints) polygon << QPointF(x * area.width(), y * area.height());
  return polygon;
}

QPainterPath shieldClipPath(const QSizeF& area) {
  QPainterPath path;
  path.addPolygon(shieldPolygon(area));
  path.closeSubpath();
  return path;
}

}  // namespace vusk
