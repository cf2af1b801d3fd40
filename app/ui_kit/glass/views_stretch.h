#pragma once

// The stretch view: while its content is dragged it stretches the content about its centre and
// moves it with the drag, without changing its layout. Setting an equal value does nothing;
// a changed one re-applies the transform once.

#include <QtQml/qqmlregistration.h>
#include <QPointF>
#include <QQuickItem>

#include "ui_kit/glass/surface_geometry.h"

namespace vusk::ui {

class StretchTransform;

class GlassStretchView : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double stretch READ stretch WRITE setStretch NOTIFY stretchChanged)
  Q_PROPERTY(QPointF dragOffset READ dragOffset WRITE setDragOffset NOTIFY dragOffsetChanged)
  // Whether the content is drawn through the stretch (false: as laid out).
  Q_PROPERTY(bool transforming READ transforming NOTIFY repainted)
  // How many times a change re-applied the transform (for tests).
  Q_PROPERTY(int repaints READ repaints NOTIFY repainted)

 public:
  explicit GlassStretchView(QQuickItem* parent = nullptr);

  double stretch() const { return stretch_; }
  void setStretch(double v);
  QPointF dragOffset() const { return dragOffset_; }
  void setDragOffset(QPointF v);
  bool transforming() const { return stretchActive(size(), stretch_, dragOffset_); }
  int repaints() const { return repaints_; }

  // The matrix the content is drawn with now (the identity when not transforming).
  StretchMatrix matrix() const { return stretchMatrix(size(), stretch_, dragOffset_); }

 signals:
  void stretchChanged();
  void dragOffsetChanged();
  void repainted();

 protected:
  void geometryChange(const QRectF& next, const QRectF& previous) override;

 private:
  void repaint();

  double stretch_ = 0;
  QPointF dragOffset_;
  int repaints_ = 0;
  StretchTransform* transform_ = nullptr;
};

}  // namespace vusk::ui
