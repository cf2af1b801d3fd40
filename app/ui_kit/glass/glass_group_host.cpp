#include "ui_kit/glass/glass_group_host.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

#include "ui_kit/glass/glass_capture.h"
#include "ui_kit/glass/glass_shader_program.h"
#include "ui_kit/glass/glass_shape_item.h"
#include "ui_kit/glass/loop_layer.h"
#include "ui_kit/theme/glass.h"

namespace vusk::ui {

namespace {

const QUrl kCaptureUrl(QStringLiteral("qrc:/Vusk/UiKit/glass/GlassCapture.qml"));

// A plain container item: the host's level containers and the layer of its captures.
QQuickItem* makeContainer(QQuickItem* host, const char* name) {
  auto* item = new QQuickItem(host);
  item->setObjectName(QLatin1String(name));
  return item;
}

// Room around a loop's content for what its items draw beyond their rectangles (shadows, a
// bob's travel).
constexpr double kLoopReach = 24;

QUrl resourceUrl(const QString& path) {
  return path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + path)
                                           : QUrl::fromLocalFile(path);
}

}  // namespace

// One capture pass of one shape: the GlassCapture item and what it was last given.
struct GlassGroupHost::Capture {
  QPointer<GlassShapeItem> shape;
  bool frost = false;
  std::unique_ptr<QQuickItem> item;
  int level = -1;
  QRectF sourceRect;
  QSize textureSize;
  double extraSigma = -1;
  QQuickItem* output() const {
    return item ? item->property("output").value<QQuickItem*>() : nullptr;
  }
};

// One loop layer of the content and the item its content is drawn in while lifted (it clips as
// the loop's ancestors do).
struct GlassGroupHost::LoopPlace {
  QPointer<LoopLayer> loop;
  std::unique_ptr<QQuickItem> clip = std::make_unique<QQuickItem>();
};

GlassGroupHost::GlassGroupHost(QQuickItem* parent) : QQuickItem(parent) {
  capturesLayer_ = makeContainer(this, "glassCaptures");
  // Nested one in the next: the backdrop innermost, the top level a child of the host, drawn
  // over the captures' layer.
  containers_.push_back(makeContainer(this, "glassBackdrop"));
  for (int level = 0; level < kMaxLevels; ++level) {
    QQuickItem* container = makeContainer(this, "glassLevel");
    container->setObjectName(QStringLiteral("glassLevel%1").arg(level));
    containers_.back()->setParentItem(container);
    containers_.push_back(container);
  }
  containers_.back()->stackAfter(capturesLayer_);
}

GlassGroupHost::~GlassGroupHost() {
  if (frameConnection_) disconnect(frameConnection_);
  cancelGlassShaderWait(this);
  for (const auto& place : loops_) {
    if (!place->loop) continue;
    place->loop->liftInto(nullptr, {}, 1, 1);
    place->loop->forgetHost();
  }
  loops_.clear();
  captures_.clear();
  for (const QPointer<GlassShapeItem>& shape : shapes_)
    if (shape) shape->setPlacement(std::nullopt);
}

void GlassGroupHost::setQuality(LiquidGlassQuality quality) {
  if (quality_ == quality) return;
  quality_ = quality;
  emit qualityChanged();
  dirty_ = true;
  polish();
}

QString GlassGroupHost::qualityName() const {
  return quality_ == LiquidGlassQuality::standard ? QStringLiteral("standard")
                                                  : QStringLiteral("ultra");
}

void GlassGroupHost::setQualityName(const QString& name) {
  setQuality(name == QLatin1String("standard") ? LiquidGlassQuality::standard
                                               : LiquidGlassQuality::ultra);
}

QQmlListProperty<QObject> GlassGroupHost::content() {
  return QQmlListProperty<QObject>(this, nullptr, &GlassGroupHost::appendContent,
                                   &GlassGroupHost::contentCount, &GlassGroupHost::contentAt,
                                   &GlassGroupHost::clearContent);
}

