#pragma once

// Three small layout boxes of one child each:
// - ShrinkToFitBox shrinks its child by at most 10 % so that it fits the available height (laid
//   out larger by the same factor and painted scaled about the top-left corner);
// - FixedHeightBox is as high as it is told, whatever its child;
// - SlideInBox slides its child in from the right edge as `reveal` goes from 0 to 1 and reports
//   the child's size whenever it changes.

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>
#include <QSizeF>
#include <functional>
#include <optional>

namespace vusk::ui {

// The lower limit of ShrinkToFitBox's scale; its `minScale` is taken but this limit stays.
inline constexpr double kShrinkToFitMinScale = 0.9;

// The scale for a box of w × h whose child needs `heightAtWidth(width)` high at that width:
// two refining passes of s = h / height(w / s) within 0.9 … 1. 1 without a usable size or when
// the child reports no height.
double shrinkToFitScale(double w, double h, const std::function<double(double)>& heightAtWidth);

// The box's size: 0 wide by `height` high, within the constraints.
QSizeF fixedHeightBoxSize(QSizeF minimum, QSizeF maximum, double height);

// Where the child's left edge lies: the box's width less the revealed part of the child.
double slideInChildX(double boxWidth, double childWidth, double reveal);

class ShrinkToFitBox : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double minScale READ minScale WRITE setMinScale NOTIFY minScaleChanged)
  Q_PROPERTY(double fitScale READ fitScale NOTIFY fitScaleChanged)
 public:
  explicit ShrinkToFitBox(QQuickItem* parent = nullptr);
  double minScale() const { return minScale_; }
  void setMinScale(double v);
  double fitScale() const { return scale_; }

 protected:
  void geometryChange(const QRectF& next, const QRectF& previous) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void updatePolish() override;

 signals:
  void minScaleChanged();
  void fitScaleChanged();

 private:
  QQuickItem* child() const;
  double minScale_ = kShrinkToFitMinScale;
  double scale_ = 1;
  bool laying_ = false;
};

class SlideInBox : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double reveal READ reveal WRITE setReveal NOTIFY revealChanged)
 public:
  explicit SlideInBox(QQuickItem* parent = nullptr);
  double reveal() const { return reveal_; }
  void setReveal(double v);
  std::optional<QSizeF> reportedSize() const { return reported_; }

 signals:
  void revealChanged();
  // The child's size, once for each new size.
  void childSize(QSizeF size);

 protected:
  void geometryChange(const QRectF& next, const QRectF& previous) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void updatePolish() override;

 private:
  QQuickItem* child() const;
  double reveal_ = 0;
  std::optional<QSizeF> reported_;
};

}  // namespace vusk::ui
