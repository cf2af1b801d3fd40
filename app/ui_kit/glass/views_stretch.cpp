#include "ui_kit/glass/views_stretch.h"

#include <QMatrix4x4>
#include <QQuickTransform>

namespace vusk::ui {

// Applies the view's stretch to the view's own drawing (and so to its content).
class StretchTransform : public QQuickTransform {
 public:
  explicit StretchTransform(GlassStretchView* view) : QQuickTransform(view), view_(view) {}

  void applyTo(QMatrix4x4* matrix) const override {
    if (!view_->transforming()) return;
    const StretchMatrix m = view_->matrix();
    QMatrix4x4 own;
    own.translate(float(m.tx), float(m.ty));
    own.scale(float(m.sx), float(m.sy));
    *matrix *= own;
  }

  void changed() { update(); }

 private:
  GlassStretchView* view_;
};

GlassStretchView::GlassStretchView(QQuickItem* parent)
    : QQuickItem(parent), transform_(new StretchTransform(this)) {
  transform_->appendToItem(this);
}

void GlassStretchView::setStretch(double v) {
  if (stretch_ == v) return;
  stretch_ = v;
  emit stretchChanged();
  repaint();
}

void GlassStretchView::setDragOffset(QPointF v) {
  if (dragOffset_.x() == v.x() && dragOffset_.y() == v.y()) return;
  dragOffset_ = v;
  emit dragOffsetChanged();
  repaint();
}

void GlassStretchView::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  // The matrix depends on the size; a still, unstretched box has nothing to redo.
  if (next.size() != previous.size() && (stretch_ != 0 || !dragOffset_.isNull()))
    transform_->changed();
}

void GlassStretchView::repaint() {
  ++repaints_;
  transform_->changed();
  emit repainted();
}

}  // namespace vusk::ui
