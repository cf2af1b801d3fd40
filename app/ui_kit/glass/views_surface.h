#pragma once

// The surface view: one capsule of glass with its shadows and light, and whatever the view holds
// drawn on top. It keeps one glass shape below its children and copies its properties onto it
// property by property: an equal value (a new but equal record, list or light) changes nothing,
// an unequal one repaints the shape once. A view of zero width or height draws no glass.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <vector>

#include "ui_kit/theme/glass.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

class GlassShapeItem;

class GlassSurfaceView : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // A GlassSettings record as an object of its field names; a field left out keeps the value a
  // new glass shape starts from.
  Q_PROPERTY(QVariant glassSettings READ glassSettingsVariant WRITE setGlassSettingsVariant NOTIFY
                 glassSettingsChanged)
  // Box shadows below the glass, each {color, dx, dy, blur, spread}.
  Q_PROPERTY(QVariantList shadows READ shadowsVariant WRITE setShadowsVariant NOTIFY shadowsChanged)
  // The entrance, 0..1, and whether it is animated (the light gathers in while it runs).
  Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
  Q_PROPERTY(bool animated READ animated WRITE setAnimated NOTIFY animatedChanged)
  // {x, y, radius, intensity} in place of the surface's own light; null for its own.
  Q_PROPERTY(QVariant lightOverride READ lightOverrideVariant WRITE setLightOverrideVariant NOTIFY
                 lightOverrideChanged)
  // The glass shape under the view's children.
  Q_PROPERTY(QQuickItem* shape READ shapeItem CONSTANT)
  // Whether glass is drawn now (both sides above 0), and how many changes repainted it.
  Q_PROPERTY(bool drawsGlass READ drawsGlass NOTIFY repainted)
  Q_PROPERTY(int repaints READ repaints NOTIFY repainted)

 public:
  explicit GlassSurfaceView(QQuickItem* parent = nullptr);
  ~GlassSurfaceView() override;

  const GlassSettings& glassSettings() const { return settings_; }
  void setGlassSettings(const GlassSettings& settings);
  const std::vector<BoxShadow>& shadows() const { return shadows_; }
  void setShadows(const std::vector<BoxShadow>& shadows);
  double progress() const { return progress_; }
  void setProgress(double v);
  bool animated() const { return animated_; }
  void setAnimated(bool v);
  const std::optional<GlassLight>& lightOverride() const { return lightOverride_; }
  void setLightOverride(const std::optional<GlassLight>& light);

  QVariant glassSettingsVariant() const;
  void setGlassSettingsVariant(const QVariant& value);
  QVariantList shadowsVariant() const;
  void setShadowsVariant(const QVariantList& value);
  QVariant lightOverrideVariant() const;
  void setLightOverrideVariant(const QVariant& value);

  GlassShapeItem* shape() const { return shape_; }
  QQuickItem* shapeItem() const;
  bool drawsGlass() const;
  int repaints() const { return repaints_; }
  // The light handed to the shape now.
  GlassLight light() const;

 signals:
  void glassSettingsChanged();
  void shadowsChanged();
  void progressChanged();
  void animatedChanged();
  void lightOverrideChanged();
  void repainted();

 protected:
  void geometryChange(const QRectF& next, const QRectF& previous) override;

 private:
  void repaint();
  void reject(const QString& message);

  GlassSettings settings_ = GlassSettings::shapeLayerInitial();
  std::vector<BoxShadow> shadows_;
  double progress_ = 0;
  bool animated_ = false;
  std::optional<GlassLight> lightOverride_;
  QPointer<GlassShapeItem> shape_;
  int repaints_ = 0;
};

}  // namespace vusk::ui
