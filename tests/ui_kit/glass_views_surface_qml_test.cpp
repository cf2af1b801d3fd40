// The surface view in a real scene (the software scene graph): it keeps one capsule of glass
// below its children, copies only real changes onto it, draws no glass when empty, and refuses
// a value of the wrong kind without losing what it held.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QColor>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>

#include "software_scene.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/window_still.h"
#include "ui_kit/glass/glass_group_host.h"
#include "ui_kit/glass/glass_shape_item.h"
#include "ui_kit/glass/surface_geometry.h"
#include "ui_kit/glass/views_surface.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

class GlassSurfaceQml : public ::testing::Test {
 protected:
  void SetUp() override { test::useSoftwareScene(); }
  void TearDown() override {
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QQuickItem* show(const QByteArray& body) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(engine);
    loaded = test::loadQmlText(engine,
                               "import QtQuick\nimport Vusk.UiKit\nWindow {\n  width: 200; "
                               "height: 120\n  visible: true\n  color: \"#808080\"\n" +
                                   body + "\n}\n");
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    window = qobject_cast<QQuickWindow*>(loaded.object.get());
    if (!window) return nullptr;
    test::settle(100);
    return window->contentItem()->childItems().value(0);
  }

  test::QmlWarningCollector warnings;
  QQmlEngine engine;
  test::QmlLoadResult loaded;
  QQuickWindow* window = nullptr;
};

constexpr const char* kSurface = R"(
Item {
  anchors.fill: parent
  property var look: ({blur: 4, tint: "#40ffffff", rimOpacity: 0.5})
  property var shadowList: [{color: "#80000000", dy: 6, blur: 8}]
  property var light: null
  GlassSurfaceView {
    objectName: "surface"
    x: 50; y: 40; width: 100; height: 40
    glassSettings: parent.look
    shadows: parent.shadowList
    lightOverride: parent.light
    animated: true
    progress: 0
  }
})";

