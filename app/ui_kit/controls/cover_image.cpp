/*
 * Draws a picture so that it fills the item undistorted, trimming the overhang equally on both
 * sides. A setter that sees a new value stores it, emits its signal and requests a repaint; paint
 * then derives the visible part from the current size.
 */
#include "ui_kit/controls/cover_image.h"

#include <QPainter>
#include <QPainterPath>

namespace vusk::ui {

QRectF coverSourceRect(QSizeF source, QSizeF target) {
  // Keeps zero sizes out of the divisions below; paint stops on the empty result.
  if (source.isEmpty() || target.isEmpty()) return {};
  // The larger ratio fills both directions. For a 200 x 100 picture in a 100 x 100 item it is
  // max(0.5, 1) = 1, so the part is 100 x 100 starting at x = 50.
  const double scale = std::max(target.width() / source.width(), target.height() / source.height());
  const QSizeF part(target.width() / scale, target.height() / scale);
  return {(source.width() - part.width()) / 2, (source.height() - part.height()) / 2, part.width(),
          part.height()};
}

CoverImage::CoverImage(QQuickItem* parent) : vusk::PaintedTextureItem(parent) {
  setAntialiasing(true);
}

void CoverImage::setImage(const QImage& image) {
  if (image == image_) return;
  image_ = image;
  emit imageChanged();
  update();
}

void CoverImage::setCircle(bool v) {
  if (v == circle_) return;
  circle_ = v;
  emit shapeChanged();
  update();
}

void CoverImage::setCornerRadius(double r) {
  if (r == cornerRadius_) return;
  cornerRadius_ = r;
  emit shapeChanged();
  update();
}

void CoverImage::paint(QPainter* painter) {
  const QRectF target(0, 0, width(), height());
  const QRectF source = coverSourceRect(image_.size(), target.size());
  if (source.isEmpty()) return;
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  if (circle_)
    clip.addEllipse(target);
  else
    clip.addRoundedRect(target, cornerRadius_, cornerRadius_);
  painter->setClipPath(clip);
  painter->drawImage(target, image_, source);
}

}  // namespace vusk::ui
