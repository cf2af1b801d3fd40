/*
 * Lays out QML boxes around their first child item, with the arithmetic kept in free functions. A
 * change in the box's size or the child's implicit size only calls polish(), and Qt Quick runs
 * updatePolish before the next frame is drawn, so several changes cost one layout. The child is
 * placed in updatePolish alone, which then signals a new scale or child size.
 */
#include "ui_kit/controls/layout_boxes.h"

#include <algorithm>
#include <cmath>

namespace vusk::ui {

double shrinkToFitScale(double w, double h, const std::function<double(double)>& heightAtWidth) {
  if (!heightAtWidth || !std::isfinite(w) || !std::isfinite(h) || !(h > 0)) return 1;
  double s = 1;
  // The child is laid out wider as it shrinks, which can change its height, hence the second pass.
  // With w = 300 and h = 95, a height of 100 gives s = 0.95, and the next pass measures at 300 /
  // 0.95, about 316.
  for (int pass = 0; pass < 2; ++pass) {
    const double l = heightAtWidth(w / s);
    if (!(l > 0)) {
      s = 1;
      continue;
    }
    // For h = 80 and l = 100 the ratio 0.8 is raised to 0.9, so the child can still be too high
    // for the box.
    s = std::clamp(h / l, kShrinkToFitMinScale, 1.0);
  }
  return s;
}

// std::clamp requires each minimum to be no greater than its maximum.
QSizeF fixedHeightBoxSize(QSizeF minimum, QSizeF maximum, double height) {
  return QSizeF(std::clamp(0.0, minimum.width(), maximum.width()),
                std::clamp(height, minimum.height(), maximum.height()));
}

double slideInChildX(double boxWidth, double childWidth, double reveal) {
  // A 100 wide child in a 400 wide box lies at 400 when hidden, 375 at a reveal of 0.25 and 300
  // when fully shown.
  return boxWidth - childWidth * reveal;
}

// ---- shrink to fit ----

ShrinkToFitBox::ShrinkToFitBox(QQuickItem* parent) : QQuickItem(parent) {}

void ShrinkToFitBox::setMinScale(double v) {
  // Taken and kept for the caller, but the limit stays 0.9.
  if (minScale_ == v) return;
  minScale_ = v;
  emit minScaleChanged();
}

QQuickItem* ShrinkToFitBox::child() const {
  const QList<QQuickItem*> items = childItems();
  return items.isEmpty() ? nullptr : items.first();
}

void ShrinkToFitBox::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  if (next.size() != previous.size()) polish();
}

void ShrinkToFitBox::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change == ItemChildAddedChange && data.item) {
    connect(data.item, &QQuickItem::implicitHeightChanged, this, [this] {
      // Measuring sets the child's width, which can change its implicit height; without this check
      // a layout could keep asking for another.
      if (!laying_) polish();
    });
    polish();
  }
}

void ShrinkToFitBox::updatePolish() {
  QQuickItem* c = child();
  const double w = width();
  const double h = height();
  laying_ = true;
  const double s = shrinkToFitScale(w, h,
                                    c ? std::function<double(double)>([c](double at) {
                                      c->setWidth(at);
                                      return c->implicitHeight();
                                    })
                                      : std::function<double(double)>());
  if (c) {
    c->setTransformOrigin(QQuickItem::TopLeft);
    c->setPosition(QPointF(0, 0));
    // Enlarged by 1 / s and then scaled by s, the child covers exactly w by h. This also replaces
    // the trial width left by the last measurement.
    c->setSize(QSizeF(w / s, h / s));
    c->setScale(s);
  }
  laying_ = false;
  if (s != scale_) {
    scale_ = s;
    emit fitScaleChanged();
  }
}

// ---- slide in ----

SlideInBox::SlideInBox(QQuickItem* parent) : QQuickItem(parent) {}

void SlideInBox::setReveal(double v) {
  if (reveal_ == v) return;
  reveal_ = v;
  emit revealChanged();
  polish();
}

QQuickItem* SlideInBox::child() const {
  const QList<QQuickItem*> items = childItems();
  return items.isEmpty() ? nullptr : items.first();
}

void SlideInBox::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  if (next.size() != previous.size()) polish();
}

void SlideInBox::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change == ItemChildAddedChange && data.item) {
    connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    polish();
  }
}

void SlideInBox::updatePolish() {
  QQuickItem* c = child();
  if (!c) return;
  // Unbounded in width: the child keeps its own; its height stays within the box's.
  const QSizeF size(c->implicitWidth(), std::min(c->implicitHeight(), height()));
  c->setSize(size);
  c->setPosition(QPointF(slideInChildX(width(), size.width(), reveal_), 0));
  // Empty until the first layout, so the first size is reported whatever it is.
  if (!reported_ || *reported_ != size) {
    reported_ = size;
    emit childSize(size);
  }
}

}  // namespace vusk::ui
