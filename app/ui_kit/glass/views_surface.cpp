/*
 * Drives a child glass shape from the view's stored values. The typed setters store a changed
 * value, signal it and call repaint(), which pushes the whole state to the shape and ends with
 * repainted. The variant setters parse first and then go through the typed ones, so both ways in
 * share one equality check. A size change reaches repaint() through geometryChange().
 */
#include "ui_kit/glass/views_surface.h"

#include <QtQml/qqmlinfo.h>

#include "ui_kit/glass/glass_group_host.h"
#include "ui_kit/glass/glass_shape_item.h"
#include "ui_kit/glass/surface_geometry.h"
#include "ui_kit/glass/surface_values.h"

namespace vusk::ui {

GlassSurfaceView::GlassSurfaceView(QQuickItem* parent)
    : QQuickItem(parent), shape_(new GlassShapeItem(this)) {
  // Made before any child the view is given, so it stays below them.
  shape_->setObjectName(QStringLiteral("glassSurfaceShape"));
  shape_->setVisible(false);
  repaint();
  // The first pass counted itself; the count is to cover changes after construction only.
  repaints_ = 0;
}

GlassSurfaceView::~GlassSurfaceView() = default;

QQuickItem* GlassSurfaceView::shapeItem() const { return shape_; }

bool GlassSurfaceView::drawsGlass() const { return surfaceDrawsGlass(size()); }

GlassLight GlassSurfaceView::light() const {
  return surfaceLight(size(), progress_, animated_, lightOverride_);
}

void GlassSurfaceView::setGlassSettings(const GlassSettings& settings) {
  if (settings_ == settings) return;
  settings_ = settings;
  // Handlers run before the shape is updated; one that needs the shape's new state should wait for
  // repainted.
  emit glassSettingsChanged();
  repaint();
}

void GlassSurfaceView::setShadows(const std::vector<BoxShadow>& shadows) {
  if (shadows_ == shadows) return;
  shadows_ = shadows;
  emit shadowsChanged();
  repaint();
}

void GlassSurfaceView::setProgress(double v) {
  // A NaN is never equal, so it always counts as a change.
  if (progress_ == v) return;
  progress_ = v;
  emit progressChanged();
  repaint();
}

void GlassSurfaceView::setAnimated(bool v) {
  if (animated_ == v) return;
  animated_ = v;
  emit animatedChanged();
  repaint();
}

void GlassSurfaceView::setLightOverride(const std::optional<GlassLight>& light) {
  if (lightOverride_ == light) return;
  lightOverride_ = light;
  emit lightOverrideChanged();
  repaint();
}

QVariant GlassSurfaceView::glassSettingsVariant() const {
  return glassSettingsToVariant(settings_);
}

void GlassSurfaceView::setGlassSettingsVariant(const QVariant& value) {
  // Missing fields are filled from the initial record, not from settings_, so two partial writes
  // do not add up: the second replaces the first.
  const auto read = glassSettingsFromVariant(value, GlassSettings::shapeLayerInitial());
  if (read.error) return reject(read.error->message());
  setGlassSettings(read.value);
}

QVariantList GlassSurfaceView::shadowsVariant() const { return boxShadowsToVariant(shadows_); }

void GlassSurfaceView::setShadowsVariant(const QVariantList& value) {
  const auto read = boxShadowsFromVariant(value);
  if (read.error) return reject(read.error->message());
  setShadows(read.value);
}

QVariant GlassSurfaceView::lightOverrideVariant() const {
  return glassLightToVariant(lightOverride_);
}

void GlassSurfaceView::setLightOverrideVariant(const QVariant& value) {
  const auto read = glassLightFromVariant(value);
  if (read.error) return reject(read.error->message());
  setLightOverride(read.value);
}

void GlassSurfaceView::reject(const QString& message) {
  // What the view held stays in force.
  qmlWarning(this) << message;
}

void GlassSurfaceView::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  // A plain move needs no pass, as the shape is a child and moves with the view.
  if (next.size() != previous.size()) repaint();
}

void GlassSurfaceView::repaint() {
  ++repaints_;
  // The pointer turns null if the shape is destroyed first; the count and the signal still go on.
  if (shape_) {
    const bool glass = drawsGlass();
    // While no glass is drawn the shape keeps its old values. Changes wait in the members, and the
    // first pass with a usable size copies them all.
    if (glass) {
      shape_->setSize(size());
      shape_->setRadius(surfaceCornerRadius(size()));
      shape_->setGlassSettings(settings_);
      shape_->setLight(light());
      shape_->setShadows(boxShadowsToVariant(shadows_));
    }
    // An empty surface lets its shape go (and with it the shape's drawing and shadows).
    shape_->setVisible(glass);
  }
  emit repainted();
}

}  // namespace vusk::ui