void GlassGroupHost::appendContent(QQmlListProperty<QObject>* list, QObject* object) {
  auto* host = static_cast<GlassGroupHost*>(list->object);
  if (!object) return;
  host->content_.append(object);
  // Content deleted from outside (a Loader's, a test's) leaves the lists at once.
  QObject::connect(object, &QObject::destroyed, host, [host](QObject* gone) {
    host->content_.removeAll(gone);
    host->contentItems_.removeIf(
        [gone](QQuickItem* i) { return static_cast<QObject*>(i) == gone; });
    host->orderDirty_ = true;
    host->dirty_ = true;
    host->polish();
  });
  if (auto* item = qobject_cast<QQuickItem*>(object)) {
    host->contentItems_.append(item);
    item->setParentItem(host->containers_.front());
    host->orderDirty_ = true;
  } else {
    object->setParent(host);
  }
  host->dirty_ = true;
  host->polish();
}

qsizetype GlassGroupHost::contentCount(QQmlListProperty<QObject>* list) {
  return static_cast<GlassGroupHost*>(list->object)->content_.size();
}

QObject* GlassGroupHost::contentAt(QQmlListProperty<QObject>* list, qsizetype index) {
  return static_cast<GlassGroupHost*>(list->object)->content_.value(index);
}

void GlassGroupHost::clearContent(QQmlListProperty<QObject>* list) {
  auto* host = static_cast<GlassGroupHost*>(list->object);
  for (QQuickItem* item : host->contentItems_) item->setParentItem(nullptr);
  host->content_.clear();
  host->contentItems_.clear();
  host->orderDirty_ = true;
  host->dirty_ = true;
  host->polish();
}

