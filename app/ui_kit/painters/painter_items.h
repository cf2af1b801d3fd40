/*
 * Declares items that each own one painter by value and expose its fields as properties. The
 * painter is the state: most getters read it directly, and setters replace it as a whole. An
 * item's properties share one change signal, so a change to one makes QML read bindings on the
 * others again. Optional painter fields have no direct property type, so "absent" is expressed by
 * a special value, such as a transparent colour, an empty list or −1.
 */
#pragma once

// The five painters as QML items. Each property change builds the new painter and repaints
// only when its repaint test says the look changed.
//
//   ShieldPainter { width: 120; height: 140; shapeInset: 24; borderColor: "white"
//                   shadowColor: Qt.rgba(0, 0, 0, 0.4); highlight: true
//                   fillStops: [{position: 0, color: "#5ad"}, {position: 1, color: "#147"}] }

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QVariantList>

#include "foundation/controls/painted_texture_item.h"
#include "ui_kit/painters/painters.h"

namespace vusk::ui {

// Adds to its painter the margin around the shape and a count of paints. In QML it goes by the
// name that the painter itself has in C++, so ShieldPainter means this item there and the plain
// drawing object here.
class ShieldPainterItem : public vusk::PaintedTextureItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(ShieldPainter)
  // Fully transparent: no shadow.
  Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY painterChanged)
  Q_PROPERTY(bool highlight READ highlight WRITE setHighlight NOTIFY painterChanged)
  Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY painterChanged)
  // [{position, color}, …] from top to bottom; empty: the body is not filled.
  Q_PROPERTY(QVariantList fillStops READ fillStops WRITE setFillStops NOTIFY painterChanged)
  Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY painterChanged)
  // The glow's phase 0–1; negative or NaN: no glow.
  Q_PROPERTY(double spin READ spin WRITE setSpin NOTIFY painterChanged)
  // The shield fills the item less this margin on every side (room for the shadow and glow).
  Q_PROPERTY(double shapeInset READ shapeInset WRITE setShapeInset NOTIFY painterChanged)
 public:
  explicit ShieldPainterItem(QQuickItem* parent = nullptr);
  QColor shadowColor() const;
  void setShadowColor(const QColor& c);
  bool highlight() const { return painter_.highlight; }
  void setHighlight(bool v);
  QColor borderColor() const { return QColor::fromRgba(painter_.borderColor); }
  void setBorderColor(const QColor& c);
  QVariantList fillStops() const { return stops_; }
  void setFillStops(const QVariantList& stops);
  double borderWidth() const { return painter_.borderWidth; }
  void setBorderWidth(double v);
  // Not a plain echo of the setter: after setSpin(-0.5) or NaN this returns −1, as the painter
  // then holds no phase.
  double spin() const { return painter_.spin.value_or(-1); }
  void setSpin(double v);
  double shapeInset() const { return inset_; }
  void setShapeInset(double v);
  const ShieldPainter& painter() const { return painter_; }
  // Counts calls of paint(), not property changes; several changes before a frame can end in a
  // single paint.
  int paintCount() const { return paints_; }
  void paint(QPainter* painter) override;

 signals:
  void painterChanged();

 private:
  // The shield's setters end here, except setShapeInset(), whose value is not part of the painter.
  void replace(const ShieldPainter& next);
  ShieldPainter painter_;
  // Kept beside the painter's parsed gradient, because the getter has to return the list in the
  // form QML supplied.
  QVariantList stops_;
  // In item units, taken off each side, so the shape loses twice this in width and in height.
  double inset_ = 0;
  int paints_ = 0;
};

// Holds nothing but a colour besides its size: the outline is drawn over the whole item, with no
// margin of its own.
class ShieldOutlinePainterItem : public vusk::PaintedTextureItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(ShieldOutlinePainter)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY painterChanged)
 public:
  explicit ShieldOutlinePainterItem(QQuickItem* parent = nullptr);
  QColor color() const { return QColor::fromRgba(painter_.color); }
  void setColor(const QColor& c);
  void paint(QPainter* painter) override;
 signals:
  void painterChanged();

 private:
  ShieldOutlinePainter painter_;
};

// Progress, radii and ring count are stored exactly as set, and the item adds no limits of its
// own. An animation that drives progress passes through replace() at each step, so steps that
// leave the look unchanged cause no redraw.
class PulseRingsPainterItem : public vusk::PaintedTextureItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(PulseRingsPainter)
  Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY painterChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY painterChanged)
  Q_PROPERTY(double innerRadius READ innerRadius WRITE setInnerRadius NOTIFY painterChanged)
  Q_PROPERTY(double outerRadius READ outerRadius WRITE setOuterRadius NOTIFY painterChanged)
  Q_PROPERTY(int ringCount READ ringCount WRITE setRingCount NOTIFY painterChanged)
 public:
  explicit PulseRingsPainterItem(QQuickItem* parent = nullptr);
  double progress() const { return painter_.progress; }
  void setProgress(double v);
  QColor color() const { return QColor::fromRgba(painter_.color); }
  void setColor(const QColor& c);
  double innerRadius() const { return painter_.innerRadius; }
  void setInnerRadius(double v);
  double outerRadius() const { return painter_.outerRadius; }
  void setOuterRadius(double v);
  int ringCount() const { return painter_.ringCount; }
  void setRingCount(int v);
  void paint(QPainter* painter) override;
 signals:
  void painterChanged();

 private:
  void replace(const PulseRingsPainter& next);
  PulseRingsPainter painter_;
};

// The triangle is drawn to the item's full size, so resizing the item is how its shape is changed.
class PointerTrianglePainterItem : public vusk::PaintedTextureItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(PointerTrianglePainter)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY painterChanged)
 public:
  explicit PointerTrianglePainterItem(QQuickItem* parent = nullptr);
  QColor color() const { return QColor::fromRgba(painter_.color); }
  void setColor(const QColor& c);
  void paint(QPainter* painter) override;
 signals:
  void painterChanged();

 private:
  PointerTrianglePainter painter_;
};

// The samples sit behind a pointer in the painter, so copying the painter to change the colour
// does not copy them.
class SparklinePainterItem : public vusk::PaintedTextureItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(SparklinePainter)
  // Every assignment is a new list of samples (oldest first).
  Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY painterChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY painterChanged)
 public:
  explicit SparklinePainterItem(QQuickItem* parent = nullptr);
  // Builds a new list on each call, so changing the returned list does not affect the drawing; a
  // new look needs setValues().
  QVariantList values() const;
  void setValues(const QVariantList& values);
  QColor color() const { return QColor::fromRgba(painter_.color); }
  void setColor(const QColor& c);
  void paint(QPainter* painter) override;
 signals:
  void painterChanged();

 private:
  void replace(const SparklinePainter& next);
  SparklinePainter painter_;
};

}  // namespace vusk::ui
