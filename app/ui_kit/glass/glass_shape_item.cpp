/*
 * Draws one glass shape, either through the shader with its host's captures or as a painted
 * standalone picture. Changes to look or size mark the float block dirty and notify the host,
 * which answers through setPlacement; that stores the captures, rebuilds the block and asks for a
 * repaint only if something visible changed. updatePaintNode then picks the glass node, the image
 * node or nothing. Shadows take a separate path, as child items kept in step with the shape's size
 * and drawn radius.
 */
#include "ui_kit/glass/glass_shape_item.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSGTextureProvider>
#include <algorithm>
#include <cmath>

#include "ui_kit/glass/glass_group_host.h"
#include "ui_kit/glass/glass_material.h"
#include "ui_kit/shadow/shadow_box.h"

namespace vusk::ui {

namespace {

// Holds the one child that draws the shape now: the glass node or the standalone image.
class ShapeRootNode : public QSGNode {
 public:
  // The body runs before the members are destroyed, so the image node goes before the texture it
  // points to.
  ~ShapeRootNode() override { dropChild(); }
  // Nulls both pointers, so a second call does nothing. The texture and its key stay.
  void dropChild() {
    if (glass) {
      removeChildNode(glass);
      delete glass;
      glass = nullptr;
    }
    if (image) {
      removeChildNode(image);
      delete image;
      image = nullptr;
    }
  }
  GlassNode* glass = nullptr;
  QSGImageNode* image = nullptr;
  // Owned here and not by the image node, which is told so when it is created.
  std::unique_ptr<QSGTexture> imageTexture;
  // What the standalone picture was painted for.
  struct Key {
    QSizeF size;
    double radius = 0;
    GlassSettings settings;
    double dpr = 0;
    bool operator==(const Key&) const = default;
  };
  std::optional<Key> imageKey;
};

// A missing key or a value that does not convert to a number gives 0.
double numberIn(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QLatin1String(key));
  return v.isValid() ? v.toDouble() : 0.0;
}

}  // namespace

GlassShapeItem::GlassShapeItem(QQuickItem* parent) : QQuickItem(parent) {
  // Without this flag Qt does not call updatePaintNode.
  setFlag(ItemHasContents, true);
}

GlassShapeItem::~GlassShapeItem() {
  // The shape's own address is the token, so no callback filed under it can run after the shape is
  // gone.
  cancelGlassShaderWait(this);
  if (host_) host_->unregisterShape(this);
}

// The shared body of the look setters; the member pointer picks the field. T is deduced from both
// arguments, so the value must have exactly the field's type. An equal value ends here without a
// signal or repaint.
template <typename T>
void GlassShapeItem::assignSetting(T GlassSettings::*field, T value) {
  if (settings_.*field == value) return;
  settings_.*field = value;
  emit glassChanged();
  lookChanged();
}

void GlassShapeItem::setGlassSettings(const GlassSettings& settings) {
  if (settings_ == settings) return;
  settings_ = settings;
  emit glassChanged();
  lookChanged();
}

void GlassShapeItem::setLight(const GlassLight& light) {
  if (light_ == light) return;
  light_ = light;
  emit lightChanged();
  blockDirty_ = true;
  // The standalone picture is painted without the light, so only a batched shape needs a repaint.
  // Otherwise the dirty flag waits for the next rebuild.
  if (batched()) update();
}

// The colour is kept with 8 bits per channel, so a change too fine for that counts as equal.
void GlassShapeItem::setTint(const QColor& c) { assignSetting(&GlassSettings::tint, c.rgba()); }
void GlassShapeItem::setLightBias(double v) { assignSetting(&GlassSettings::lightBias, v); }
void GlassShapeItem::setBlur(double v) { assignSetting(&GlassSettings::blur, v); }
void GlassShapeItem::setFrostMix(double v) { assignSetting(&GlassSettings::frostMix, v); }
void GlassShapeItem::setFrostBlur(double v) { assignSetting(&GlassSettings::frostBlur, v); }
void GlassShapeItem::setThickness(double v) { assignSetting(&GlassSettings::thickness, v); }
void GlassShapeItem::setEdgeWidth(double v) { assignSetting(&GlassSettings::edgeWidth, v); }
void GlassShapeItem::setSaturation(double v) { assignSetting(&GlassSettings::saturation, v); }
void GlassShapeItem::setBrightness(double v) { assignSetting(&GlassSettings::brightness, v); }
void GlassShapeItem::setRimOpacity(double v) { assignSetting(&GlassSettings::rimOpacity, v); }
void GlassShapeItem::setRimWidth(double v) { assignSetting(&GlassSettings::rimWidth, v); }
void GlassShapeItem::setSheen(double v) { assignSetting(&GlassSettings::sheen, v); }
void GlassShapeItem::setDisplacement(double v) { assignSetting(&GlassSettings::displacement, v); }
void GlassShapeItem::setExtraSpread(double v) { assignSetting(&GlassSettings::extraSpread, v); }
void GlassShapeItem::setEdgeShade(double v) { assignSetting(&GlassSettings::edgeShade, v); }

