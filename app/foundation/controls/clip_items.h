#pragma once

// The clip shapes as scene items: each fills its shape's outline with a colour (the highlight
// the home screen clips), anti-aliased. The outline is recomputed on every change of size,
// rectangle or text direction.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include "foundation/controls/painted_texture_item.h"

namespace vusk {

class PillClipItem : public PaintedTextureItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(PillClip)
  // The rectangle to clip to, measured as for left-to-right text.
  Q_PROPERTY(QRectF clipRect READ clipRect WRITE setClipRect NOTIFY shapeChanged)
  Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY shapeChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(QRectF shapeRect READ shapeRect NOTIFY shapeChanged)
  Q_PROPERTY(double radius READ radius NOTIFY shapeChanged)
 public:
  explicit PillClipItem(QQuickItem* parent = nullptr);
  QRectF clipRect() const { return clipRect_; }
  void setClipRect(const QRectF& r);
  bool rightToLeft() const { return rightToLeft_; }
  void setRightToLeft(bool rtl);
  QColor color() const { return color_; }
  void setColor(const QColor& c);
  QRectF shapeRect() const;
  double radius() const;
  QPainterPath path() const;
  void paint(QPainter* painter) override;

 signals:
  void shapeChanged();
  void colorChanged();

 private:
  QRectF clipRect_;
  bool rightToLeft_ = false;
  QColor color_ = Qt::transparent;
};

class ShieldClipItem : public PaintedTextureItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(ShieldClip)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
 public:
  explicit ShieldClipItem(QQuickItem* parent = nullptr);
  QColor color() const { return color_; }
  void setColor(const QColor& c);
  QPainterPath path() const;
  void paint(QPainter* painter) override;

 signals:
  void colorChanged();

 private:
  QColor color_ = Qt::transparent;
};

// The section header style of a skin palette for QML ("ios" or "plain").
class SectionHeaderStyleInfo : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)
  Q_PROPERTY(double fontSize READ fontSize NOTIFY changed)
  Q_PROPERTY(double lineHeight READ lineHeight NOTIFY changed)
  Q_PROPERTY(int weight READ weight NOTIFY changed)
  Q_PROPERTY(double leftPadding READ leftPadding NOTIFY changed)
  Q_PROPERTY(double topPadding READ topPadding NOTIFY changed)
  Q_PROPERTY(double rightPadding READ rightPadding NOTIFY changed)
  Q_PROPERTY(double bottomPadding READ bottomPadding NOTIFY changed)
  Q_PROPERTY(int maxLines READ maxLines NOTIFY changed)
 public:
  using QObject::QObject;
  QString skin() const { return skin_; }
  void setSkin(const QString& s);
  double fontSize() const;
  double lineHeight() const;
  int weight() const;
  double leftPadding() const;
  double topPadding() const;
  double rightPadding() const;
  double bottomPadding() const;
  int maxLines() const;

 signals:
  void changed();

 private:
  QString skin_ = QStringLiteral("plain");
};

// The pointer kinds that may drag-scroll, for the scroll behaviour of lists and pages.
class DragScrollDevicesInfo : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(DragScrollDevices)
  QML_SINGLETON
  Q_PROPERTY(QStringList kinds READ kinds CONSTANT)
 public:
  using QObject::QObject;
  QStringList kinds() const;
  Q_INVOKABLE bool allows(const QString& kind) const { return kinds().contains(kind); }
};

}  // namespace vusk
