#pragma once

// Gradients beyond Qt Quick's vertical and horizontal ones, as painted items, so they draw on
// every scene-graph backend (the software one included): a linear gradient between any two
// points, a radial gradient, and the brand backdrop. Geometry is given in fractions of the
// item's size; colours are clamped beyond the gradient's ends.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QGradientStops>
#include <QPointF>
#include <QVariantList>

#include "foundation/controls/painted_texture_item.h"

namespace vusk::ui {

// Colour stops from QML: a list of {position: 0..1, color: ...}. Entries that are not such a
// pair are reported on `owner` and left out.
QGradientStops parseGradientStops(const QVariantList& stops, QObject* owner);

class GradientItemBase : public vusk::PaintedTextureItem {
  Q_OBJECT
  Q_PROPERTY(QVariantList stops READ stops WRITE setStops NOTIFY stopsChanged)
  // The fill's corner radius (0: a plain rectangle).
  Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
 public:
  explicit GradientItemBase(QQuickItem* parent = nullptr);
  QVariantList stops() const { return stopsList_; }
  void setStops(const QVariantList& stops);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r);
  const QGradientStops& gradientStops() const { return stops_; }

 signals:
  void stopsChanged();
  void shapeChanged();

 protected:
  void fill(QPainter* painter, const QGradient& gradient);

 private:
  QVariantList stopsList_;
  QGradientStops stops_;
  double cornerRadius_ = 0;
};

class LinearGradientBox : public GradientItemBase {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QPointF start READ start WRITE setStart NOTIFY shapeChanged)
  Q_PROPERTY(QPointF end READ end WRITE setEnd NOTIFY shapeChanged)
 public:
  explicit LinearGradientBox(QQuickItem* parent = nullptr);
  QPointF start() const { return start_; }
  void setStart(QPointF p);
  QPointF end() const { return end_; }
  void setEnd(QPointF p);
  void paint(QPainter* painter) override;

 private:
  QPointF start_{0, 0};  // top-left to bottom-right unless told otherwise
  QPointF end_{1, 1};
};

class RadialGradientBox : public GradientItemBase {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QPointF center READ center WRITE setCenter NOTIFY shapeChanged)
  // A fraction of the item's shorter side.
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY shapeChanged)
 public:
  explicit RadialGradientBox(QQuickItem* parent = nullptr);
  QPointF center() const { return center_; }
  void setCenter(QPointF p);
  double radius() const { return radius_; }
  void setRadius(double r);
  void paint(QPainter* painter) override;

 private:
  QPointF center_{0.5, 0.5};
  double radius_ = 0.5;
};

// The brand backdrop's two layers over the item (the page goes on top of it). Both are soft
// gradients without an edge, painted at a quarter of the window's pixels each way
// (`kBackdropResolution`): filtered over the item the picture is the same, in a sixteenth of the
// pixels (a window-sized backdrop holds 150 KB instead of 2.4 MB).
inline constexpr double kBackdropResolution = 0.25;

class GradientBackdropPaint : public vusk::PaintedTextureItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY coloursChanged)
  Q_PROPERTY(QColor backgroundAlt READ backgroundAlt WRITE setBackgroundAlt NOTIFY coloursChanged)
  Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY coloursChanged)
 public:
  explicit GradientBackdropPaint(QQuickItem* parent = nullptr);
  QColor background() const { return background_; }
  void setBackground(const QColor& c);
  QColor backgroundAlt() const { return backgroundAlt_; }
  void setBackgroundAlt(const QColor& c);
  QColor accent() const { return accent_; }
  void setAccent(const QColor& c);
  void paint(QPainter* painter) override;

 signals:
  void coloursChanged();

 private:
  void assign(QColor& field, const QColor& c);
  QColor background_ = Qt::transparent;
  QColor backgroundAlt_ = Qt::transparent;
  QColor accent_ = Qt::transparent;
};

}  // namespace vusk::ui