double GlassGroupHost::devicePixelRatio() const {
  return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

QList<GlassShapeItem*> GlassGroupHost::shapes() const {
  QList<GlassShapeItem*> out;
  for (const QPointer<GlassShapeItem>& s : shapes_)
    if (s) out.append(s);
  return out;
}

QQuickItem* GlassGroupHost::levelContainer(int level) const {
  const int index = std::clamp(level + 1, 0, kMaxLevels);
  return containers_[static_cast<std::size_t>(index)];
}

int GlassGroupHost::captureCount() const { return static_cast<int>(captures_.size()); }

void GlassGroupHost::registerShape(GlassShapeItem* shape) {
  if (!shapes_.contains(shape)) shapes_.append(shape);
  orderDirty_ = true;
  dirty_ = true;
  polish();
}

void GlassGroupHost::unregisterShape(GlassShapeItem* shape) {
  shapes_.removeAll(shape);
  orderDirty_ = true;
  std::erase_if(captures_, [shape](const std::unique_ptr<Capture>& c) {
    return !c->shape || c->shape == shape;
  });
  dirty_ = true;
  polish();
}

void GlassGroupHost::shapeChanged(GlassShapeItem*) {
  dirty_ = true;
  polish();
}

void GlassGroupHost::registerLoop(LoopLayer* loop) {
  for (const auto& place : loops_)
    if (place->loop == loop) return;
  auto place = std::make_unique<LoopPlace>();
  place->loop = loop;
  place->clip->setObjectName(QStringLiteral("glassLoopClip"));
  loops_.push_back(std::move(place));
  loopChanged();
}

void GlassGroupHost::unregisterLoop(LoopLayer* loop) {
  std::erase_if(loops_, [loop](const std::unique_ptr<LoopPlace>& place) {
    if (place->loop && place->loop != loop) return false;
    // Its content goes back before the item it is drawn in goes.
    if (place->loop) place->loop->liftInto(nullptr, {}, 1, 1);
    return true;
  });
}

void GlassGroupHost::loopChanged() {
  polish();
  if (window()) window()->update();
}

int GlassGroupHost::containerIndexOf(QQuickItem* item) const {
  for (QQuickItem* at = item; at && at != this; at = at->parentItem()) {
    const auto found = std::find(containers_.begin(), containers_.end(), at->parentItem());
    if (found != containers_.end()) return static_cast<int>(found - containers_.begin());
  }
  return -1;
}

QQuickItem* GlassGroupHost::loopLayer() {
  if (!loopLayer_) {
    // Over everything the host holds, so that no capture of it pictures the loops.
    loopLayer_ = makeContainer(this, "glassLoops");
    loopLayer_->stackAfter(containers_.back());
  }
  return loopLayer_;
}

void GlassGroupHost::placeLoops() {
  // Without captures nothing re-renders for a loop: every loop stays in place.
  const bool capturing = !captures_.empty();
  bool lifted = false;
  const QRectF hostRect(0, 0, width(), height());
  for (const auto& place : loops_) {
    LoopLayer* loop = place->loop;
    if (!loop) continue;
    const int c = capturing && loop->isVisible() ? containerIndexOf(loop) : -1;
    QQuickItem* into = nullptr;
    QPointF at;
    double scale = 1;
    double opacity = 1;
    if (c >= 0) {
      const QTransform t = loop->itemTransform(this, nullptr);
      const bool upright = t.type() <= QTransform::TxScale && t.m11() > 0 && t.m11() == t.m22();
      const QRectF reach = QRectF(0, 0, loop->width(), loop->height())
                               .united(loop->contentItem()->childrenRect())
                               .adjusted(-kLoopReach, -kLoopReach, kLoopReach, kLoopReach);
      const QRectF bounds = t.mapRect(reach);
      // Lifted, the content is drawn over everything of the host. It stays in place where a
      // shape that pictures its container samples (container c holds the glass of level
      // c - 1, pictured by the levels from c on), where glass of its own container is drawn,
      // or where content placed over its container lies.
      bool covered =
          std::any_of(sampledRegions_.begin(), sampledRegions_.end(), [&](const auto& r) {
            return (r.level >= c && glassRectsOverlap(r.sampled, bounds)) ||
                   (r.level == c - 1 && glassRectsOverlap(r.drawn, bounds));
          });
      for (QQuickItem* item : contentItems_) {
        const int at = containerIndexOf(item);
        if (covered || at <= c) continue;
        covered = glassRectsOverlap(
            item->mapRectToItem(this, QRectF(0, 0, item->width(), item->height())), bounds);
      }
      if (upright && !covered) {
        QRectF clip = hostRect;
        bool clipped = false;
        for (QQuickItem* i = loop; i && i != this; i = i->parentItem()) {
          opacity *= i->opacity();
          if (!i->clip()) continue;
          clip = clip.intersected(i->mapRectToItem(this, QRectF(0, 0, i->width(), i->height())));
          clipped = true;
        }
        QQuickItem* holder = place->clip.get();
        QQuickItem* layer = loopLayer();
        if (holder->parentItem() != layer) holder->setParentItem(layer);
        if (holder->position() != clip.topLeft()) holder->setPosition(clip.topLeft());
        if (holder->size() != clip.size()) holder->setSize(clip.size());
        if (holder->clip() != clipped) holder->setClip(clipped);
        into = holder;
        at = t.map(QPointF(0, 0)) - clip.topLeft();
        scale = t.m11();
      }
    }
    loop->liftInto(into, at, scale, opacity);
    lifted = lifted || into;
  }
  cacheContent(lifted);
}

void GlassGroupHost::cacheContent(bool cached) {
  if (cached == contentCached_) return;
  // The scene graph draws the whole window at every frame: while loops step over it, the rest
  // of the content (its glass shaders, gradients and texts) is drawn once into a layer, which
  // each frame then only copies.
  QObject* layer = containers_.back()->property("layer").value<QObject*>();
  if (!layer) return;
  layer->setProperty("enabled", cached);
  contentCached_ = cached;
}

void GlassGroupHost::componentComplete() {
  QQuickItem::componentComplete();
  dirty_ = true;
  polish();
}

void GlassGroupHost::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  if (next.size() != previous.size()) {
    for (QQuickItem* c : containers_) c->setSize(next.size());
    dirty_ = true;
    polish();
  }
}

void GlassGroupHost::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change == ItemSceneChange) attachToWindow(data.window);
  if (change == ItemDevicePixelRatioHasChanged) {
    emit devicePixelRatioChanged();
    dirty_ = true;
    polish();
  }
}

