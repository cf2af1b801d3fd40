/*
 * Runs a subclass's paint() on a temporary image and hands the result to the scene graph as an
 * image node. update() only requests this; updatePaintNode() does it, replacing the previous node.
 */
#include "foundation/controls/painted_texture_item.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QtMath>
#include <algorithm>

namespace vusk {

PaintedTextureItem::PaintedTextureItem(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  // Hiding must also reach updatePaintNode(), which then drops the node and its texture.
  connect(this, &QQuickItem::visibleChanged, this, [this] { update(); });
}

void PaintedTextureItem::paint(QPainter*) {}

void PaintedTextureItem::setResolution(double fraction) {
  // Zero, negative values and NaN all fail the comparison and give full resolution.
  const double clamped = fraction > 0 ? std::min(fraction, 1.0) : 1.0;
  if (clamped == resolution_) return;
  resolution_ = clamped;
  update();
}

QSGNode* PaintedTextureItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  // Each paint makes a new texture: the old node and its texture go first.
  delete old;
  QQuickWindow* const w = window();
  if (!w || !isVisible()) return nullptr;
  const qreal ratio = w->effectiveDevicePixelRatio() * resolution_;
  // Rounded up so that no part pixel is lost: 33 wide at ratio 1.5 is 49.5, so 50 pixels.
  const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
  if (pixels.isEmpty()) return nullptr;
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return nullptr;
  // A painter scales by an image's pixel ratio only from 1 up; below it scales itself.
  image.setDevicePixelRatio(std::max(ratio, 1.0));
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is read for the texture.
    QPainter painter(&image);
    if (ratio < 1) painter.scale(ratio, ratio);
    if (antialiasing())
      painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                             QPainter::SmoothPixmapTransform);
    paint(&painter);
  }
  QSGTexture* const texture = w->createTextureFromImage(image);
  if (!texture) return nullptr;
  QSGImageNode* const node = w->createImageNode();
  // Deleting the node now deletes its texture, which the delete at the top relies on.
  node->setOwnsTexture(true);
  node->setTexture(texture);
  node->setSourceRect(QRectF(QPointF(0, 0), QSizeF(pixels)));
  node->setRect(QRectF(0, 0, width(), height()));
  node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
  return node;
}

}  // namespace vusk
