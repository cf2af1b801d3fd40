// Glass on the software scene graph (the offscreen tests' and the gallery's backend): no shader
// runs, so every shape draws its standalone form over the content, with its shadows outside;
// the host still arranges its content by depth level, batches only what lies inside it, and a
// still scene draws nothing again.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QSignalSpy>

#include "glass_scene.h"
#include "software_scene.h"
#include "ui_kit/glass/glass_capture.h"
#include "ui_kit/glass/glass_material.h"
#include "ui_kit/glass/glass_shader_program.h"
#include "ui_kit/shadow/shadow_box.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

using test::loadGlassScene;

const QByteArray kTintedShape = R"(
  GlassGroupHost {
    objectName: "host"; anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "#2060c0" }
    GlassShapeItem {
      objectName: "shape"; x: 80; y: 50; width: 140; height: 80; radius: 20
      tint: Qt.rgba(1, 1, 1, 0.4); rimOpacity: 0; edgeShade: 0
      shadows: [{ color: Qt.rgba(0, 0, 0, 0.6), dy: 6, blur: 10 }]
    }
  })";

TEST(GlassSoftware, TintOverTheContentAndAShadowOutside) {
  test::useSoftwareScene();
  auto scene = loadGlassScene(kTintedShape);
  ASSERT_TRUE(scene->loaded.problems.isEmpty()) << scene->loaded.problems.join('\n').toStdString();
  ASSERT_TRUE(scene->window());
  const QImage image = scene->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  const QRgb content = image.pixel(20, 20);
  EXPECT_EQ(content, qRgb(0x20, 0x60, 0xc0));
  // Inside: the tint (white at 0.4 + 0.2 standalone) over the blue.
  const QRgb inside = image.pixel(150, 90);
  EXPECT_NEAR(qRed(inside), 0x20 + (255 - 0x20) * 0.6, 3);
  EXPECT_NEAR(qBlue(inside), 0xc0 + (255 - 0xc0) * 0.6, 3);
  // Below the shape: its shadow darkens the content; never inside the glass.
  const QRgb below = image.pixel(150, 133);
  EXPECT_LT(qBlue(below), 0xc0 - 20);
  auto* shape = scene->shape("shape");
  ASSERT_TRUE(shape);
  EXPECT_FALSE(shape->shaderActive());
  EXPECT_TRUE(shape->batched());  // prepared by its host, drawn standalone without shaders
  // The shadow is a cut-out ShadowBox below the glass with the shape's radius.
  ShadowBox* shadow = shape->findChild<ShadowBox*>();
  ASSERT_TRUE(shadow);
  EXPECT_TRUE(shadow->cutOut());
  EXPECT_EQ(shadow->radius(), 20);
  EXPECT_LT(shadow->z(), 0);
  EXPECT_EQ(shadow->size(), shape->size());
}

TEST(GlassSoftware, AShapeOutsideItsHostDrawsNoGlassButItsShadow) {
  test::useSoftwareScene();
  auto scene = loadGlassScene(R"(
  GlassGroupHost {
    objectName: "host"; width: 150; height: 200
    GlassShapeItem {
      objectName: "shape"; x: 170; y: 50; width: 100; height: 80; radius: 10
      tint: "red"; shadows: [{ color: "black", dy: 10, blur: 4 }]
    }
  })");
  ASSERT_TRUE(scene->loaded.problems.isEmpty()) << scene->loaded.problems.join('\n').toStdString();
  const QImage image = scene->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  EXPECT_TRUE(scene->shape("shape")->drawsNothing());
  EXPECT_EQ(image.pixel(220, 90) & 0xFFFFFF, 0xFFFFFFu);  // no tint
  EXPECT_LT(qRed(image.pixel(220, 136)), 200);            // the shadow below
  // Moved into the host it is captured again and drawn.
  scene->shape("shape")->setX(20);
  const QImage back = scene->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  EXPECT_FALSE(scene->shape("shape")->drawsNothing());
  EXPECT_EQ(back.pixel(70, 90) & 0xFFFFFF, 0xFF0000u);
}

TEST(GlassSoftware, NoShadersAndNoLoadOnTheSoftwareBackend) {
  test::useSoftwareScene();
  resetGlassShaderProgramForTesting();
  auto scene = loadGlassScene(kTintedShape);
  scene->window()->grabWindow();
  EXPECT_EQ(glassSceneRunsShaders(scene->window()), std::optional(false));
  EXPECT_FALSE(glassShaderProgram(scene->window()));
  const GlassProgramStats stats = glassShaderProgramStats();
  EXPECT_EQ(stats.loadsStarted, 0);
  EXPECT_EQ(stats.failuresReported, 0);
  EXPECT_EQ(scene->host()->captureCount(), 0);
}