void GlassGroupHost::attachToWindow(QQuickWindow* window) {
  if (frameConnection_) disconnect(frameConnection_);
  if (sceneConnection_) disconnect(sceneConnection_);
  frameConnection_ = {};
  sceneConnection_ = {};
  if (window_ && window_ != window) {
    // Leaving the window: the captures go, and the shapes draw standalone until prepared again.
    raiseGlassFrameStamp();
    preparedStamp_ = -1;
    captures_.clear();
    sampledRegions_.clear();
    placeLoops();
    for (const QPointer<GlassShapeItem>& shape : shapes_)
      if (shape) shape->setPlacement(std::nullopt);
  }
  window_ = window;
  if (window) {
    // Before every frame: the cheap comparison that notices a shape moved with an ancestor.
    frameConnection_ = connect(window, &QQuickWindow::afterAnimating, this,
                               &GlassGroupHost::onFrame, Qt::DirectConnection);
    // Whether shaders run is known once the scene graph starts: prepare again then.
    sceneConnection_ = connect(
        window, &QQuickWindow::sceneGraphInitialized, this,
        [this] {
          dirty_ = true;
          polish();
        },
        Qt::QueuedConnection);
    emit devicePixelRatioChanged();
    dirty_ = true;
    polish();
  }
}

QQuickItem* GlassGroupHost::contentChildOf(GlassShapeItem* shape) const {
  for (QQuickItem* item = shape; item; item = item->parentItem()) {
    QQuickItem* parent = item->parentItem();
    if (parent && std::find(containers_.begin(), containers_.end(), parent) != containers_.end())
      return contentItems_.contains(item) ? item : nullptr;
  }
  return nullptr;
}

GlassGroupHost::Capture* GlassGroupHost::captureFor(GlassShapeItem* shape, bool frost) {
  for (const auto& c : captures_)
    if (c->shape == shape && c->frost == frost) return c.get();
  QQmlEngine* engine = qmlEngine(this);
  if (!engine) engine = qmlEngine(shape);
  if (!engine) return nullptr;
  QQmlComponent component(engine, kCaptureUrl);
  auto* object = qobject_cast<QQuickItem*>(component.create(qmlContext(this)));
  if (!object) return nullptr;
  auto capture = std::make_unique<Capture>();
  capture->shape = shape;
  capture->frost = frost;
  capture->item.reset(object);
  capture->level = -1;
  object->setParentItem(capturesLayer_);
  captures_.push_back(std::move(capture));
  return captures_.back().get();
}

void GlassGroupHost::arrange(const std::vector<int>& childLevels) {
  // Each content item into the container of its level (the backdrop for -1), keeping the
  // declaration order within each container; nothing moves when nothing changed.
  bool moved = false;
  for (qsizetype i = 0; i < contentItems_.size(); ++i) {
    QQuickItem* item = contentItems_[i];
    QQuickItem* target = levelContainer(childLevels[static_cast<std::size_t>(i)]);
    if (item->parentItem() != target) {
      item->setParentItem(target);
      moved = true;
    }
  }
  if (!moved) return;
  for (std::size_t c = 0; c < containers_.size(); ++c) {
    QQuickItem* previous = c == 0 ? nullptr : containers_[c - 1];
    for (QQuickItem* item : contentItems_) {
      if (item->parentItem() != containers_[c]) continue;
      if (previous) item->stackAfter(previous);
      previous = item;
    }
  }
}

