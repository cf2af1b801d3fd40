/*
 * Turns QML gradient properties into painted items. A setter stores its value, then signals the
 * change, and the signal or the setter itself schedules a repaint; paint() then builds a fresh
 * gradient from the stored fractions and the current item size. The two gradient boxes share stop
 * parsing, corner handling and repainting through their base class, while the backdrop item keeps
 * three colours and leaves the drawing to paintBackdrop.
 */
#include "ui_kit/theme/gradient_items.h"

#include <QtQml/qqmlinfo.h>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantMap>
#include <algorithm>

#include "ui_kit/theme/backdrop.h"

namespace vusk::ui {

QGradientStops parseGradientStops(const QVariantList& stops, QObject* owner) {
  QGradientStops out;
  for (qsizetype i = 0; i < stops.size(); ++i) {
    const QVariantMap entry = stops[i].toMap();
    bool numeric = false;
    // A missing or non-numeric position leaves `numeric` false, so it is not mistaken for a valid
    // 0.
    const double position = entry.value(QStringLiteral("position")).toDouble(&numeric);
    const QVariant colourValue = entry.value(QStringLiteral("color"));
    QColor colour = colourValue.value<QColor>();
    if (!colour.isValid() && colourValue.canConvert<QString>())
      colour = QColor::fromString(colourValue.toString());
    if (!numeric || !colour.isValid() || position < 0 || position > 1) {
      if (owner)
        qmlWarning(owner) << "gradient stop " << i
                          << " needs a position from 0 to 1 and a colour; left out";
      continue;
    }
    out.append({position, colour});
  }
  // QGradient::setStops needs ascending positions, while QML may list them in any order. The
  // stable sort keeps entries at the same position in list order.
  std::stable_sort(out.begin(), out.end(), [](const QGradientStop& a, const QGradientStop& b) {
    return a.first < b.first;
  });
  return out;
}

GradientItemBase::GradientItemBase(QQuickItem* parent) : vusk::PaintedTextureItem(parent) {
  setAntialiasing(true);
  // Subclass setters rely on these connections: emitting shapeChanged is all they need to do to be
  // repainted.
  connect(this, &GradientItemBase::stopsChanged, this, [this] { update(); });
  connect(this, &GradientItemBase::shapeChanged, this, [this] { update(); });
}

void GradientItemBase::setStops(const QVariantList& stops) {
  if (stops == stopsList_) return;
  stopsList_ = stops;
  // Parsed before the signal, so listeners see the new stops, and once per change, so a bad entry
  // is not reported again at each paint.
  stops_ = parseGradientStops(stops, this);
  emit stopsChanged();
}

void GradientItemBase::setCornerRadius(double r) {
  if (r == cornerRadius_) return;
  cornerRadius_ = r;
  emit shapeChanged();
}

void GradientItemBase::fill(QPainter* painter, const QGradient& gradient) {
  // Without stops QGradient falls back to black to white, so an item with no valid stop draws
  // nothing instead.
  if (stops_.isEmpty()) return;
  const QRectF area(0, 0, width(), height());
  painter->setRenderHint(QPainter::Antialiasing);
  if (cornerRadius_ <= 0) {
    painter->fillRect(area, gradient);
    return;
  }
  // Held to half the shorter side: radius 30 on a 100 x 40 item becomes 20, which gives fully
  // round ends.
  const double r = std::min(cornerRadius_, std::min(area.width(), area.height()) / 2);
  QPainterPath path;
  path.addRoundedRect(area, r, r);
  painter->fillPath(path, gradient);
}

LinearGradientBox::LinearGradientBox(QQuickItem* parent) : GradientItemBase(parent) {}

void LinearGradientBox::setStart(QPointF p) {
  if (p == start_) return;
  start_ = p;
  emit shapeChanged();
}

void LinearGradientBox::setEnd(QPointF p) {
  if (p == end_) return;
  end_ = p;
  emit shapeChanged();
}

void LinearGradientBox::paint(QPainter* painter) {
  // Fractions become pixels at paint time: on a 200 x 100 item the default end (1, 1) is the point
  // (200, 100).
  QLinearGradient g(QPointF(start_.x() * width(), start_.y() * height()),
                    QPointF(end_.x() * width(), end_.y() * height()));
  g.setSpread(QGradient::PadSpread);
  g.setStops(gradientStops());
  fill(painter, g);
}

RadialGradientBox::RadialGradientBox(QQuickItem* parent) : GradientItemBase(parent) {}

void RadialGradientBox::setCenter(QPointF p) {
  if (p == center_) return;
  center_ = p;
  emit shapeChanged();
}

void RadialGradientBox::setRadius(double r) {
  if (r == radius_) return;
  radius_ = r;
  emit shapeChanged();
}

void RadialGradientBox::paint(QPainter* painter) {
  // The shorter side sets the scale, so the gradient stays a circle: radius 0.5 on a 200 x 100
  // item is 50 pixels.
  const double r = radius_ * std::min(width(), height());
  // An item without area or a radius of 0 has no gradient to draw.
  if (r <= 0) return;
  QRadialGradient g(QPointF(center_.x() * width(), center_.y() * height()), r);
  g.setSpread(QGradient::PadSpread);
  g.setStops(gradientStops());
  fill(painter, g);
}

GradientBackdropPaint::GradientBackdropPaint(QQuickItem* parent)
    : vusk::PaintedTextureItem(parent) {
  setResolution(kBackdropResolution);
}

// `field` is one of the three colour members. They share one signal, so a change to one makes
// bindings on the others re-evaluate as well.
void GradientBackdropPaint::assign(QColor& field, const QColor& c) {
  if (field == c) return;
  field = c;
  emit coloursChanged();
  update();
}

void GradientBackdropPaint::setBackground(const QColor& c) { assign(background_, c); }
void GradientBackdropPaint::setBackgroundAlt(const QColor& c) { assign(backgroundAlt_, c); }
void GradientBackdropPaint::setAccent(const QColor& c) { assign(accent_, c); }

void GradientBackdropPaint::paint(QPainter* painter) {
  // The backdrop's colours are derived anew at each paint, so there is no cached set to invalidate
  // when a colour changes.
  paintBackdrop(*painter, QRectF(0, 0, width(), height()),
                backdropColours(background_.rgba(), backgroundAlt_.rgba(), accent_.rgba()));
}

}  // namespace vusk::ui
