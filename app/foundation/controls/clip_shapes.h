#pragma once

// The two clip shapes of the screens: a pill over a rectangle (mirrored under right-to-left
// text) and the shield outline. Pure geometry, recomputed whenever an input changes.

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <Qt>

namespace vusk {

// The corner radius asked for; larger than the rectangle allows, it is scaled down to fit.
inline constexpr double kPillCornerRadius = 1000.0;

// The rectangle as used for a clipped area `areaWidth` wide: as given under left-to-right text,
// mirrored across the area otherwise (top and bottom stay).
QRectF pillClipRect(const QRectF& rect, Qt::LayoutDirection direction, double areaWidth);
// The circular corner radius of the pill: 1000, scaled down so both ends are half circles.
double pillRadius(const QRectF& rect);
QPainterPath pillClipPath(const QRectF& rect, Qt::LayoutDirection direction, const QSizeF& area);

// The closed shield polygon through (0.5, 0), (0.98, 0.17), (0.915, 0.69), (0.5, 1),
// (0.085, 0.69), (0.02, 0.17), scaled by the area's width and height.
QPolygonF shieldPolygon(const QSizeF& area);
QPainterPath shieldClipPath(const QSizeF& area);

}  // namespace vusk