TEST_F(GlassSurfaceQml, ACapsuleWithItsLightAndShadowsBelowTheChildren) {
  QQuickItem* root = show(kSurface);
  auto* view = qobject_cast<GlassSurfaceView*>(test::visualChild(root, "surface"));
  ASSERT_TRUE(view);
  GlassShapeItem* shape = view->shape();
  ASSERT_TRUE(shape);
  EXPECT_TRUE(view->drawsGlass());
  EXPECT_TRUE(shape->isVisible());
  EXPECT_EQ(shape->size(), QSizeF(100, 40));
  EXPECT_DOUBLE_EQ(shape->radius(), 20);
  EXPECT_DOUBLE_EQ(shape->blur(), 4);
  EXPECT_EQ(shape->tint(), QColor("#40ffffff"));
  // Fields left out keep a new shape's values.
  EXPECT_DOUBLE_EQ(shape->saturation(), GlassSettings::shapeLayerInitial().saturation);
  EXPECT_EQ(shape->light().position, QPointF(50, 20));
  EXPECT_DOUBLE_EQ(shape->light().radius, 40 / std::sqrt(2.0) * 4);
  view->setProgress(1);
  EXPECT_DOUBLE_EQ(shape->light().radius, 40 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(shape->light().intensity, 0.16);
  EXPECT_EQ(shape->shadows().size(), 1);
  EXPECT_EQ(view->childItems().value(0), shape);

  // The tint shows over the backdrop, the shadow below the surface and never inside it.
  test::settle(50);
  const QImage shot = window->grabWindow();
  EXPECT_GT(QColor(shot.pixel(100, 60)).red(), 0x90);  // the white tint over grey
  EXPECT_LT(QColor(shot.pixel(100, 84)).red(), 0x78);  // the shadow just below
  // Beyond the shadow's reach (its 6 px offset and twice its 8 px blur) the backdrop is untouched.
  const double reach = 6 + 2 * 8;
  EXPECT_EQ(QColor(shot.pixel(100, 80 + int(reach) + 1)), QColor("#808080"));
  EXPECT_EQ(QColor(shot.pixel(10, 10)), QColor("#808080"));
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

TEST_F(GlassSurfaceQml, AnEqualRebuildDoesNotRepaint) {
  QQuickItem* root = show(kSurface);
  auto* view = qobject_cast<GlassSurfaceView*>(test::visualChild(root, "surface"));
  ASSERT_TRUE(view);
  GlassShapeItem* shape = view->shape();
  test::settle(50);
  const int repaints = view->repaints();
  const int paints = shape->paintNodeUpdates();

  // New objects with equal values, as a rebuild makes them.
  root->setProperty("look", QVariantMap{{"blur", 4}, {"tint", "#40ffffff"}, {"rimOpacity", 0.5}});
  root->setProperty("shadowList",
                    QVariantList{QVariantMap{{"color", "#80000000"}, {"dy", 6}, {"blur", 8}}});
  root->setProperty("light", QVariant::fromValue(nullptr));
  view->setProgress(0);
  view->setAnimated(true);
  // Drawn and at rest: whatever the rebuild would repaint has been.
  ASSERT_EQ(test::awaitStill(*window), "");
  EXPECT_EQ(view->repaints(), repaints);
  EXPECT_EQ(shape->paintNodeUpdates(), paints);

  // One real change repaints once.
  root->setProperty("look", QVariantMap{{"blur", 6}, {"tint", "#40ffffff"}, {"rimOpacity", 0.5}});
  EXPECT_EQ(view->repaints(), repaints + 1);
  EXPECT_DOUBLE_EQ(shape->blur(), 6);
  root->setProperty("light", QVariantMap{{"x", 5}, {"y", 6}, {"radius", 30}, {"intensity", 1}});
  EXPECT_EQ(view->repaints(), repaints + 2);
  EXPECT_EQ(shape->light(), (GlassLight{QPointF(5, 6), 30, 1, 0}));
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

TEST_F(GlassSurfaceQml, AnEmptySurfaceDrawsNoGlassButItsChildren) {
  QQuickItem* root = show(R"(
GlassSurfaceView {
  width: 0; height: 40
  glassSettings: ({tint: "#ffffffff"})
  Rectangle { objectName: "child"; width: 20; height: 20; color: "#00ff00" }
})");
  auto* view = qobject_cast<GlassSurfaceView*>(root);
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->drawsGlass());
  EXPECT_FALSE(view->shape()->isVisible());
  const QImage shot = window->grabWindow();
  EXPECT_EQ(QColor(shot.pixel(10, 10)), QColor("#00ff00"));
  view->setWidth(60);
  EXPECT_TRUE(view->shape()->isVisible());
  EXPECT_DOUBLE_EQ(view->shape()->radius(), 20);
}

TEST_F(GlassSurfaceQml, AValueOfTheWrongKindIsRefusedAndTheOldOneKept) {
  QQuickItem* root = show(kSurface);
  auto* view = qobject_cast<GlassSurfaceView*>(test::visualChild(root, "surface"));
  ASSERT_TRUE(view);
  const GlassSettings before = view->glassSettings();
  const int repaints = view->repaints();
  root->setProperty("look", QVariantMap{{"blur", "very"}});
  EXPECT_EQ(view->glassSettings(), before);
  EXPECT_EQ(view->repaints(), repaints);
  const QStringList seen = warnings.seen();
  ASSERT_EQ(seen.size(), 1);
  EXPECT_TRUE(seen.front().contains("blur")) << seen.front().toStdString();
}

// The group host is the group view: the quality in force is copied only when it changes, and a
// still host with an equal quality prepares nothing.
TEST_F(GlassSurfaceQml, TheGroupHostPreparesAgainOnlyForARealChange) {
  QQuickItem* root = show(R"(
GlassGroupHost {
  anchors.fill: parent
  quality: "ultra"
  Rectangle { anchors.fill: parent; color: "#204080" }
  GlassSurfaceView {
    x: 20; y: 20; width: 100; height: 40
    glassSettings: ({blur: 4, tint: "#60ffffff"})
  }
})");
  auto* host = qobject_cast<GlassGroupHost*>(root);
  ASSERT_TRUE(host);
  test::settle(100);
  // On the software scene graph the surface inside a host draws its standalone form: the tint
  // shows over the backdrop.
  const QImage shot = window->grabWindow();
  EXPECT_NE(QColor(shot.pixel(70, 40)), QColor("#204080"));
  EXPECT_EQ(QColor(shot.pixel(180, 100)), QColor("#204080"));
  const int preparations = host->preparations();
  host->setQualityName(QStringLiteral("ultra"));
  host->setQuality(LiquidGlassQuality::ultra);
  ASSERT_EQ(test::awaitStill(*window), "");
  EXPECT_EQ(host->preparations(), preparations);
  host->setQualityName(QStringLiteral("standard"));
  test::waitUntil([&] { return host->preparations() > preparations; });
  EXPECT_GT(host->preparations(), preparations);
  const int after = host->preparations();
  ASSERT_EQ(test::awaitStill(*window), "");
  EXPECT_EQ(host->preparations(), after);
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

}  // namespace
}  // namespace vusk::ui