TEST(GlassSoftware, LevelsArrangeTheContent) {
  test::useSoftwareScene();
  auto scene = loadGlassScene(R"(
  GlassGroupHost {
    objectName: "host"; anchors.fill: parent
    Rectangle { objectName: "backdrop"; anchors.fill: parent; color: "gray" }
    GlassShapeItem { objectName: "a"; x: 10; y: 10; width: 80; height: 40; blur: 2 }
    Item {
      objectName: "holder"; x: 200; y: 10; width: 90; height: 60
      GlassShapeItem { objectName: "b"; width: 80; height: 40; blur: 2 }
    }
    GlassShapeItem { objectName: "c"; x: 40; y: 30; width: 200; height: 40; blur: 2 }
    GlassShapeItem { objectName: "away"; x: 400; y: 10; width: 50; height: 40 }
    Rectangle { objectName: "after"; x: 0; y: 180; width: 20; height: 20 }
  })");
  ASSERT_TRUE(scene->loaded.problems.isEmpty()) << scene->loaded.problems.join('\n').toStdString();
  scene->window()->grabWindow();
  GlassGroupHost* host = scene->host();
  ASSERT_TRUE(host);
  EXPECT_EQ(host->shapes().size(), 4);
  EXPECT_EQ(scene->shape("a")->level(), 0);
  EXPECT_EQ(scene->shape("b")->level(), 0);
  EXPECT_EQ(scene->shape("c")->level(), 1);
  EXPECT_EQ(host->levelCount(), 2);
  // Outside the host: not batched, and no glass drawn.
  EXPECT_FALSE(scene->shape("away")->batched());
  EXPECT_TRUE(scene->shape("away")->drawsNothing());
  EXPECT_EQ(scene->shape("away")->level(), -1);
  EXPECT_FALSE(scene->shape("a")->drawsNothing());
  EXPECT_EQ(scene->item("backdrop")->parentItem(), host->levelContainer(-1));
  EXPECT_EQ(scene->item("after")->parentItem(), host->levelContainer(-1));
  EXPECT_EQ(scene->shape("a")->parentItem(), host->levelContainer(0));
  EXPECT_EQ(scene->item("holder")->parentItem(), host->levelContainer(0));
  EXPECT_EQ(scene->shape("c")->parentItem(), host->levelContainer(1));
  // The containers nest: level 1 draws over level 0, which draws over the backdrop.
  EXPECT_EQ(host->levelContainer(-1)->parentItem(), host->levelContainer(0));
  EXPECT_EQ(host->levelContainer(0)->parentItem(), host->levelContainer(1));

  // Moved clear of the others, c comes down to level 0 and the host has one level.
  scene->shape("c")->setY(120);
  scene->window()->grabWindow();
  EXPECT_EQ(scene->shape("c")->level(), 0);
  EXPECT_EQ(scene->shape("c")->parentItem(), host->levelContainer(0));
  EXPECT_EQ(host->levelCount(), 1);
  // Declaration order is kept within a container.
  const QList<QQuickItem*> level0 = host->levelContainer(0)->childItems();
  const qsizetype ia = level0.indexOf(scene->shape("a"));
  const qsizetype ih = level0.indexOf(scene->item("holder"));
  const qsizetype ic = level0.indexOf(scene->shape("c"));
  EXPECT_TRUE(ia < ih && ih < ic) << ia << " " << ih << " " << ic;
}

TEST(GlassSoftware, StandardQualityDropsTheFrostPass) {
  test::useSoftwareScene();
  auto scene = loadGlassScene(R"(
  GlassGroupHost {
    objectName: "host"; anchors.fill: parent; quality: "standard"
    GlassShapeItem { objectName: "s"; x: 10; y: 10; width: 80; height: 40
                     blur: 2; frostMix: 0.72; frostBlur: 15.6; displacement: 4 }
  })");
  scene->window()->grabWindow();
  GlassShapeItem* s = scene->shape("s");
  ASSERT_TRUE(s && s->batched());
  EXPECT_FLOAT_EQ(s->floatBlock()[28], 15.6f);  // the frost blur became the blur
  EXPECT_EQ(s->floatBlock()[24], 0.0f);
  EXPECT_EQ(s->floatBlock()[98], 0.0f);
  for (int i = 16; i < 24; ++i) EXPECT_EQ(s->floatBlock()[i], kNoFrostMapping[i - 16]);
  scene->host()->setQuality(LiquidGlassQuality::ultra);
  scene->window()->grabWindow();
  EXPECT_FLOAT_EQ(s->floatBlock()[24], 0.72f);
  EXPECT_FLOAT_EQ(s->floatBlock()[28], 2.0f);
  EXPECT_FLOAT_EQ(s->floatBlock()[98], 4.0f);
}

