/*
 * Finds the nearest HeaderTint above an item and relays its colour. The attached object searches
 * when created and again when its owner's parent changes; a new tint and a new colour both reach
 * readers through the one changed signal.
 */
#include "screens/home/shells/header_tint.h"

namespace vusk::screens::home {

HeaderTintAttached::HeaderTintAttached(QObject* owner) : QObject(owner) {
  if (auto* item = qobject_cast<QQuickItem*>(owner))
    connect(item, &QQuickItem::parentChanged, this, &HeaderTintAttached::find);
  find();
}

QColor HeaderTintAttached::color() const { return tint_ ? tint_->color() : QColor(); }

void HeaderTintAttached::find() {
  HeaderTint* next = HeaderTint::enclosing(qobject_cast<QQuickItem*>(parent()));
  if (next == tint_) return;
  // Drops the link to the previous tint first, or its colour changes would still be reported here.
  disconnect(colourWatch_);
  tint_ = next;
  if (tint_)
    colourWatch_ = connect(tint_, &HeaderTint::colorChanged, this, &HeaderTintAttached::changed);
  emit changed();
}

HeaderTint::HeaderTint(QQuickItem* parent) : QQuickItem(parent) {}

void HeaderTint::setColor(const QColor& c) {
  if (c == color_) return;
  color_ = c;
  emit colorChanged();
}

HeaderTintAttached* HeaderTint::qmlAttachedProperties(QObject* owner) {
  // The owner becomes the QObject parent, which frees the object and is where find() starts its
  // search.
  return new HeaderTintAttached(owner);
}

HeaderTint* HeaderTint::enclosing(QQuickItem* item) {
  for (QQuickItem* at = item; at; at = at->parentItem())
    if (auto* tint = qobject_cast<HeaderTint*>(at)) return tint;
  return nullptr;
}

}  // namespace vusk::screens::home
