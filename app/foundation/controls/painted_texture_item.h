#pragma once

// A painted scene item that keeps one copy of its pixels: paint() draws into an image of the
// item's size at the window's pixel ratio, the image becomes the item's texture and is let go.
// (Qt Quick's own painted item keeps the pixmap it paints into beside the texture made from it,
// two full copies on the software scene graph: megabytes for a window-sized backdrop.) Any
// content change (update()), size change or change of visibility paints the whole item again;
// while the item is hidden it paints nothing and holds no pixels. A picture without edges (a
// backdrop of soft gradients) may be painted at a fraction of the window's pixels: drawn
// filtered over the item it looks the same and holds that fraction squared.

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

  // The image's pixels per pixel of the window, in (0, 1]; 1 unless a subclass lowers it.
  double resolution() const { return resolution_; }

 protected:
  // Values outside (0, 1] are clamped to it; a change paints the item again.
  void setResolution(double fraction);
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  double resolution_ = 1;
};

}  // namespace vusk
