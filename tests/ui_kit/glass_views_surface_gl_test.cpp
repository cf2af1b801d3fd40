// Glass surfaces on a scene graph that runs the glass shaders (OpenGL under a virtual X
// display): the surfaces that ask before the shaders are there share one load and each is drawn
// anew, with the shader, once it has arrived; the pill cuts an item's content exactly to its
// capsule.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/glass/glass_group_host.h"
#include "ui_kit/glass/glass_shader_program.h"
#include "ui_kit/glass/glass_shape_item.h"
#include "ui_kit/glass/views_pill.h"
#include "ui_kit/glass/views_surface.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

class GlassSurfaceGl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
      GTEST_SKIP() << "needs a display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    resetGlassShaderProgramForTesting();
  }
  void TearDown() override {
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetGlassShaderProgramForTesting();
  }

  QQmlEngine engine;
  test::QmlLoadResult loaded;
};

TEST_F(GlassSurfaceGl, TwoSurfacesBeforeTheShaderLoadsShareOneLoadAndBothRepaint) {
  engine.addImportPath(QStringLiteral("qrc:/"));
  // Two hosts, one surface each: two waiters for the one load.
  loaded = test::loadQmlText(engine, R"(
import QtQuick
import Vusk.UiKit
Window {
  width: 240; height: 120
  visible: true
  Repeater {
    model: 2
    GlassGroupHost {
      id: host
      required property int index
      x: index * 120; width: 120; height: 120
      Rectangle { anchors.fill: parent; color: host.index ? "#2060c0" : "#c06020" }
      GlassSurfaceView {
        objectName: "surface" + host.index
        x: 10; y: 40; width: 100; height: 40
        glassSettings: ({blur: 6, tint: "#30ffffff"})
      }
    }
  }
})");
  ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
  ASSERT_TRUE(window);
  std::vector<GlassShapeItem*> shapes;
  for (const char* name : {"surface0", "surface1"}) {
    auto* view = qobject_cast<GlassSurfaceView*>(test::visualChild(window->contentItem(), name));
    ASSERT_TRUE(view) << name;
    shapes.push_back(view->shape());
  }
  test::waitUntil([&] {
    return shapes[0]->shaderActive() && shapes[1]->shaderActive() &&
           shapes[0]->paintNodeUpdates() > 0 && shapes[1]->paintNodeUpdates() > 0;
  });
  const GlassProgramStats stats = glassShaderProgramStats();
  EXPECT_EQ(stats.loadsStarted, 1);
  EXPECT_TRUE(stats.loaded);
  EXPECT_EQ(stats.failuresReported, 0);
  EXPECT_EQ(stats.waiting, 0);
  for (GlassShapeItem* shape : shapes) {
    EXPECT_TRUE(shape->shaderActive());
    EXPECT_GT(shape->paintNodeUpdates(), 0);
  }
}

TEST_F(GlassSurfaceGl, ThePillCutsTheContentToItsCapsule) {
  engine.addImportPath(QStringLiteral("qrc:/"));
  loaded = test::loadQmlText(engine, R"(
import QtQuick
import Vusk.UiKit
Window {
  width: 100; height: 40
  visible: true
  color: "black"
  GlassPillBox {
    width: 80; height: 32
    index: 0; position: 0; pillWidth: 60
    itemColor: "#ff0000"; foreground: "#00ff00"
    content: Component {
      Rectangle { property color contentColor: "white"; color: contentColor }
    }
  }
})");
  ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
  ASSERT_TRUE(window);
  auto* view = qobject_cast<GlassPillView*>(window->contentItem()->childItems().value(0));
  ASSERT_TRUE(view);
  test::waitUntil([&] { return view->capsuleMask(); });
  ASSERT_TRUE(view->capsuleMask());
  test::settle(100);
  const QImage shot = window->grabWindow();
  const double dpr = window->effectiveDevicePixelRatio();
  const auto at = [&](int x, int y) { return QColor(shot.pixel(int(x * dpr), int(y * dpr))); };
  // The pill is (10, 0, 70, 32), its ends rounded with radius 16.
  EXPECT_EQ(at(40, 16), QColor("#00ff00"));
  EXPECT_EQ(at(5, 16), QColor("#ff0000"));
  EXPECT_EQ(at(75, 16), QColor("#ff0000"));
  // Inside the pill's rectangle but beyond its rounded end: the item's own colour.
  EXPECT_EQ(at(11, 1), QColor("#ff0000"));
  EXPECT_EQ(at(69, 30), QColor("#ff0000"));
  // Just inside the rounded end.
  EXPECT_EQ(at(14, 16), QColor("#00ff00"));
}

// A selector row with the glass pill on the second tile: the tile's icon and label are drawn
// over the glass, cut to it, in the pill's colour.
TEST_F(GlassSurfaceGl, ARowOfTilesUnderTheGlassPill) {
  engine.addImportPath(QStringLiteral("qrc:/"));
  loaded = test::loadQmlText(engine, R"(
import QtQuick
import Vusk.UiKit
Window {
  width: 360; height: 80
  visible: true
  color: "#dfe6f2"
  GlassGroupHost {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "#dfe6f2" }
    GlassSurfaceView {
      // Centred on the second tile (x 100 to 180).
      x: 110; y: 12; width: 60; height: 56
      glassSettings: ({tint: "#ff2563eb", rimOpacity: 0.4, rimWidth: 1.3})
      shadows: [{color: "#40000000", dy: 2, blur: 6}]
    }
  }
  Row {
    x: 20; y: 12
    Repeater {
      model: [{icon: "home", label: "Home"}, {icon: "public", label: "Nodes"},
              {icon: "person", label: "Mine"}, {icon: "settings", label: "Settings"}]
      NavDestinationTile {
        required property var modelData
        width: 80; height: 56
        icon: modelData.icon; label: modelData.label
        position: 1; pillWidth: 60
        placement: GlassPillView.Both; quality: "ultra"; dark: false
      }
    }
  }
})");
  ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
  ASSERT_TRUE(window);
  test::settle(300);
  const QImage shot = window->grabWindow();
  test::saveViewShot(shot, QStringLiteral("glass-tiles-row"));
  // Over the opaque blue pill, light pixels are the tile's content drawn inside it.
  const double dpr = window->effectiveDevicePixelRatio();
  int light = 0;
  int blue = 0;
  for (int y = 14; y < 66; ++y)
    for (int x = 122; x < 158; ++x) {
      const QColor c(shot.pixel(int(x * dpr), int(y * dpr)));
      if (c.red() > 200 && c.green() > 200) ++light;
      if (c.blue() > 200 && c.red() < 80) ++blue;
    }
  EXPECT_GT(light, 40);
  EXPECT_GT(blue, 400);
}

}  // namespace
}  // namespace vusk::ui
