#pragma once

// The area in which glass refracts what lies behind it. The host arranges its content in level
// containers nested one in the next: the backdrop (every child without glass), then level 0
// (children holding glass whose backdrop holds no other glass), level 1 (glass over level-0
// glass)... Each capture pass of a shape is a live ShaderEffectSource of the container below the
// shape's level, cut to the shape's capture rectangle and sized to its capture resolution, with
// the remaining blur applied by two passes of the kit's blur shader; Qt re-renders a capture only
// when something in that container changed, so a still scene re-renders nothing.
//
// The host prepares its shapes when a frame is drawn: it maps each shape into its own
// coordinates, sizes its captures, assigns the levels and hands each shape its placement; all of
// it is compared with the previous frame and only what changed is touched. Children holding
// glass are kept above the backdrop, in declaration order within a level; content meant to be
// drawn over the glass of a host belongs outside it (or inside a glass child). Shapes of a child
// share that child's level: glass over glass within one child needs a host of its own there.
//
// A loop in the content (a LoopLayer) would re-render every capture over its container at each
// of its steps: while the host captures, it draws the loop's content in a layer of its own over
// everything it holds, which no capture pictures; a loop that lies where a shape of its level
// or above samples, or where content placed over its own lies, stays in place (it is refracted
// and covered as before). While loops are lifted, the content is drawn through a layer of its
// own, so that a loop's step draws the rest as one picture.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QRectF>
#include <QTransform>
#include <memory>
#include <vector>

#include "models/enums.h"

namespace vusk::ui {

class GlassShapeItem;
class LoopLayer;

class GlassGroupHost : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_CLASSINFO("DefaultProperty", "content")
  // "standard" or "ultra" (what the styling singleton's glassQualityOf answers); ultra when unset.
  Q_PROPERTY(QString quality READ qualityName WRITE setQualityName NOTIFY qualityChanged)
  Q_PROPERTY(QQmlListProperty<QObject> content READ content)
  // The window's device pixel ratio, which the captures are sized by.
  Q_PROPERTY(double devicePixelRatio READ devicePixelRatio NOTIFY devicePixelRatioChanged)
  // How many glass levels the last preparation used (0 without prepared glass).
  Q_PROPERTY(int levelCount READ levelCount NOTIFY levelsChanged)

 public:
  static constexpr int kMaxLevels = 4;

  explicit GlassGroupHost(QQuickItem* parent = nullptr);
  ~GlassGroupHost() override;

  LiquidGlassQuality quality() const { return quality_; }
  void setQuality(LiquidGlassQuality quality);
  QString qualityName() const;
  void setQualityName(const QString& name);
  QQmlListProperty<QObject> content();
  double devicePixelRatio() const;
  int levelCount() const { return levelCount_; }

  // The shapes that registered with this host, in paint order.
  QList<GlassShapeItem*> shapes() const;
  // The container that holds the backdrop (level -1) or the glass children of `level`.
  QQuickItem* levelContainer(int level) const;
  // The stamp of the last preparation (-1 before the first, and after the host left its window).
  long long preparedStamp() const { return preparedStamp_; }
  // How many captures are in place, and how often one was created or its rectangle, size or
  // blur changed (a still scene changes none).
  int captureCount() const;
  int captureChanges() const { return captureChanges_; }
  int preparations() const { return preparations_; }
  // The content is drawn through a layer of its own (while loops are lifted over it).
  bool contentCached() const { return contentCached_; }

  // Prepares the shapes now (the host does it by itself before each frame is drawn).
  void prepare();

  // Shapes register with their nearest host as they enter it and leave as they go.
  void registerShape(GlassShapeItem* shape);
  void unregisterShape(GlassShapeItem* shape);
  // Something about `shape` that placement reads changed: prepare again on the next frame.
  void shapeChanged(GlassShapeItem* shape);
  // Loop layers register with their nearest host as they enter it and leave as they go; one
  // whose size or visibility changed is placed again on the next frame.
  void registerLoop(LoopLayer* loop);
  void unregisterLoop(LoopLayer* loop);
  void loopChanged();

 signals:
  void qualityChanged();
  void devicePixelRatioChanged();
  void levelsChanged();

 protected:
  void componentComplete() override;
  void geometryChange(const QRectF& next, const QRectF& previous) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void updatePolish() override;

 private:
  struct Capture;
  struct LoopPlace;
  static void appendContent(QQmlListProperty<QObject>* list, QObject* object);
  static qsizetype contentCount(QQmlListProperty<QObject>* list);
  static QObject* contentAt(QQmlListProperty<QObject>* list, qsizetype index);
  static void clearContent(QQmlListProperty<QObject>* list);

  void attachToWindow(QQuickWindow* window);
  void onFrame();
  void collectShapes();
  void arrange(const std::vector<int>& childLevels);
  QQuickItem* contentChildOf(GlassShapeItem* shape) const;
  Capture* captureFor(GlassShapeItem* shape, bool frost);
  // Where each shape lies as a preparation reads it (its visibility, size and transform to the
  // host): a frame whose shapes all lie as at the last preparation needs none.
  struct ShapeView {
    const GlassShapeItem* shape = nullptr;
    bool visible = false;
    QSizeF size;
    QTransform transform;
    bool operator==(const ShapeView&) const = default;
  };
  std::vector<ShapeView> shapeViews() const;
  // Where the loops' content is drawn this frame: lifted, or in place.
  void placeLoops();
  QQuickItem* loopLayer();
  // Draws the content (every level) through a layer of its own while loops are lifted over it.
  void cacheContent(bool cached);
  int containerIndexOf(QQuickItem* item) const;

  LiquidGlassQuality quality_ = LiquidGlassQuality::ultra;
  QList<QObject*> content_;          // every object given as content, in order
  QList<QQuickItem*> contentItems_;  // the items among them, in order
  QList<QPointer<GlassShapeItem>> shapes_;
  std::vector<GlassShapeItem*> orderedShapes_;  // paint order, rebuilt when orderDirty_
  std::vector<ShapeView> preparedViews_;        // as the last preparation read them
  std::vector<QQuickItem*> containers_;         // [0] backdrop, [i + 1] level i (nested)
  QQuickItem* capturesLayer_ = nullptr;
  std::vector<std::unique_ptr<Capture>> captures_;
  std::vector<std::unique_ptr<LoopPlace>> loops_;
  QQuickItem* loopLayer_ = nullptr;  // over the top level, made on demand
  bool contentCached_ = false;
  // Where the prepared shapes that are captured sample and are drawn, with their levels.
  struct ShapeRegion {
    int level = 0;
    QRectF sampled;
    QRectF drawn;
  };
  std::vector<ShapeRegion> sampledRegions_;
  QPointer<QQuickWindow> window_;
  QMetaObject::Connection frameConnection_;
  QMetaObject::Connection sceneConnection_;
  long long preparedStamp_ = -1;
  int levelCount_ = 0;
  int captureChanges_ = 0;
  int preparations_ = 0;
  bool dirty_ = true;
  bool preparedThisFrame_ = false;
  bool orderDirty_ = true;
};

}  // namespace vusk::ui
