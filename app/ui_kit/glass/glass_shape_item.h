#pragma once

// One glass shape: a rounded rectangle (the item's own rectangle, one radius for every corner)
// drawn from a GlassSettings record and a GlassLight. Inside a GlassGroupHost on a scene graph
// that runs custom shaders it samples the capture its host made of what lies behind it; anywhere
// else (the software scene graph, a failed shader load, outside its host's bounds or without a
// host) it draws the standalone form: the tint, a rim gradient and a dark hairline. Its shadows
// are drawn below it with its outline cut out, on every backend. Children draw on top of the
// glass.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <optional>

#include "ui_kit/glass/glass_shader_inputs.h"
#include "ui_kit/shadow/shadow_image.h"
#include "ui_kit/theme/glass.h"

class QSGTextureProvider;

namespace vusk::ui {

class GlassGroupHost;
class ShadowBox;

// What the host hands a shape it prepared: the preparation's stamp, the shape's level, the items
// whose textures hold its captures (the frost one only with a frost pass) and its entry block.
// A shape whose capture could not be sized (it lies outside its host) is prepared uncaptured:
// it draws nothing until a later preparation captures it.
struct GlassShapePlacement {
  long long stamp = -1;
  bool captured = true;
  int level = 0;
  QPointer<QQuickItem> mainCapture;
  QPointer<QQuickItem> frostCapture;
  QSizeF mainTextureSize;
  QSizeF frostTextureSize;
  GlassEntryBlock entry{};
  GlassSettings settings;  // after the host's quality reduction
};

class GlassShapeItem : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // The look (GlassSettings field by field; a new shape starts from the shape layer's initial
  // values).
  Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY glassChanged)
  Q_PROPERTY(double lightBias READ lightBias WRITE setLightBias NOTIFY glassChanged)
  Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY glassChanged)
  Q_PROPERTY(double frostMix READ frostMix WRITE setFrostMix NOTIFY glassChanged)
  Q_PROPERTY(double frostBlur READ frostBlur WRITE setFrostBlur NOTIFY glassChanged)
  Q_PROPERTY(double thickness READ thickness WRITE setThickness NOTIFY glassChanged)
  Q_PROPERTY(double edgeWidth READ edgeWidth WRITE setEdgeWidth NOTIFY glassChanged)
  Q_PROPERTY(double saturation READ saturation WRITE setSaturation NOTIFY glassChanged)
  Q_PROPERTY(double brightness READ brightness WRITE setBrightness NOTIFY glassChanged)
  Q_PROPERTY(double rimOpacity READ rimOpacity WRITE setRimOpacity NOTIFY glassChanged)
  Q_PROPERTY(double rimWidth READ rimWidth WRITE setRimWidth NOTIFY glassChanged)
  Q_PROPERTY(double sheen READ sheen WRITE setSheen NOTIFY glassChanged)
  Q_PROPERTY(double displacement READ displacement WRITE setDisplacement NOTIFY glassChanged)
  Q_PROPERTY(double extraSpread READ extraSpread WRITE setExtraSpread NOTIFY glassChanged)
  Q_PROPERTY(double edgeShade READ edgeShade WRITE setEdgeShade NOTIFY glassChanged)
  // One radius for every corner (at most half the shorter side is drawn).
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
  // The light, in the shape's own coordinates.
  Q_PROPERTY(QPointF lightPosition READ lightPosition WRITE setLightPosition NOTIFY lightChanged)
  Q_PROPERTY(double lightRadius READ lightRadius WRITE setLightRadius NOTIFY lightChanged)
  Q_PROPERTY(double lightIntensity READ lightIntensity WRITE setLightIntensity NOTIFY lightChanged)
  // Box shadows below the glass, each {color, dx, dy, blur, spread} (a missing number is 0).
  Q_PROPERTY(QVariantList shadows READ shadows WRITE setShadows NOTIFY shadowsChanged)
  // How it is drawn now: its depth level in its host (-1 when no host prepared it), whether a
  // host prepared it, whether the glass shader draws it (else the standalone form).
  Q_PROPERTY(int level READ level NOTIFY drawModeChanged)
  Q_PROPERTY(bool batched READ batched NOTIFY drawModeChanged)
  Q_PROPERTY(bool shaderActive READ shaderActive NOTIFY drawModeChanged)

 public:
  explicit GlassShapeItem(QQuickItem* parent = nullptr);
  ~GlassShapeItem() override;

  const GlassSettings& glassSettings() const { return settings_; }
  // An equal record changes nothing (no signal, no repaint).
  void setGlassSettings(const GlassSettings& settings);
  const GlassLight& light() const { return light_; }
  void setLight(const GlassLight& light);
  // The shadows as looks (their radii and cut-out are the shape's own).
  QList<ShadowLook> shadowLooks() const { return shadowLooks_; }
  void setShadowLooks(const QList<ShadowLook>& looks);

  QColor tint() const { return QColor::fromRgba(settings_.tint); }
  void setTint(const QColor& c);
  double lightBias() const { return settings_.lightBias; }
  void setLightBias(double v);
  double blur() const { return settings_.blur; }
  void setBlur(double v);
  double frostMix() const { return settings_.frostMix; }
  void setFrostMix(double v);
  double frostBlur() const { return settings_.frostBlur; }
  void setFrostBlur(double v);
  double thickness() const { return settings_.thickness; }
  void setThickness(double v);
  double edgeWidth() const { return settings_.edgeWidth; }
  void setEdgeWidth(double v);
  double saturation() const { return settings_.saturation; }
  void setSaturation(double v);
  double brightness() const { return settings_.brightness; }
  void setBrightness(double v);
  double rimOpacity() const { return settings_.rimOpacity; }
  void setRimOpacity(double v);
  double rimWidth() const { return settings_.rimWidth; }
  void setRimWidth(double v);
  double sheen() const { return settings_.sheen; }
  void setSheen(double v);
  double displacement() const { return settings_.displacement; }
  void setDisplacement(double v);
  double extraSpread() const { return settings_.extraSpread; }
  void setExtraSpread(double v);
  double edgeShade() const { return settings_.edgeShade; }
  void setEdgeShade(double v);
  double radius() const { return radius_; }
  void setRadius(double v);
  QPointF lightPosition() const { return light_.position; }
  void setLightPosition(QPointF p);
  double lightRadius() const { return light_.radius; }
  void setLightRadius(double v);
  double lightIntensity() const { return light_.intensity; }
  void setLightIntensity(double v);
  QVariantList shadows() const { return shadows_; }
  void setShadows(const QVariantList& shadows);

  int level() const;
  bool batched() const;
  // Prepared by its host but not captured (outside the host): no glass is drawn.
  bool drawsNothing() const { return placement_ && !placement_->captured; }
  bool shaderActive() const { return shaderActive_; }

  // The radius drawn: at most half the shorter side, never negative.
  double drawnRadius() const;
  // The four radii in the shader's corner order.
  GlassCornerRadii cornerRadii() const;

  // The host that prepares this shape (the nearest GlassGroupHost above it), if any.
  GlassGroupHost* host() const { return host_; }
  // Called by the host after each preparation; `placement` empty: not prepared (no host, or not
  // shown), drawn standalone. Repaints only when what is drawn changes.
  void setPlacement(const std::optional<GlassShapePlacement>& placement);
  // The block the shader is given (all zero until a host prepared the shape).
  const GlassFloatBlock& floatBlock() const { return block_; }

  // How often the scene graph asked this shape for its nodes (a still scene asks nothing).
  int paintNodeUpdates() const { return paintNodeUpdates_; }

 signals:
  void glassChanged();
  void radiusChanged();
  void lightChanged();
  void shadowsChanged();
  void drawModeChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& next, const QRectF& previous) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void releaseResources() override;

 private:
  template <typename T>
  void assignSetting(T GlassSettings::*field, T value);
  void lookChanged();
  void findHost();
  void syncShadows();
  // Whether the block changed.
  bool rebuildBlock();

  GlassSettings settings_ = GlassSettings::shapeLayerInitial();
  GlassLight light_;
  double radius_ = 0;
  QVariantList shadows_;
  QList<ShadowLook> shadowLooks_;
  QList<ShadowBox*> shadowItems_;
  QPointer<GlassGroupHost> host_;
  std::optional<GlassShapePlacement> placement_;
  GlassFloatBlock block_{};
  bool shaderActive_ = false;
  bool blockDirty_ = true;
  int paintNodeUpdates_ = 0;
};

}  // namespace vusk::ui
