#pragma once

// The pill view over one selector item's content: it holds the pill's values (its springs read
// as numbers), works out from them where the content shows in its own colour and where in the
// pill's foreground colour, and publishes that plan for GlassPillBox.qml to lay its content out
// by. Setting an equal value does nothing; a changed value re-plans once and notifies only when
// the plan itself moved.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QMatrix4x4>
#include <QQuickItem>
#include <QRectF>
#include <QUrl>
#include <QVariantList>

#include "ui_kit/glass/pill_geometry.h"

namespace vusk::ui {

class GlassPillView : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
 public:
  // Which parts of the content this view draws.
  enum Part { Inside, Outside, Both };
  Q_ENUM(Part)

 private:
  Q_PROPERTY(Part part READ part WRITE setPart NOTIFY inputsChanged)
  Q_PROPERTY(double position READ position WRITE setPosition NOTIFY inputsChanged)
  Q_PROPERTY(int index READ index WRITE setIndex NOTIFY inputsChanged)
  Q_PROPERTY(double pillWidth READ pillWidth WRITE setPillWidth NOTIFY inputsChanged)
  Q_PROPERTY(double pillStretch READ pillStretch WRITE setPillStretch NOTIFY inputsChanged)
  Q_PROPERTY(double pillLift READ pillLift WRITE setPillLift NOTIFY inputsChanged)
  Q_PROPERTY(double contentShift READ contentShift WRITE setContentShift NOTIFY inputsChanged)
  Q_PROPERTY(QColor foreground READ foreground WRITE setForeground NOTIFY inputsChanged)
  Q_PROPERTY(Qt::LayoutDirection direction READ direction WRITE setDirection NOTIFY inputsChanged)

  // The plan: the outside content (own colour) is shown in up to four bands around the pill,
  // or whole and unclipped (`outsideClipped` false); the inside content (foreground colour) in
  // the pill's rectangle.
  Q_PROPERTY(bool outsideVisible READ outsideVisible NOTIFY planChanged)
  Q_PROPERTY(bool outsideClipped READ outsideClipped NOTIFY planChanged)
  Q_PROPERTY(QVariantList outsideBands READ outsideBands NOTIFY planChanged)
  Q_PROPERTY(bool insideVisible READ insideVisible NOTIFY planChanged)
  Q_PROPERTY(QRectF pillRect READ pillRect NOTIFY planChanged)
  Q_PROPERTY(QMatrix4x4 outsideMatrix READ outsideMatrix NOTIFY planChanged)
  Q_PROPERTY(QMatrix4x4 insideMatrix READ insideMatrix NOTIFY planChanged)
  // Where the scene graph runs shaders the content is cut exactly to the pill's capsule by a
  // mask (`maskShader`); elsewhere by the pill's rectangle and the bands around it.
  Q_PROPERTY(bool capsuleMask READ capsuleMask NOTIFY capsuleMaskChanged)
  Q_PROPERTY(QUrl maskShader READ maskShader CONSTANT)
  // How many changes re-planned the view, and how many of those moved the plan (for tests).
  Q_PROPERTY(int repaints READ repaints NOTIFY repainted)
  Q_PROPERTY(int planChanges READ planChanges NOTIFY planChanged)

 public:
  explicit GlassPillView(QQuickItem* parent = nullptr);

  Part part() const { return part_; }
  void setPart(Part v);
  double position() const { return state_.position; }
  void setPosition(double v);
  int index() const { return state_.index; }
  void setIndex(int v);
  double pillWidth() const { return state_.pillWidth; }
  void setPillWidth(double v);
  double pillStretch() const { return state_.pillStretch; }
  void setPillStretch(double v);
  double pillLift() const { return state_.pillLift; }
  void setPillLift(double v);
  double contentShift() const { return state_.contentShift; }
  void setContentShift(double v);
  QColor foreground() const { return foreground_; }
  void setForeground(const QColor& v);
  Qt::LayoutDirection direction() const { return direction_; }
  void setDirection(Qt::LayoutDirection v);

  bool outsideVisible() const { return plan_.outside; }
  bool outsideClipped() const { return !plan_.outsideClips.empty(); }
  QVariantList outsideBands() const;
  bool insideVisible() const { return plan_.inside; }
  QRectF pillRect() const { return plan_.pill; }
  QMatrix4x4 outsideMatrix() const { return QMatrix4x4(plan_.outsideTransform); }
  QMatrix4x4 insideMatrix() const { return QMatrix4x4(plan_.insideTransform); }
  bool capsuleMask() const { return capsuleMask_; }
  QUrl maskShader() const;
  int repaints() const { return repaints_; }
  int planChanges() const { return planChanges_; }

  const PillPlan& plan() const { return plan_; }
  static IndicatorPlacement placementOf(Part part);

 signals:
  void inputsChanged();
  void planChanged();
  void repainted();
  void capsuleMaskChanged();

 protected:
  void geometryChange(const QRectF& next, const QRectF& previous) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;

 private:
  template <typename T>
  void assign(T& field, T value);
  void replan();

  Part part_ = Both;
  PillState state_;
  QColor foreground_ = QColor(255, 255, 255);
  Qt::LayoutDirection direction_ = Qt::LeftToRight;
  PillPlan plan_;
  int repaints_ = 0;
  int planChanges_ = 0;
  bool capsuleMask_ = false;
};

}  // namespace vusk::ui
