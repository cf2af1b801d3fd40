/*
 * Turns the properties of one box shadow into textured scene-graph nodes. A new property value,
 * size, screen scale or window leads to refresh(), which schedules two steps: updatePolish()
 * fetches the picture on the UI thread, then updatePaintNode() draws it as one patch or nine. The
 * steps share only picture_, so the paint step works out no look itself and makes a new texture
 * only for a new image.
 */
#include "ui_kit/shadow/shadow_box.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGTexture>
#include <memory>

namespace vusk::ui {

namespace {

// Holds the texture of one picture and the image nodes that draw its patches.
class ShadowNode : public QSGNode {
 public:
  // The list owns the image nodes: after a nine-patch gives way to a single patch, the other eight
  // stay in it without being children. Members are destroyed after this body, so the texture
  // outlives the nodes that point to it.
  ~ShadowNode() override {
    removeAllChildNodes();
    qDeleteAll(patches);
  }
  std::unique_ptr<QSGTexture> texture;
  qint64 imageKey = 0;
  QList<QSGImageNode*> patches;
};

}  // namespace

ShadowBox::ShadowBox(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

template <typename T>
void ShadowBox::assign(T& field, T value) {
  if (field == value) return;
  field = value;
  emit lookChanged();
  refresh();
}

void ShadowBox::setColor(const QColor& c) { assign(look_.colour, c.rgba()); }
void ShadowBox::setOffsetX(double v) { assign(look_.offsetX, v); }
void ShadowBox::setOffsetY(double v) { assign(look_.offsetY, v); }
void ShadowBox::setBlur(double v) { assign(look_.blur, v); }
void ShadowBox::setSpread(double v) { assign(look_.spread, v); }
void ShadowBox::setRadius(double v) { assign(radius_, v); }
void ShadowBox::setTopLeftRadius(double v) { assign(corners_.topLeft, v); }
void ShadowBox::setTopRightRadius(double v) { assign(corners_.topRight, v); }
void ShadowBox::setBottomRightRadius(double v) { assign(corners_.bottomRight, v); }
void ShadowBox::setBottomLeftRadius(double v) { assign(corners_.bottomLeft, v); }
void ShadowBox::setCutOut(bool v) { assign(look_.cutOut, v); }

ShadowLook ShadowBox::look() const {
  ShadowLook l = look_;
  // A corner counts as set from 0 up: with radius_ 12, a corner of 0 is square while one of -1
  // gets 12.
  const auto pick = [this](double own) { return own >= 0 ? own : radius_; };
  l.radii = {pick(corners_.topLeft), pick(corners_.topRight), pick(corners_.bottomRight),
             pick(corners_.bottomLeft)};
  return l;
}

void ShadowBox::refresh() {
  // Both are needed: without polish() the old picture would be drawn again, and without update()
  // the new one would not reach the node.
  polish();
  update();
}

void ShadowBox::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  if (next.size() != previous.size()) refresh();
}

void ShadowBox::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) refresh();
}

void ShadowBox::updatePolish() {
  const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  picture_ = shadowPicture(look(), size(), dpr);
}

QSGNode* ShadowBox::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  if (picture_.image.isNull() || !window()) {
    delete old;
    return nullptr;
  }
  auto* node = static_cast<ShadowNode*>(old);
  if (!node) node = new ShadowNode;
  // Copies of an image share its cache key, so a new offset that finds the same cached picture
  // moves the patches and keeps the texture.
  if (!node->texture || node->imageKey != picture_.image.cacheKey()) {
    node->texture.reset(window()->createTextureFromImage(picture_.image));
    node->imageKey = picture_.image.cacheKey();
  }
  const ShadowPicture& p = picture_;
  const QRectF t = p.target;
  const double w = p.image.width();
  const double h = p.image.height();
  QList<std::pair<QRectF, QRectF>> parts;  // (target, source) of each patch
  if (!p.ninePatch) {
    parts.append({t, QRectF(0, 0, w, h)});
  } else {
    // Fixed columns and rows keep their size in logical pixels; the middle ones stretch.
    const double scale = p.scale;
    // With a target from -10 to 110, fixed columns of 30 pixels and a scale of 2, xs is -10, 5,
    // 95, 110 and us is 0, 30, 31, 61: one source pixel covers the middle 90.
    const double xs[4] = {t.left(), t.left() + p.fixedLeft / scale,
                          t.right() - p.fixedRight / scale, t.right()};
    const double ys[4] = {t.top(), t.top() + p.fixedTop / scale, t.bottom() - p.fixedBottom / scale,
                          t.bottom()};
    const double us[4] = {0, double(p.fixedLeft), w - p.fixedRight, w};
    const double vs[4] = {0, double(p.fixedTop), h - p.fixedBottom, h};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        const QRectF target(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
        const QRectF source(QPointF(us[col], vs[row]), QPointF(us[col + 1], vs[row + 1]));
        if (target.width() > 0 && target.height() > 0) parts.append({target, source});
      }
  }
  // Patches are kept for reuse and share the node's one texture, so none of them may own it.
  while (node->patches.size() < parts.size()) {
    QSGImageNode* image = window()->createImageNode();
    image->setOwnsTexture(false);
    image->setFiltering(QSGTexture::Linear);
    node->patches.append(image);
  }
  node->removeAllChildNodes();
  for (qsizetype i = 0; i < parts.size(); ++i) {
    QSGImageNode* image = node->patches[i];
    image->setTexture(node->texture.get());
    image->setRect(parts[i].first);
    image->setSourceRect(parts[i].second);
    node->appendChildNode(image);
  }
  return node;
}

}  // namespace vusk::ui