void GlassShapeItem::setRadius(double v) {
  if (radius_ == v) return;
  radius_ = v;
  emit radiusChanged();
  // The shadow boxes carry the drawn radius, so they have to follow it.
  syncShadows();
  lookChanged();
}

void GlassShapeItem::setLightPosition(QPointF p) {
  // Changes a copy and hands it to setLight, which does the comparing and signalling for all three
  // light setters.
  GlassLight l = light_;
  l.position = p;
  setLight(l);
}

void GlassShapeItem::setLightRadius(double v) {
  GlassLight l = light_;
  l.radius = v;
  setLight(l);
}

void GlassShapeItem::setLightIntensity(double v) {
  GlassLight l = light_;
  l.intensity = v;
  setLight(l);
}

void GlassShapeItem::setShadows(const QVariantList& shadows) {
  // Compares the raw list, so two spellings of the same shadows, such as a missing dx and dx 0,
  // count as a change.
  if (shadows_ == shadows) return;
  shadows_ = shadows;
  QList<ShadowLook> looks;
  for (const QVariant& entry : shadows) {
    const QVariantMap m = entry.toMap();
    ShadowLook look;
    look.colour = m.value(QStringLiteral("color")).value<QColor>().rgba();
    look.offsetX = numberIn(m, "dx");
    look.offsetY = numberIn(m, "dy");
    look.blur = numberIn(m, "blur");
    look.spread = numberIn(m, "spread");
    looks.append(look);
  }
  shadowLooks_ = looks;
  emit shadowsChanged();
  syncShadows();
}

// Goes through the variant list so that the shadows property and the looks cannot drift apart.
void GlassShapeItem::setShadowLooks(const QList<ShadowLook>& looks) {
  QVariantList list;
  for (const ShadowLook& l : looks) {
    list.append(QVariantMap{{QStringLiteral("color"), QColor::fromRgba(l.colour)},
                            {QStringLiteral("dx"), l.offsetX},
                            {QStringLiteral("dy"), l.offsetY},
                            {QStringLiteral("blur"), l.blur},
                            {QStringLiteral("spread"), l.spread}});
  }
  setShadows(list);
}

// Boxes are reused from the front: going from three looks to one deletes the last two and rewrites
// the first. Every remaining box then gets its values anew, so this may be called after any change
// of looks, size or radius.
void GlassShapeItem::syncShadows() {
  while (shadowItems_.size() > shadowLooks_.size()) delete shadowItems_.takeLast();
  while (shadowItems_.size() < shadowLooks_.size()) {
    auto* box = new ShadowBox(this);
    box->setZ(-1);  // below the glass, which never darkens: its outline is cut out
    box->setCutOut(true);
    // geometryChange only reaches boxes that already exist, so a new one takes the current size
    // here.
    box->setSize(size());
    shadowItems_.append(box);
  }
  for (qsizetype i = 0; i < shadowItems_.size(); ++i) {
    ShadowBox* box = shadowItems_[i];
    const ShadowLook& l = shadowLooks_[i];
    box->setColor(QColor::fromRgba(l.colour));
    box->setOffsetX(l.offsetX);
    box->setOffsetY(l.offsetY);
    box->setBlur(l.blur);
    box->setSpread(l.spread);
    box->setRadius(drawnRadius());
  }
}