TEST(GlassSoftware, AStillSceneDrawsNothingAgain) {
  test::useSoftwareScene();
  auto scene = loadGlassScene(kTintedShape + R"(
  Rectangle { objectName: "elsewhere"; x: 0; y: 190; width: 10; height: 10; color: "red" })");
  QQuickWindow* window = scene->window();
  window->grabWindow();
  window->grabWindow();
  GlassShapeItem* shape = scene->shape("shape");
  GlassGroupHost* host = scene->host();
  const int paints = shape->paintNodeUpdates();
  const int changes = host->captureChanges();
  QSignalSpy repainted(shape, &GlassShapeItem::drawModeChanged);
  // Frames for something else: the host compares, nothing of the glass is drawn again.
  for (const char* colour : {"green", "blue", "black"}) {
    scene->item("elsewhere")->setProperty("color", QColor(QLatin1String(colour)));
    window->grabWindow();
  }
  EXPECT_EQ(shape->paintNodeUpdates(), paints);
  EXPECT_EQ(host->captureChanges(), changes);
  EXPECT_EQ(repainted.count(), 0);
  // An equal record is no change either.
  QSignalSpy changed(shape, &GlassShapeItem::glassChanged);
  shape->setGlassSettings(GlassSettings(shape->glassSettings()));
  shape->setTint(shape->tint());
  window->grabWindow();
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(shape->paintNodeUpdates(), paints);
  // A real change draws once.
  shape->setTint(QColor(255, 0, 0, 100));
  window->grabWindow();
  window->grabWindow();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(shape->paintNodeUpdates(), paints + 1);
}

TEST(GlassSoftware, AHostLeavingItsWindowLetsItsShapesGoStandalone) {
  test::useSoftwareScene();
  auto scene = loadGlassScene(kTintedShape);
  QQuickWindow* window = scene->window();
  window->grabWindow();
  GlassGroupHost* host = scene->host();
  GlassShapeItem* shape = scene->shape("shape");
  ASSERT_TRUE(shape->batched());
  const long long stamp = glassFrameStamp();
  host->setParentItem(nullptr);
  EXPECT_GT(glassFrameStamp(), stamp);
  EXPECT_EQ(host->preparedStamp(), -1);
  EXPECT_FALSE(shape->batched());
  EXPECT_EQ(shape->level(), -1);
  // Back in a window it is prepared again.
  host->setParentItem(window->contentItem());
  window->grabWindow();
  EXPECT_TRUE(shape->batched());
}

TEST(GlassSoftware, TheCapturePassLoadsClean) {
  test::useSoftwareScene();
  test::expectQmlLoadsClean(
      QUrl(QStringLiteral("qrc:/Vusk/UiKit/glass/GlassCapture.qml")),
      {{QStringLiteral("textureSize"), QSizeF(40, 20)}, {QStringLiteral("extraSigma"), 2.0}});
}

TEST(GlassStandalone, RaisedTintRimAndHairline) {
  GlassSettings s = GlassSettings::shapeLayerInitial();
  s.tint = qRgba(0, 0, 255, int(0.9 * 255));
  s.rimOpacity = 0;
  s.edgeShade = 0;
  const QImage plain = paintStandaloneGlass(QSizeF(100, 40), 20, s, 1);
  ASSERT_EQ(plain.size(), QSize(100, 40));
  EXPECT_EQ(qAlpha(plain.pixel(50, 20)), 255);  // 0.9 + 0.2, capped at 1
  EXPECT_EQ(qAlpha(plain.pixel(1, 1)), 0);      // outside the rounded corner
  // No hairline at edgeShade 0: the edge pixel is the tint's own.
  EXPECT_EQ(plain.pixel(50, 0), plain.pixel(50, 20));
  s.edgeShade = 1;
  const QImage shaded = paintStandaloneGlass(QSizeF(100, 40), 20, s, 1);
  EXPECT_LT(qBlue(shaded.pixel(50, 0)), qBlue(plain.pixel(50, 0)));
  // The rim is brightest at the top-left.
  s.edgeShade = 0;
  s.tint = qRgba(0, 0, 0, 0);
  s.rimOpacity = 1;
  s.rimWidth = 2;
  const QImage rim = paintStandaloneGlass(QSizeF(100, 100), 10, s, 2);
  ASSERT_EQ(rim.size(), QSize(200, 200));
  EXPECT_GT(qAlpha(rim.pixel(40, 1)), qAlpha(rim.pixel(160, 198)));
  EXPECT_GT(qAlpha(rim.pixel(160, 198)), qAlpha(rim.pixel(198, 100)) / 2);
  EXPECT_TRUE(paintStandaloneGlass(QSizeF(0, 10), 0, s, 1).isNull());
}

}  // namespace
}  // namespace vusk::ui
