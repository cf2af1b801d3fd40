/*
 * Connects QML properties to the painters that do the drawing. A setter copies the current
 * painter, changes one field and passes the copy to replacePainter(), which stores it and
 * schedules a redraw if the look differs. Later paint() hands the stored painter the item's size,
 * so drawing depends on the stored state and not on which setter ran. The shield's inset is the
 * exception: it belongs to the item, so its setter compares and notifies by itself.
 */
#include "ui_kit/painters/painter_items.h"

#include <cmath>

#include "ui_kit/theme/gradient_items.h"

namespace vusk::ui {

namespace {

template <typename Painter, typename Item>
void replacePainter(Painter& current, const Painter& next, Item* item) {
  // Asked before the assignment, because afterwards the old look would be gone and nothing would
  // be left to compare with.
  const bool repaint = next.shouldRepaint(current);
  // The new painter is stored even when no repaint follows, so the getters return what was set.
  current = next;
  if (repaint) {
    item->update();
    emit item->painterChanged();
  }
}

}  // namespace

// --- ShieldPainter

ShieldPainterItem::ShieldPainterItem(QQuickItem* parent) : vusk::PaintedTextureItem(parent) {
  setAntialiasing(true);
}

QColor ShieldPainterItem::shadowColor() const {
  return painter_.shadowColor ? QColor::fromRgba(*painter_.shadowColor) : QColor(Qt::transparent);
}

void ShieldPainterItem::setShadowColor(const QColor& c) {
  ShieldPainter next = painter_;
  // An invalid colour and one with zero alpha both become "no shadow", which shadowColor() reports
  // as transparent.
  next.shadowColor = c.isValid() && c.alpha() > 0 ? std::optional<QRgb>(c.rgba()) : std::nullopt;
  replace(next);
}

void ShieldPainterItem::setHighlight(bool v) {
  ShieldPainter next = painter_;
  next.highlight = v;
  replace(next);
}

void ShieldPainterItem::setBorderColor(const QColor& c) {
  ShieldPainter next = painter_;
  next.borderColor = c.rgba();
  replace(next);
}

void ShieldPainterItem::setFillStops(const QVariantList& stops) {
  // The list is kept as QML gave it for fillStops() to return, while the painter gets the parsed
  // form.
  stops_ = stops;
  ShieldPainter next = painter_;
  const QGradientStops parsed = parseGradientStops(stops, this);
  // With no parsed stops the gradient is left out altogether, so the painter sees an absent fill
  // and not an empty one.
  next.fillGradient = parsed.isEmpty() ? std::nullopt : std::optional<QGradientStops>(parsed);
  replace(next);
}

void ShieldPainterItem::setBorderWidth(double v) {
  ShieldPainter next = painter_;
  next.borderWidth = v;
  replace(next);
}

void ShieldPainterItem::setSpin(double v) {
  ShieldPainter next = painter_;
  // NaN needs its own test, since NaN < 0 is false and it would otherwise be stored as a phase.
  next.spin = std::isnan(v) || v < 0 ? std::nullopt : std::optional<double>(v);
  replace(next);
}

void ShieldPainterItem::setShapeInset(double v) {
  if (v == inset_) return;
  inset_ = v;
  // The painter does not know the inset, so its repaint test cannot notice this change and the
  // redraw is asked for here.
  update();
  emit painterChanged();
}

void ShieldPainterItem::replace(const ShieldPainter& next) { replacePainter(painter_, next, this); }

void ShieldPainterItem::paint(QPainter* painter) {
  ++paints_;
  // A 120 × 140 item with an inset of 24 leaves a shape of 72 × 92; an inset over half a side
  // gives 0 and not a negative size.
  const QSizeF shape(std::max(width() - 2 * inset_, 0.0), std::max(height() - 2 * inset_, 0.0));
  paintInOneTask(*painter, size(), [&](QPainter& p) {
    p.save();
    // The painter is given only a size and draws from the origin, so the origin is moved in by the
    // margin; save and restore keep the shift from outlasting this call.
    p.translate(inset_, inset_);
    painter_.paint(p, shape);
    p.restore();
  });
}

// --- ShieldOutlinePainter

ShieldOutlinePainterItem::ShieldOutlinePainterItem(QQuickItem* parent)
    : vusk::PaintedTextureItem(parent) {
  setAntialiasing(true);
}

void ShieldOutlinePainterItem::setColor(const QColor& c) {
  ShieldOutlinePainter next = painter_;
  next.color = c.rgba();
  replacePainter(painter_, next, this);
}

void ShieldOutlinePainterItem::paint(QPainter* painter) { painter_.paint(*painter, size()); }

// --- PulseRingsPainter

PulseRingsPainterItem::PulseRingsPainterItem(QQuickItem* parent)
    : vusk::PaintedTextureItem(parent) {
  setAntialiasing(true);
}

void PulseRingsPainterItem::setProgress(double v) {
  PulseRingsPainter next = painter_;
  next.progress = v;
  replace(next);
}

void PulseRingsPainterItem::setColor(const QColor& c) {
  PulseRingsPainter next = painter_;
  next.color = c.rgba();
  replace(next);
}

void PulseRingsPainterItem::setInnerRadius(double v) {
  PulseRingsPainter next = painter_;
  next.innerRadius = v;
  replace(next);
}

void PulseRingsPainterItem::setOuterRadius(double v) {
  PulseRingsPainter next = painter_;
  next.outerRadius = v;
  replace(next);
}

void PulseRingsPainterItem::setRingCount(int v) {
  PulseRingsPainter next = painter_;
  next.ringCount = v;
  replace(next);
}

void PulseRingsPainterItem::replace(const PulseRingsPainter& next) {
  replacePainter(painter_, next, this);
}

void PulseRingsPainterItem::paint(QPainter* painter) {
  paintInOneTask(*painter, size(), [&](QPainter& p) { painter_.paint(p, size()); });
}

// --- PointerTrianglePainter

PointerTrianglePainterItem::PointerTrianglePainterItem(QQuickItem* parent)
    : vusk::PaintedTextureItem(parent) {
  setAntialiasing(true);
}

void PointerTrianglePainterItem::setColor(const QColor& c) {
  PointerTrianglePainter next = painter_;
  next.color = c.rgba();
  replacePainter(painter_, next, this);
}

void PointerTrianglePainterItem::paint(QPainter* painter) { painter_.paint(*painter, size()); }

// --- SparklinePainter

SparklinePainterItem::SparklinePainterItem(QQuickItem* parent) : vusk::PaintedTextureItem(parent) {
  setAntialiasing(true);
}

QVariantList SparklinePainterItem::values() const {
  QVariantList out;
  // A painter without a list reads back as an empty one.
  if (painter_.values)
    for (double v : *painter_.values) out.push_back(v);
  return out;
}

void SparklinePainterItem::setValues(const QVariantList& values) {
  // A fresh list is built for each assignment. Copies of a painter share their list through the
  // pointer, so writing into the present one would also change the painter that the repaint test
  // compares against.
  auto list = std::make_shared<std::vector<double>>();
  list->reserve(values.size());
  // An entry that does not convert to a number becomes 0, so the samples after it keep their
  // places.
  for (const QVariant& v : values) list->push_back(v.toDouble());
  SparklinePainter next = painter_;
  next.values = std::move(list);
  replace(next);
}

void SparklinePainterItem::setColor(const QColor& c) {
  SparklinePainter next = painter_;
  next.color = c.rgba();
  replace(next);
}

void SparklinePainterItem::replace(const SparklinePainter& next) {
  replacePainter(painter_, next, this);
}

void SparklinePainterItem::paint(QPainter* painter) { painter_.paint(*painter, size()); }

}  // namespace vusk::ui