double GlassShapeItem::drawnRadius() const {
  // A 100 by 40 shape with radius 30 draws 20. The inner max keeps the upper bound from going
  // below 0, for which std::clamp is undefined.
  return std::clamp(radius_, 0.0, std::max(0.0, std::min(width(), height()) / 2));
}

GlassCornerRadii GlassShapeItem::cornerRadii() const {
  const double r = drawnRadius();
  return {r, r, r, r};
}

int GlassShapeItem::level() const { return batched() ? placement_->level : -1; }

// The stamp must equal the host's current one, so a placement left from an earlier preparation
// does not count.
bool GlassShapeItem::batched() const {
  return placement_.has_value() && placement_->captured && host_ &&
         placement_->stamp == host_->preparedStamp();
}

// The host has to be told because the shader block is built from the placement's settings, not
// from settings_: a new look reaches the shader only with the next setPlacement. The standalone
// form reads settings_ directly, and update() is enough for it.
void GlassShapeItem::lookChanged() {
  blockDirty_ = true;
  if (host_) host_->shapeChanged(this);
  update();
}

void GlassShapeItem::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  if (next.size() != previous.size()) {
    for (ShadowBox* box : shadowItems_) box->setSize(next.size());
    // The drawn radius depends on the shorter side, so a resize can change it.
    syncShadows();
    lookChanged();
  } else if (host_) {
    // A move leaves the shape's own look alone, but its place relative to the captured backdrop is
    // now different.
    host_->shapeChanged(this);
  }
}

void GlassShapeItem::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change == ItemSceneChange || change == ItemParentHasChanged) findHost();
  // The pixel ratio is part of the standalone picture's key, so the repaint paints it at the new
  // density.
  if (change == ItemDevicePixelRatioHasChanged) update();
  if (change == ItemVisibleHasChanged && host_) host_->shapeChanged(this);
}

void GlassShapeItem::findHost() {
  GlassGroupHost* found = nullptr;
  for (QQuickItem* p = parentItem(); p; p = p->parentItem()) {
    if (auto* h = qobject_cast<GlassGroupHost*>(p)) {
      found = h;
      break;
    }
  }
  // With the same host the current placement stays in use.
  if (found == host_) return;
  if (host_) host_->unregisterShape(this);
  host_ = found;
  if (host_) host_->registerShape(this);
  // The old placement points to the previous host's captures, so the shape is drawn standalone
  // until the new host prepares it.
  setPlacement(std::nullopt);
}

void GlassShapeItem::setPlacement(const std::optional<GlassShapePlacement>& placement) {
  // As of the previous preparation (the host has raised its stamp since).
  const bool wasBatched = placement_ && placement_->captured;
  const int oldLevel = wasBatched ? placement_->level : -1;
  const bool wasShader = shaderActive_;
  // Leaves the stamp out: a preparation that brings the same captures, entry and settings under a
  // new stamp causes no repaint.
  const auto samePlacement = [](const GlassShapePlacement& a, const GlassShapePlacement& b) {
    return a.captured == b.captured && a.level == b.level && a.mainCapture == b.mainCapture &&
           a.frostCapture == b.frostCapture && a.mainTextureSize == b.mainTextureSize &&
           a.frostTextureSize == b.frostTextureSize && a.entry == b.entry &&
           a.settings == b.settings;
  };
  bool changed = placement.has_value() != placement_.has_value();
  if (!changed && placement && placement_) changed = !samePlacement(*placement, *placement_);
  // Stored even when nothing visible changed, because batched() needs the new stamp.
  placement_ = placement;
  shaderActive_ = placement_ && placement_->captured && placement_->mainCapture &&
                  loadedGlassProgram().has_value();
  if (changed) blockDirty_ = true;
  // rebuildBlock runs only when dirty and tells whether any float really differs, so a look change
  // that leaves the block equal costs no repaint.
  const bool blockChanged = blockDirty_ && rebuildBlock();
  if (changed || wasShader != shaderActive_ || (blockChanged && shaderActive_)) update();
  const bool nowBatched = placement_ && placement_->captured;
  // Emitted last, when the placement and shader flag are both stored, so a handler reading level
  // or shaderActive sees the new state.
  if (wasBatched != nowBatched || oldLevel != (nowBatched ? placement_->level : -1) ||
      wasShader != shaderActive_)
    emit drawModeChanged();
}

