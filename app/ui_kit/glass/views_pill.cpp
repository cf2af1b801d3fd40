#include "ui_kit/glass/views_pill.h"

#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "ui_kit/glass/glass_shader_program.h"

namespace vusk::ui {

namespace {

// Numbers count as changed unless equal; a NaN always does.
bool same(double a, double b) { return a == b; }
template <typename T>
bool same(const T& a, const T& b) {
  return a == b;
}

QString maskShaderPath() { return glassShaderFolder() + QStringLiteral("/pill_mask.frag.qsb"); }

}  // namespace

GlassPillView::GlassPillView(QQuickItem* parent) : QQuickItem(parent) { replan(); }

void GlassPillView::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change != ItemSceneChange) return;
  // The window's own scene graph decides (a window may run the software one whatever the
  // graphics API asked for), and the mask must be there.
  bool mask = false;
  if (QQuickWindow* w = data.window) {
    const QFileInfo file(maskShaderPath());
    mask = QSGRendererInterface::isApiRhiBased(w->rendererInterface()->graphicsApi()) &&
           file.exists() && file.size() > 0;
  }
  if (mask == capsuleMask_) return;
  capsuleMask_ = mask;
  emit capsuleMaskChanged();
}

QUrl GlassPillView::maskShader() const {
  // ":/x" as "qrc:/x", the form a shader effect takes.
  return QUrl(QStringLiteral("qrc") + maskShaderPath());
}

IndicatorPlacement GlassPillView::placementOf(Part part) {
  switch (part) {
    case Inside:
      return IndicatorPlacement::inside;
    case Outside:
      return IndicatorPlacement::outside;
    case Both:
      break;
  }
  return IndicatorPlacement::both;
}

template <typename T>
void GlassPillView::assign(T& field, T value) {
  if (same(field, value)) return;
  field = value;
  emit inputsChanged();
  replan();
}

void GlassPillView::setPart(Part v) { assign(part_, v); }
void GlassPillView::setPosition(double v) { assign(state_.position, v); }
void GlassPillView::setIndex(int v) { assign(state_.index, v); }
void GlassPillView::setPillWidth(double v) { assign(state_.pillWidth, v); }
void GlassPillView::setPillStretch(double v) { assign(state_.pillStretch, v); }
void GlassPillView::setPillLift(double v) { assign(state_.pillLift, v); }
void GlassPillView::setContentShift(double v) { assign(state_.contentShift, v); }
void GlassPillView::setForeground(const QColor& v) {
  // By value: the colour as drawn, however it was written.
  if (foreground_.rgba() == v.rgba()) return;
  foreground_ = v;
  emit inputsChanged();
  replan();
}
void GlassPillView::setDirection(Qt::LayoutDirection v) {
  if (direction_ == v) return;
  direction_ = v;
  state_.rightToLeft = v == Qt::RightToLeft;
  emit inputsChanged();
  replan();
}

QVariantList GlassPillView::outsideBands() const {
  QVariantList bands;
  for (const QRectF& r : plan_.outsideClips) bands.append(r);
  return bands;
}

void GlassPillView::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  if (next.size() != previous.size()) replan();
}

void GlassPillView::replan() {
  ++repaints_;
  PillPlan next = pillPlan(size(), state_, placementOf(part_));
  // A new foreground repaints the content in place: the layout stays.
  const bool moved = !(next == plan_);
  plan_ = std::move(next);
  if (moved) ++planChanges_;
  if (moved) emit planChanged();
  emit repainted();
}

}  // namespace vusk::ui
