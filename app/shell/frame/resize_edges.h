#pragma once

// The eight resize handles of the frameless window: which edge each one drags, the sides of the
// window that edge touches, the cursor it shows and where it sits.

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>
#include <array>
#include <optional>

#include "foundation/window_control.h"

namespace vusk::shell {

enum class ResizeEdge { top, left, right, bottom, topLeft, bottomLeft, topRight, bottomRight };

inline constexpr std::array<ResizeEdge, 8> kResizeEdges = {
    ResizeEdge::top,     ResizeEdge::left,       ResizeEdge::right,    ResizeEdge::bottom,
    ResizeEdge::topLeft, ResizeEdge::bottomLeft, ResizeEdge::topRight, ResizeEdge::bottomRight};

// Corner squares are 12 by 12; side strips are 4 thick and leave the corners free.
inline constexpr double kResizeCornerSize = 12;
inline constexpr double kResizeStripThickness = 4;

// The name the window manager takes ("topRight").
QString resizeEdgeName(ResizeEdge edge);
std::optional<ResizeEdge> resizeEdgeFromName(const QString& name);

// The edge's name and the sides it touches: a corner two, a side one.
ResizeRequest resizeRequestFor(ResizeEdge edge);

// The platform cursor names ("resizeUpLeftDownRight", "resizeUpRightDownLeft", "resizeUpDown",
// "resizeLeftRight") and the toolkit's cursor for each.
QString resizeCursorName(ResizeEdge edge);
Qt::CursorShape resizeCursorShape(ResizeEdge edge);

// Where the handle sits in a window of `window` size (logical pixels).
QRectF resizeHandleRect(ResizeEdge edge, QSizeF window);

}  // namespace vusk::shell