bool GlassShapeItem::rebuildBlock() {
  GlassFloatBlock next{};
  if (placement_ && placement_->captured) {
    // The rectangle starts at 0, 0 because the shader works in the item's own coordinates; the
    // place in the host is already in the entry block.
    const QRectF rect(0, 0, width(), height());
    next = glassFloatBlock(placement_->mainTextureSize, rect, placement_->entry,
                           glassUniforms(rect, cornerRadii(), placement_->settings, light_));
  }
  // Cleared even if the result turns out equal, otherwise every later call would build it again.
  blockDirty_ = false;
  if (next == block_) return false;
  block_ = next;
  return true;
}

void GlassShapeItem::releaseResources() { QQuickItem::releaseResources(); }

// Qt calls this on the render thread while the GUI thread waits, which is why it may read the
// item's members. The node passed in is the one returned last time, or null.
QSGNode* GlassShapeItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  ++paintNodeUpdates_;
  // Catches changes that only set the flag, such as a new light. The result is not needed, as the
  // block is copied to the material below in any case.
  if (blockDirty_) rebuildBlock();
  if (width() <= 0 || height() <= 0 || !window() || drawsNothing()) {
    // Returning null does not free the old node, so it is deleted first.
    delete old;
    return nullptr;
  }
  auto* root = static_cast<ShapeRootNode*>(old);
  if (!root) root = new ShapeRootNode;
  const QRectF rect(0, 0, width(), height());
  const std::optional<GlassProgram> program = shaderActive_ ? loadedGlassProgram() : std::nullopt;
  // mainCapture is a QPointer and may have become null since shaderActive_ was set; the shape then
  // falls through to the standalone picture.
  if (program && placement_ && placement_->mainCapture) {
    if (root->image) root->dropChild();
    // The node is given its program on construction, so other shader paths need a new node.
    if (root->glass && root->glass->glassMaterial().program() != *program) root->dropChild();
    if (!root->glass) {
      root->glass = new GlassNode(*program);
      QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
      clear.fill(Qt::transparent);
      // The node owns this single transparent pixel; the material only borrows the pointer.
      root->glass->fallback.reset(window()->createTextureFromImage(clear));
      root->glass->glassMaterial().fallback = root->glass->fallback.get();
      root->appendChildNode(root->glass);
    }
    GlassMaterial& m = root->glass->glassMaterial();
    // Both providers are fetched on every update, since a new placement can bring other capture
    // items.
    m.mainPass = placement_->mainCapture->textureProvider();
    m.frostPass = placement_->frostCapture ? placement_->frostCapture->textureProvider() : nullptr;
    m.block = block_;
    root->glass->setRect(rect);
    // The scene graph does not notice writes to a material, so without this mark the new block and
    // textures would not be drawn.
    root->glass->markDirty(QSGNode::DirtyMaterial);
    return root;
  }
  if (root->glass) {
    root->dropChild();
    // Makes sure the picture is painted anew after a spell as shader glass.
    root->imageKey.reset();
  }
  // Uses the shape's own settings, not the placement's, which carry the host's quality reduction.
  const ShapeRootNode::Key key{size(), drawnRadius(), settings_,
                               window()->effectiveDevicePixelRatio()};
  // The picture is painted again only for a change of size, radius, look or pixel ratio.
  if (!root->image || root->imageKey != key) {
    const QImage picture = paintStandaloneGlass(key.size, key.radius, key.settings, key.dpr);
    if (picture.isNull()) {
      delete root;
      return nullptr;
    }
    if (!root->image) {
      root->image = window()->createImageNode();
      // The root's unique_ptr frees the texture; if the node owned it too, it would be deleted
      // twice.
      root->image->setOwnsTexture(false);
      root->image->setFiltering(QSGTexture::Linear);
      root->appendChildNode(root->image);
    }
    root->imageTexture.reset(window()->createTextureFromImage(picture));
    root->image->setTexture(root->imageTexture.get());
    // The source is in the picture's pixels while the target below is in logical units, so the two
    // may differ in size.
    root->image->setSourceRect(QRectF(0, 0, picture.width(), picture.height()));
    root->imageKey = key;
  }
  // Set on every pass, also when the picture is reused.
  root->image->setRect(rect);
  return root;
}

}  // namespace vusk::ui
