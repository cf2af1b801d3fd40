/*
 * Computes the pill rectangle and the shield outline from plain sizes, keeping no state.
 */
#include "foundation/controls/clip_shapes.h"

#include <array>

namespace vusk {

QRectF pillClipRect(const QRectF& rect, Qt::LayoutDirection direction, double areaWidth) {
  if (direction != Qt::RightToLeft) return rect;
  // The edges swap roles: in an area 100 wide, x from 10 to 30 becomes 70 to 90.
  return QRectF(QPointF(areaWidth - rect.right(), rect.top()),
                QPointF(areaWidth - rect.left(), rect.bottom()));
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
  // Joins the last point to the first, which a stroke needs.
  path.closeSubpath();
  return path;
}

}  // namespace vusk
