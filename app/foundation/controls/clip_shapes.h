#pragma once

// The two shapes of the screens: the rectangle of a pill (mirrored under right-to-left text;
// the home screen's hover highlight is drawn as a stadium over it) and the shield outline that
// the shield painters fill and stroke. Pure geometry, recomputed whenever an input changes.

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <Qt>

namespace vusk {

// The rectangle as used for a clipped area `areaWidth` wide: as given under left-to-right text,
// mirrored across the area otherwise (top and bottom stay).
QRectF pillClipRect(const QRectF& rect, Qt::LayoutDirection direction, double areaWidth);

// The closed shield polygon through (0.5, 0), (0.98, 0.17), (0.915, 0.69), (0.5, 1),
// (0.085, 0.69), (0.02, 0.17), scaled by the area's width and height.
QPolygonF shieldPolygon(const QSizeF& area);
QPainterPath shieldClipPath(const QSizeF& area);

}  // namespace vusk
