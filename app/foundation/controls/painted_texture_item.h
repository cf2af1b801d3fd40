#pragma once

// A painted scene item that keeps one copy of its pixels: paint() draws into an image of the
// item's size at the window's pixel ratio, the image becomes the item's texture and is let go.
// (Qt Quick's own painted item keeps the pixmap it paints into beside the texture made from it,
// two full copies on the software scene graph: megabytes for a window-sized backdrop.) Any
// content change (update()), size change or change of visibility paints the whole item again;
// while the item is hidden it paints nothing and holds no pixels.

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

class QPainter;

namespace vusk {

class PaintedTextureItem : public QQuickItem {
  Q_OBJECT
  QML_ANONYMOUS
 public:
  explicit PaintedTextureItem(QQuickItem* parent = nullptr);
  // Draws the item in its own coordinates (0, 0, width, height) on a transparent image; the
  // painter is anti-aliased when the item is.
  virtual void paint(QPainter* painter);

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
};

}  // namespace vusk
