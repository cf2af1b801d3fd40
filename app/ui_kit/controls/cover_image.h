#pragma once

// A picture held in memory, scaled to cover the item (cropped at the centre, aspect kept) and
// clipped to a rounded rectangle or, with `circle`, to the inscribed circle. Painted, so it draws
// on every scene-graph backend. A null picture draws nothing.

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include "foundation/controls/painted_texture_item.h"

namespace vusk::ui {

// The part of a picture of `source` size that covers `target` (centred, aspect kept).
QRectF coverSourceRect(QSizeF source, QSizeF target);

class CoverImage : public vusk::PaintedTextureItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
  Q_PROPERTY(bool circle READ circle WRITE setCircle NOTIFY shapeChanged)
  Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
 public:
  explicit CoverImage(QQuickItem* parent = nullptr);
  QImage image() const { return image_; }
  void setImage(const QImage& image);
  bool circle() const { return circle_; }
  void setCircle(bool v);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r);
  void paint(QPainter* painter) override;

 signals:
  void imageChanged();
  void shapeChanged();

 private:
  QImage image_;
  bool circle_ = false;
  double cornerRadius_ = 0;
};

}  // namespace vusk::ui
