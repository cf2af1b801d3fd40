#pragma once

// What the glass scene tests share: a window of QML text holding a GlassGroupHost, its items by
// name, and the pixel measures the render checks read.

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/glass/glass_group_host.h"
#include "ui_kit/glass/glass_shape_item.h"

namespace vusk::test {

struct GlassScene {
  std::unique_ptr<QQmlEngine> engine;
  QmlLoadResult loaded;
  QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(loaded.object.get()); }
  QQuickItem* item(const char* name) const {
    return window() ? visualChild(window()->contentItem(), QString::fromLatin1(name)) : nullptr;
  }
  ui::GlassShapeItem* shape(const char* name) const {
    return qobject_cast<ui::GlassShapeItem*>(item(name));
  }
  ui::GlassGroupHost* host(const char* name = "host") const {
    return qobject_cast<ui::GlassGroupHost*>(item(name));
  }
  ~GlassScene() {
    loaded.object.reset();
    engine.reset();
  }
};

// A `width` x `height` window of `color` whose content is `body`.
inline std::unique_ptr<GlassScene> loadGlassScene(const QByteArray& body, int width = 300,
                                                  int height = 200,
                                                  const QByteArray& color = "white") {
  auto scene = std::make_unique<GlassScene>();
  scene->engine = std::make_unique<QQmlEngine>();
  scene->engine->addImportPath(QStringLiteral("qrc:/"));
  scene->loaded = loadQmlText(
      *scene->engine, "import QtQuick\nimport Vusk.UiKit\nWindow {\n  width: " +
                          QByteArray::number(width) + "; height: " + QByteArray::number(height) +
                          "\n  color: \"" + color + "\"\n  visible: true\n" + body + "\n}\n");
  return scene;
}

// Luma 0..255 of a pixel.
inline double lumaOf(QRgb px) {
  return 0.2126 * qRed(px) + 0.7152 * qGreen(px) + 0.0722 * qBlue(px);
}

// The spread (largest minus smallest luma) over a rectangle of the picture.
inline double lumaSpread(const QImage& image, const QRect& area) {
  double lo = 1e9;
  double hi = -1e9;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const double l = lumaOf(image.pixel(x, y));
      lo = std::min(lo, l);
      hi = std::max(hi, l);
    }
  return hi - lo;
}

}  // namespace vusk::test
