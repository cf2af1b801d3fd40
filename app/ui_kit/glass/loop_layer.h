#pragma once

// Content that changes every few frames (a loop: a bobbing bubble, widening pulse rings), kept
// out of the glass captures. A live capture of Qt Quick re-renders whenever anything in the
// subtree it pictures changes, wherever that lies, so one loop anywhere on a page would
// re-render every capture and its blur passes on every step. A LoopLayer keeps its place and
// size in the layout; while the nearest glass host captures (shaders run) and no glass there
// refracts what lies under the layer's content, the host draws that content in a layer of its
// own, right above the content the layer belongs to and below the glass over it, where the
// LoopLayer lies, as transparent and as clipped as it would be there. The loop's own motion
// belongs inside it: the LoopLayer itself stays still. Content under glass is drawn in place,
// captured as any other.
//
//   LoopLayer { anchors.fill: parent; Item { transform: Translate { y: -3 * bob } ... } }

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>

namespace vusk::ui {

class GlassGroupHost;

class LoopLayer : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_CLASSINFO("DefaultProperty", "content")
  Q_PROPERTY(QQmlListProperty<QObject> content READ content)
  // The content is drawn in its host's loop layer now (false: in place).
  Q_PROPERTY(bool lifted READ lifted NOTIFY liftedChanged)

 public:
  explicit LoopLayer(QQuickItem* parent = nullptr);
  ~LoopLayer() override;

  QQmlListProperty<QObject> content();
  bool lifted() const { return lifted_; }
  // The item that holds the content: a child of this layer, or of the host's loop layer.
  QQuickItem* contentItem() const { return content_; }

  // The host's side: draws the content at `position` and `scale` in `container` (a host's loop
  // layer), at `opacity`; or, with a null container, in place again.
  void liftInto(QQuickItem* container, QPointF position, double scale, double opacity);
  // The host goes first.
  void forgetHost() { host_ = nullptr; }

 signals:
  void liftedChanged();

 protected:
  void geometryChange(const QRectF& next, const QRectF& previous) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;

 private:
  static void appendContent(QQmlListProperty<QObject>* list, QObject* object);
  static qsizetype contentCount(QQmlListProperty<QObject>* list);
  static QObject* contentAt(QQmlListProperty<QObject>* list, qsizetype index);
  void findHost();

  QQuickItem* content_ = nullptr;
  QList<QObject*> objects_;
  QPointer<GlassGroupHost> host_;
  bool lifted_ = false;
};

}  // namespace vusk::ui
