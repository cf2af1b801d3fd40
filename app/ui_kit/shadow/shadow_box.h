#pragma once

// One box shadow as a scene item. The item's own rectangle is the box; the shadow is drawn
// around it (outside the item's bounds) from a cached picture, by image nodes, so it renders the
// same on every scene-graph backend, the software one included. Several shadows of one box are
// several items, listed in paint order.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickItem>

#include "ui_kit/shadow/shadow_image.h"

namespace vusk::ui {

class ShadowBox : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
  Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY lookChanged)
  Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY lookChanged)
  Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY lookChanged)
  Q_PROPERTY(double spread READ spread WRITE setSpread NOTIFY lookChanged)
  // One radius for every corner; a corner's own radius, when not negative, takes its place.
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY lookChanged)
  Q_PROPERTY(double topLeftRadius READ topLeftRadius WRITE setTopLeftRadius NOTIFY lookChanged)
  Q_PROPERTY(double topRightRadius READ topRightRadius WRITE setTopRightRadius NOTIFY lookChanged)
  Q_PROPERTY(
      double bottomRightRadius READ bottomRightRadius WRITE setBottomRightRadius NOTIFY lookChanged)
  Q_PROPERTY(
      double bottomLeftRadius READ bottomLeftRadius WRITE setBottomLeftRadius NOTIFY lookChanged)
  // The box's outline is left clear (for translucent boxes such as glass).
  Q_PROPERTY(bool cutOut READ cutOut WRITE setCutOut NOTIFY lookChanged)

 public:
  explicit ShadowBox(QQuickItem* parent = nullptr);

  QColor color() const { return QColor::fromRgba(look_.colour); }
  void setColor(const QColor& c);
  double offsetX() const { return look_.offsetX; }
  void setOffsetX(double v);
  double offsetY() const { return look_.offsetY; }
  void setOffsetY(double v);
  double blur() const { return look_.blur; }
  void setBlur(double v);
  double spread() const { return look_.spread; }
  void setSpread(double v);
  double radius() const { return radius_; }
  void setRadius(double v);
  double topLeftRadius() const { return corners_.topLeft; }
  void setTopLeftRadius(double v);
  double topRightRadius() const { return corners_.topRight; }
  void setTopRightRadius(double v);
  double bottomRightRadius() const { return corners_.bottomRight; }
  void setBottomRightRadius(double v);
  double bottomLeftRadius() const { return corners_.bottomLeft; }
  void setBottomLeftRadius(double v);
  bool cutOut() const { return look_.cutOut; }
  void setCutOut(bool v);

  // The look as it is drawn (the corner radii resolved).
  ShadowLook look() const;

 signals:
  void lookChanged();

 protected:
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& next, const QRectF& previous) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;

 private:
  template <typename T>
  void assign(T& field, T value);
  void refresh();

  ShadowLook look_;
  double radius_ = 0;
  CornerRadii corners_{-1, -1, -1, -1};
  ShadowPicture picture_;  // fetched on the UI thread, drawn by the scene graph
};

}  // namespace vusk::ui
