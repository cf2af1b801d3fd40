/*
 * Holds a loop's children in an inner item, content_, which the glass host can draw elsewhere
 * while the layer keeps its place in the layout. QML children enter through the list functions and
 * land in content_. findHost registers the layer with its nearest host; geometry and visibility
 * changes are then reported there, and the host answers through liftInto.
 */
#include "ui_kit/glass/loop_layer.h"

#include "ui_kit/glass/glass_group_host.h"

namespace vusk::ui {

LoopLayer::LoopLayer(QQuickItem* parent) : QQuickItem(parent), content_(new QQuickItem(this)) {
  content_->setObjectName(QStringLiteral("loopLayerContent"));
  // With the origin at the top left, liftInto's position is where the content's corner lands at
  // any scale; a centre origin would shift a 100 wide item by 25 at scale 0.5.
  content_->setTransformOrigin(QQuickItem::TopLeft);
}

LoopLayer::~LoopLayer() {
  if (host_) host_->unregisterLoop(this);
}

QQmlListProperty<QObject> LoopLayer::content() {
  // The last null leaves out the clear function: QML can append, count and read entries, but not
  // empty the list.
  return QQmlListProperty<QObject>(this, nullptr, &LoopLayer::appendContent,
                                   &LoopLayer::contentCount, &LoopLayer::contentAt, nullptr);
}

void LoopLayer::appendContent(QQmlListProperty<QObject>* list, QObject* object) {
  auto* layer = static_cast<LoopLayer*>(list->object);
  if (!object) return;
  layer->objects_.append(object);
  // Keeps objects_ free of dangling pointers when a child is deleted on its own; naming the layer
  // as context ends the connection with it.
  QObject::connect(object, &QObject::destroyed, layer,
                   [layer](QObject* gone) { layer->objects_.removeAll(gone); });
  if (auto* item = qobject_cast<QQuickItem*>(object))
    item->setParentItem(layer->content_);
  else
    object->setParent(layer);
}

qsizetype LoopLayer::contentCount(QQmlListProperty<QObject>* list) {
  return static_cast<LoopLayer*>(list->object)->objects_.size();
}

QObject* LoopLayer::contentAt(QQmlListProperty<QObject>* list, qsizetype index) {
  return static_cast<LoopLayer*>(list->object)->objects_.value(index);
}

void LoopLayer::liftInto(QQuickItem* container, QPointF position, double scale, double opacity) {
  if (!container) {
    container = this;
    position = QPointF(0, 0);
    scale = 1;
    opacity = 1;
  }
  // Only the visual parent changes. The layer stays the QObject parent, so lifted content is still
  // deleted with it.
  if (content_->parentItem() != container) content_->setParentItem(container);
  if (content_->position() != position) content_->setPosition(position);
  if (content_->scale() != scale) content_->setScale(scale);
  if (content_->opacity() != opacity) content_->setOpacity(opacity);
  const bool lifted = container != this;
  if (lifted == lifted_) return;
  // Stored before the signal, so handlers already read the new value.
  lifted_ = lifted;
  emit liftedChanged();
}

void LoopLayer::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  // While lifted, content_ has another parent item, so its size must be copied from the layer
  // explicitly.
  if (next.size() != previous.size()) content_->setSize(next.size());
  if (host_) host_->loopChanged();
}

void LoopLayer::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change == ItemSceneChange || change == ItemParentHasChanged) findHost();
  if (change == ItemVisibleHasChanged && host_) host_->loopChanged();
}

void LoopLayer::findHost() {
  GlassGroupHost* found = nullptr;
  for (QQuickItem* p = parentItem(); p && !found; p = p->parentItem())
    found = qobject_cast<GlassGroupHost*>(p);
  // Finding the same host again must not register the layer twice.
  if (found == host_) return;
  if (host_) host_->unregisterLoop(this);
  host_ = found;
  if (host_) host_->registerLoop(this);
}

}  // namespace vusk::ui
