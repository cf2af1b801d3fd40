/*
 * Maps each resize edge to its name, the window sides it moves, its cursor and the rectangle of
 * its handle. The switch in resizeEdgeName is the one source of the names: parsing a name and
 * filling a resize request both go through it. The cursor shape is likewise derived from the
 * cursor name, so the two stay in step.
 */
#include "shell/frame/resize_edges.h"

namespace vusk::shell {

// A new edge needs a case here and an entry in kResizeEdges, or its name cannot be turned back
// into the edge. The empty string is left for values outside the enum.
QString resizeEdgeName(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::top:
      return QStringLiteral("top");
    case ResizeEdge::left:
      return QStringLiteral("left");
    case ResizeEdge::right:
      return QStringLiteral("right");
    case ResizeEdge::bottom:
      return QStringLiteral("bottom");
    case ResizeEdge::topLeft:
      return QStringLiteral("topLeft");
    case ResizeEdge::bottomLeft:
      return QStringLiteral("bottomLeft");
    case ResizeEdge::topRight:
      return QStringLiteral("topRight");
    case ResizeEdge::bottomRight:
      return QStringLiteral("bottomRight");
  }
  return {};
}

// Tries each edge's name in turn; the match is exact and case-sensitive, so "topright" finds
// nothing.
std::optional<ResizeEdge> resizeEdgeFromName(const QString& name) {
  for (ResizeEdge edge : kResizeEdges)
    if (resizeEdgeName(edge) == name) return edge;
  return std::nullopt;
}

ResizeRequest resizeRequestFor(ResizeEdge edge) {
  ResizeRequest r;
  r.edge = resizeEdgeName(edge);
  // Each side is set for the strip on it and the two corners that touch it: topLeft sets top and
  // left, bottom sets bottom alone.
  r.top = edge == ResizeEdge::top || edge == ResizeEdge::topLeft || edge == ResizeEdge::topRight;
  r.bottom = edge == ResizeEdge::bottom || edge == ResizeEdge::bottomLeft ||
             edge == ResizeEdge::bottomRight;
  r.left =
      edge == ResizeEdge::left || edge == ResizeEdge::topLeft || edge == ResizeEdge::bottomLeft;
  r.right =
      edge == ResizeEdge::right || edge == ResizeEdge::topRight || edge == ResizeEdge::bottomRight;
  return r;
}

// Opposite corners share a cursor because they are dragged along the same diagonal.
QString resizeCursorName(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::topLeft:
    case ResizeEdge::bottomRight:
      return QStringLiteral("resizeUpLeftDownRight");
    case ResizeEdge::topRight:
    case ResizeEdge::bottomLeft:
      return QStringLiteral("resizeUpRightDownLeft");
    case ResizeEdge::top:
    case ResizeEdge::bottom:
      return QStringLiteral("resizeUpDown");
    case ResizeEdge::left:
    case ResizeEdge::right:
      return QStringLiteral("resizeLeftRight");
  }
  return {};
}

Qt::CursorShape resizeCursorShape(ResizeEdge edge) {
  const QString name = resizeCursorName(edge);
  if (name == u"resizeUpLeftDownRight") return Qt::SizeFDiagCursor;
  if (name == u"resizeUpRightDownLeft") return Qt::SizeBDiagCursor;
  if (name == u"resizeUpDown") return Qt::SizeVerCursor;
  // Left and right end here, and so would an empty name.
  return Qt::SizeHorCursor;
}

QRectF resizeHandleRect(ResizeEdge edge, QSizeF window) {
  const double c = kResizeCornerSize;
  const double t = kResizeStripThickness;
  const double w = window.width();
  const double h = window.height();
  switch (edge) {
    case ResizeEdge::topLeft:
      return {0, 0, c, c};
    case ResizeEdge::topRight:
      return {w - c, 0, c, c};
    case ResizeEdge::bottomLeft:
      return {0, h - c, c, c};
    case ResizeEdge::bottomRight:
      return {w - c, h - c, c, c};
    case ResizeEdge::top:
      // Strips start after one corner and stop before the other: at a width of 800 the top strip
      // runs from 12 for 776. Below a width of 24 the length is held at 0 instead of going
      // negative.
      return {c, 0, std::max(0.0, w - 2 * c), t};
    case ResizeEdge::bottom:
      return {c, h - t, std::max(0.0, w - 2 * c), t};
    case ResizeEdge::left:
      return {0, c, t, std::max(0.0, h - 2 * c)};
    case ResizeEdge::right:
      // The side strips do the same with the height: 600 leaves a strip 576 long, starting at 12.
      return {w - t, c, t, std::max(0.0, h - 2 * c)};
  }
  return {};
}

}  // namespace vusk::shell