void GlassGroupHost::collectShapes() {
  // The shapes in paint order: by content item, then depth first within it (a host inside keeps
  // its own shapes). Walked again only when a shape or a content item came or went.
  orderedShapes_.clear();
  for (QQuickItem* item : contentItems_) {
    std::vector<QQuickItem*> stack{item};
    while (!stack.empty()) {
      QQuickItem* at = stack.back();
      stack.pop_back();
      if (auto* shape = qobject_cast<GlassShapeItem*>(at); shape && shape->host() == this)
        orderedShapes_.push_back(shape);
      if (at != item && qobject_cast<GlassGroupHost*>(at)) continue;
      const QList<QQuickItem*> children = at->childItems();
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
  }
  // A shape that registered but lies outside the content (given to the host as a plain child)
  // is still prepared, after the others.
  for (const QPointer<GlassShapeItem>& shape : shapes_)
    if (shape && std::find(orderedShapes_.begin(), orderedShapes_.end(), shape.data()) ==
                     orderedShapes_.end())
      orderedShapes_.push_back(shape);
  orderDirty_ = false;
}

void GlassGroupHost::prepare() {
  if (!window()) return;
  ++preparations_;
  preparedStamp_ = raiseGlassFrameStamp();
  const double dpr = devicePixelRatio();
  const QRectF hostBounds(0, 0, width(), height());

  if (orderDirty_) collectShapes();
  const std::vector<GlassShapeItem*> ordered = orderedShapes_;
  preparedViews_ = shapeViews();

  const std::optional<GlassProgram> program =
      ordered.empty() ? std::nullopt
                      : glassShaderProgram(window(), this, [self = QPointer<GlassGroupHost>(this)] {
                          if (!self) return;
                          self->dirty_ = true;
                          self->polish();
                          if (self->window()) self->window()->update();
                        });

  struct Accepted {
    GlassShapeItem* shape;
    GlassTransform m;
    QRectF bounds;
    GlassSettings settings;
    GlassCaptureSize main;
    std::optional<GlassCaptureSize> frost;
  };
  std::vector<Accepted> accepted;
  std::vector<GlassLevelEntry> levelEntries;
  for (GlassShapeItem* shape : ordered) {
    if (!shape->isVisible() || shape->width() <= 0 || shape->height() <= 0) {
      shape->setPlacement(std::nullopt);
      continue;
    }
    const QTransform t = shape->itemTransform(this, nullptr);
    const GlassTransform m{t.m11(), t.m22(), t.dx(), t.dy()};
    const QRectF bounds = t.mapRect(QRectF(0, 0, shape->width(), shape->height()));
    const double scale = std::max(std::abs(m.scaleX), std::abs(m.scaleY));
    const GlassSettings settings = settingsForQuality(shape->glassSettings(), quality_);
    const auto main =
        glassCaptureSize(glassCaptureInput(bounds, scale, hostBounds, dpr, settings, false));
    if (!main) {
      GlassShapePlacement uncaptured;
      uncaptured.stamp = preparedStamp_;
      uncaptured.captured = false;
      shape->setPlacement(uncaptured);
      continue;
    }
    std::optional<GlassCaptureSize> frost;
    if (settings.frostMix > 0)
      frost = glassCaptureSize(glassCaptureInput(bounds, scale, hostBounds, dpr, settings, true));
    accepted.push_back({shape, m, bounds, settings, *main, frost});
    levelEntries.push_back({bounds, main->samplingRegion, 0, {}});
  }
  const std::vector<int> levels = glassDepthLevels(levelEntries);

  // The content items' levels: the highest of their shapes', 0 for one whose shapes are not
  // prepared now (it stays over the backdrop), -1 (the backdrop) without glass.
  std::vector<int> childLevels(static_cast<std::size_t>(contentItems_.size()), -1);
  const auto contentIndex = [this](GlassShapeItem* shape) {
    return contentItems_.indexOf(contentChildOf(shape));
  };
  for (GlassShapeItem* shape : ordered)
    if (const qsizetype i = contentIndex(shape); i >= 0)
      childLevels[std::size_t(i)] = std::max(childLevels[std::size_t(i)], 0);
  std::vector<qsizetype> acceptedIndex(accepted.size(), -1);
  for (std::size_t a = 0; a < accepted.size(); ++a) {
    acceptedIndex[a] = contentIndex(accepted[a].shape);
    if (acceptedIndex[a] >= 0)
      childLevels[std::size_t(acceptedIndex[a])] =
          std::max(childLevels[std::size_t(acceptedIndex[a])], std::min(levels[a], kMaxLevels - 1));
  }
  // A shape draws at its content item's level (its glass sits in that item's container).
  std::vector<int> shapeLevels(accepted.size(), 0);
  int highest = -1;
  for (std::size_t a = 0; a < accepted.size(); ++a) {
    shapeLevels[a] = acceptedIndex[a] >= 0 ? childLevels[std::size_t(acceptedIndex[a])]
                                           : std::min(levels[a], kMaxLevels - 1);
    highest = std::max(highest, shapeLevels[a]);
  }
  arrange(childLevels);

  // Captures and placements.
  const bool captures = program.has_value();
  sampledRegions_.clear();
  if (captures)
    for (std::size_t a = 0; a < accepted.size(); ++a) {
      QRectF sampled = accepted[a].main.samplingRegion;
      if (accepted[a].frost) sampled = sampled.united(accepted[a].frost->samplingRegion);
      sampledRegions_.push_back({shapeLevels[a], sampled, accepted[a].bounds});
    }
  std::vector<const Capture*> kept;
  for (std::size_t a = 0; a < accepted.size(); ++a) {
    const Accepted& e = accepted[a];
    GlassShapePlacement placement;
    placement.stamp = preparedStamp_;
    placement.level = shapeLevels[a];
    placement.settings = e.settings;
    const auto pass = [](const GlassCaptureSize& c) {
      return GlassPassPlacement{c.captureRect, c.pixelScale, c.sigma,
                                QRectF(0, 0, c.pixelSize.width(), c.pixelSize.height())};
    };
    const GlassPassPlacement mainPass = pass(e.main);
    const std::optional<GlassPassPlacement> frostPass =
        e.frost ? std::optional(pass(*e.frost)) : std::nullopt;
    placement.entry =
        glassEntryBlock(e.m, QRectF(0, 0, e.shape->width(), e.shape->height()), mainPass,
                        frostPass ? &*frostPass : nullptr, e.settings.frostMix, dpr);
    placement.mainTextureSize = QSizeF(e.main.pixelSize);
    if (e.frost) placement.frostTextureSize = QSizeF(e.frost->pixelSize);
    if (captures) {
      const auto place = [&](bool frost, const GlassCaptureSize& size) -> QQuickItem* {
        Capture* c = captureFor(e.shape, frost);
        if (!c) return nullptr;
        kept.push_back(c);
        QQuickItem* source = levelContainer(placement.level - 1);
        bool changed = false;
        if (c->level != placement.level) {
          c->item->setProperty("sourceItem", QVariant::fromValue(source));
          c->item->setProperty("blurShader", resourceUrl(program->blurShader));
          c->level = placement.level;
          changed = true;
        }
        if (c->sourceRect != size.captureRect) {
          c->item->setProperty("sourceRect", size.captureRect);
          c->sourceRect = size.captureRect;
          changed = true;
        }
        if (c->textureSize != size.pixelSize) {
          c->item->setProperty("textureSize", QSizeF(size.pixelSize));
          c->textureSize = size.pixelSize;
          changed = true;
        }
        if (c->extraSigma != size.extraSigma) {
          c->item->setProperty("extraSigma", size.extraSigma);
          c->extraSigma = size.extraSigma;
          changed = true;
        }
        if (changed) ++captureChanges_;
        return c->output();
      };
      placement.mainCapture = place(false, e.main);
      if (e.frost) placement.frostCapture = place(true, *e.frost);
    }
    e.shape->setPlacement(placement);
  }
  // Captures of shapes no longer prepared (or of a frost pass no longer wanted) go.
  const auto before = captures_.size();
  std::erase_if(captures_, [&kept](const std::unique_ptr<Capture>& c) {
    return std::find(kept.begin(), kept.end(), c.get()) == kept.end();
  });
  if (captures_.size() != before) ++captureChanges_;

  const int count = highest + 1;
  if (count != levelCount_) {
    levelCount_ = count;
    emit levelsChanged();
  }
  dirty_ = false;
  placeLoops();
}

void GlassGroupHost::updatePolish() {
  prepare();
  preparedThisFrame_ = true;
}

std::vector<GlassGroupHost::ShapeView> GlassGroupHost::shapeViews() const {
  std::vector<ShapeView> views;
  views.reserve(orderedShapes_.size());
  for (const GlassShapeItem* shape : orderedShapes_)
    views.push_back({shape, shape->isVisible(), shape->size(),
                     shape->itemTransform(const_cast<GlassGroupHost*>(this), nullptr)});
  return views;
}

void GlassGroupHost::onFrame() {
  // The loops follow where their layers lie at every frame.
  placeLoops();
  // A frame whose polish already prepared needs no second pass, and one where every shape lies
  // as the last preparation left it (a loop stepping elsewhere on the page) needs none at all.
  if (preparedThisFrame_) {
    preparedThisFrame_ = false;
    return;
  }
  if (!dirty_ && !orderDirty_ && shapeViews() == preparedViews_) return;
  prepare();
}

}  // namespace vusk::ui
