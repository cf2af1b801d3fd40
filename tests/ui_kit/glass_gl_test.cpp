// Glass on OpenGL (run under a virtual display: xvfb-run with the xcb platform): the shaders load
// once and a shape samples its capture, so over 2-px black and white stripes the inside of a
// blurred shape is nearly flat while the stripes around it are untouched; a still scene renders
// no frame; a missing compiled shader is reported once and the standalone form is drawn.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGTextureProvider>
#include <QTimer>
#include <cstdlib>

#include "foundation/uncaught_errors.h"
#include "glass_scene.h"
#include "support/qml_warnings.h"
#include "support/window_still.h"
#include "ui_kit/glass/glass_shader_program.h"
#include "ui_kit/glass/loop_layer.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

using test::loadGlassScene;

// Vertical stripes, 2 px black then 2 px white, under a shape with blur 10 and no tint, rim,
// hairline or refraction.
QByteArray stripes(const QByteArray& tint = "\"transparent\"") {
  return R"(
  GlassGroupHost {
    objectName: "host"; anchors.fill: parent
    Row {
      anchors.fill: parent
      Repeater {
        model: 75
        Item {
          width: 4; height: 200
          Rectangle { width: 2; height: 200; color: "black" }
          Rectangle { x: 2; width: 2; height: 200; color: "white" }
        }
      }
    }
    GlassShapeItem {
      objectName: "shape"; x: 60; y: 50; width: 180; height: 100; radius: 24
      blur: 10; rimOpacity: 0; edgeShade: 0; thickness: 0
      saturation: 1; brightness: 1; edgeWidth: 1
      tint: )" +
         tint + R"(
    }
  })";
}

bool isOpenGl(QQuickWindow* w) {
  return w && w->rendererInterface() &&
         w->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
}

QImage settledGrab(test::GlassScene& scene, const std::function<bool()>& ready) {
  test::waitUntil(ready, 5000);
  test::settle(100);
  return scene.window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
}

TEST(GlassOpenGl, BlursTheStripesInsideAndLeavesThemOutside) {
  resetGlassShaderProgramForTesting();
  auto scene = loadGlassScene(stripes());
  ASSERT_TRUE(scene->loaded.problems.isEmpty()) << scene->loaded.problems.join('\n').toStdString();
  GlassShapeItem* shape = scene->shape("shape");
  ASSERT_TRUE(shape);
  const QImage image = settledGrab(*scene, [&] { return shape->shaderActive(); });
  ASSERT_TRUE(isOpenGl(scene->window())) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  ASSERT_TRUE(shape->shaderActive());
  const GlassProgramStats stats = glassShaderProgramStats();
  EXPECT_EQ(stats.loadsStarted, 1);
  EXPECT_TRUE(stats.loaded);
  EXPECT_EQ(stats.failuresReported, 0);
  test::saveViewShot(image, QStringLiteral("glass-stripes"));
  // Outside the shape (clear of the corner pixel the capture keeps alive): the stripes as drawn.
  const double outside = test::lumaSpread(image, QRect(10, 10, 280, 30));
  EXPECT_GT(outside, 250);
  for (int x = 10; x < 290; ++x) {
    const QRgb px = image.pixel(x, 170);
    const bool black = (x / 2) % 2 == 0;
    ASSERT_EQ(px & 0xFFFFFF, black ? 0x000000u : 0xFFFFFFu) << "at " << x;
  }
  // Inside: far flatter than the stripes, and grey (the mean of black and white).
  const QRect inner(90, 75, 120, 50);
  EXPECT_LT(test::lumaSpread(image, inner), 40);
  EXPECT_NEAR(test::lumaOf(image.pixel(150, 100)), 127, 30);
}

TEST(GlassOpenGl, TheCaptureIsUprightAndInPlace) {
  // Red above y 100, blue below, green left of x 40: a sharp shape shows each where it lies.
  auto scene = loadGlassScene(R"(
  GlassGroupHost {
    objectName: "host"; anchors.fill: parent
    Rectangle { width: 300; height: 100; color: "red" }
    Rectangle { y: 100; width: 300; height: 100; color: "blue" }
    Rectangle { width: 40; height: 200; color: "lime" }
    GlassShapeItem {
      objectName: "shape"; x: 20; y: 60; width: 200; height: 80; radius: 8
      blur: 0; tint: "transparent"; rimOpacity: 0; edgeShade: 0; thickness: 0; edgeWidth: 1
    }
  })");
  GlassShapeItem* shape = scene->shape("shape");
  ASSERT_TRUE(shape);
  const QImage image = settledGrab(*scene, [&] { return shape->shaderActive(); });
  ASSERT_TRUE(shape->shaderActive());
  EXPECT_EQ(image.pixel(120, 80) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(120, 120) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(30, 80) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(image.pixel(50, 80) & 0xFFFFFF, 0xFF0000u);
}

TEST(GlassOpenGl, GlassOverGlassShowsTheEarlierGlass) {
  // Two red glass shapes apart (level 0) under a clear one across both (level 1): the clear one
  // shows red where it lies over them, the stripes' white between them.
  auto scene = loadGlassScene(R"(
  GlassGroupHost {
    objectName: "host"; anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "white" }
    GlassShapeItem { objectName: "left"; x: 20; y: 40; width: 80; height: 120
                     blur: 0; tint: "red"; rimOpacity: 0; edgeShade: 0; thickness: 0 }
    GlassShapeItem { objectName: "right"; x: 200; y: 40; width: 80; height: 120
                     blur: 0; tint: "red"; rimOpacity: 0; edgeShade: 0; thickness: 0 }
    GlassShapeItem { objectName: "across"; x: 10; y: 80; width: 280; height: 40
                     blur: 0; tint: "transparent"; rimOpacity: 0; edgeShade: 0; thickness: 0
                     edgeWidth: 1; saturation: 1 }
  })");
  GlassShapeItem* across = scene->shape("across");
  ASSERT_TRUE(across);
  const QImage image = settledGrab(*scene, [&] { return across->shaderActive(); });
  ASSERT_TRUE(across->shaderActive());
  EXPECT_EQ(scene->shape("left")->level(), 0);
  EXPECT_EQ(scene->shape("right")->level(), 0);
  EXPECT_EQ(across->level(), 1);
  EXPECT_EQ(scene->host()->levelCount(), 2);
  EXPECT_EQ(image.pixel(60, 100) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(240, 100) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(150, 100) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(GlassOpenGl, RemovingTheLastLevelOneShapeTrimsItsCaptures) {
  auto scene = loadGlassScene(R"(
  GlassGroupHost {
    objectName: "host"; anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "white" }
    GlassShapeItem { objectName: "under"; x: 20; y: 40; width: 120; height: 120; blur: 4 }
    GlassShapeItem { objectName: "over"; x: 60; y: 80; width: 160; height: 40; blur: 4
                     frostMix: 0.5; frostBlur: 8 }
  })");
  GlassGroupHost* host = scene->host();
  GlassShapeItem* over = scene->shape("over");
  ASSERT_TRUE(host && over);
  settledGrab(*scene, [&] { return over->shaderActive(); });
  EXPECT_EQ(host->levelCount(), 2);
  EXPECT_EQ(host->captureCount(), 3);  // under; over and its frost pass
  delete over;
  test::settle(100);
  scene->window()->grabWindow();
  EXPECT_EQ(host->levelCount(), 1);
  EXPECT_EQ(host->captureCount(), 1);
  EXPECT_TRUE(scene->shape("under")->shaderActive());
}

TEST(GlassOpenGl, AStillSceneRendersNoFrame) {
  resetGlassShaderProgramForTesting();
  auto scene = loadGlassScene(stripes());
  GlassShapeItem* shape = scene->shape("shape");
  settledGrab(*scene, [&] { return shape->shaderActive(); });
  ASSERT_TRUE(shape->shaderActive());
  ASSERT_EQ(test::awaitStill(*scene->window()), "");
  int frames = 0;
  QObject::connect(scene->window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
  // Frames are drawn on this thread (the basic render loop): the capture's texture can be
  // watched here.
  int captures = 0;
  QQuickItem* output = test::visualChild(scene->host(), QStringLiteral("glassBlurredSource"));
  ASSERT_TRUE(output);
  QObject::connect(output->textureProvider(), &QSGTextureProvider::textureChanged,
                   [&] { ++captures; });
  const int paints = shape->paintNodeUpdates();
  const int changes = scene->host()->captureChanges();
  test::settle(500);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(test::whyNotStill(*scene->window()), "");
  EXPECT_EQ(captures, 0);
  EXPECT_EQ(shape->paintNodeUpdates(), paints);
  EXPECT_EQ(scene->host()->captureChanges(), changes);
  // Moving the shape re-sizes its capture and draws it again, once per move.
  shape->setX(64);
  test::waitUntil([&] { return frames > 0; });
  ASSERT_EQ(test::awaitStill(*scene->window()), "");
  EXPECT_GT(scene->host()->captureChanges(), changes);
  EXPECT_GT(shape->paintNodeUpdates(), paints);
  EXPECT_GT(captures, 0);
  const int paintsAfterMove = shape->paintNodeUpdates();
  const int framesAfterMove = frames;
  const int capturesAfterMove = captures;
  test::settle(400);
  EXPECT_EQ(shape->paintNodeUpdates(), paintsAfterMove);
  EXPECT_EQ(frames, framesAfterMove);
  EXPECT_EQ(captures, capturesAfterMove);
  EXPECT_EQ(test::whyNotStill(*scene->window()), "");
}

TEST(GlassOpenGl, AMovingShapeFollowsEveryFrameWithoutAWarning) {
  test::QmlWarningCollector warnings;
  auto scene = loadGlassScene(stripes());
  GlassShapeItem* shape = scene->shape("shape");
  ASSERT_TRUE(shape);
  settledGrab(*scene, [&] { return shape->shaderActive(); });
  ASSERT_TRUE(shape->shaderActive());
  const int changes = scene->host()->captureChanges();
  int frames = 0;
  QObject::connect(scene->window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
  QObject::connect(scene->window(), &QQuickWindow::afterAnimating, shape, [&] {
    if (frames < 30) shape->setX(shape->x() + 1.5);
  });
  shape->setX(shape->x() + 1.5);
  test::waitUntil([&] { return frames >= 30; }, 5000);
  test::settle(100);
  EXPECT_GE(frames, 30);
  // 45 px moved; the capture snaps to its texture pixels, 5 logical pixels at this blur.
  EXPECT_GE(scene->host()->captureChanges() - changes, 8);
  EXPECT_TRUE(shape->shaderActive());
  EXPECT_EQ(shape->level(), 0);
  // Still again: the stripes under it are as blurred as before.
  const QImage image = scene->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  const int left = int(shape->x());
  EXPECT_LT(test::lumaSpread(image, QRect(left + 30, 75, 120, 50)), 40);
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

// The stripes and the blurred shape in a window 500 wide, with a loop layer of `loopBody` in an
// item (named "holder") at `at` with `holderProps`, and the count of the shape's captures.
struct LoopScene {
  std::unique_ptr<test::GlassScene> scene;
  int captures = 0;
  int frames = 0;
  LoopLayer* loop() const { return qobject_cast<LoopLayer*>(scene->item("loop")); }
};

std::unique_ptr<LoopScene> loopScene(const QByteArray& at, const QByteArray& loopBody,
                                     const QByteArray& holderProps = "") {
  auto out = std::make_unique<LoopScene>();
  QByteArray body = stripes();
  const QByteArray holder = "\n    Item {\n      objectName: \"holder\"; " + at + "; " +
                            holderProps +
                            "\n      LoopLayer {\n        objectName: \"loop\"; width: 30; "
                            "height: 30\n        " +
                            loopBody + "\n      }\n    }\n  }";
  body.replace(body.lastIndexOf('}'), 1, holder);
  out->scene = loadGlassScene(body, 500, 200);
  GlassShapeItem* shape = out->scene->shape("shape");
  if (!shape) return out;
  settledGrab(*out->scene, [&] { return shape->shaderActive(); });
  QQuickItem* output = test::visualChild(out->scene->host(), QStringLiteral("glassBlurredSource"));
  if (!output) return out;
  LoopScene* self = out.get();
  QObject::connect(output->textureProvider(), &QSGTextureProvider::textureChanged,
                   [self] { ++self->captures; });
  QObject::connect(out->scene->window(), &QQuickWindow::frameSwapped, [self] { ++self->frames; });
  return out;
}

const QByteArray kBobbing =
    R"(Rectangle { width: 10; height: 10; color: "red"
          NumberAnimation on y { from: 0; to: 20; duration: 400; loops: Animation.Infinite } })";

TEST(GlassOpenGl, ALoopBesideTheGlassIsDrawnAboveItsCapture) {
  // The shape samples up to about x 265: a loop at x 420 lies outside what it refracts.
  auto s = loopScene("x: 420; y: 80", kBobbing);
  ASSERT_TRUE(s->loop());
  ASSERT_TRUE(s->scene->shape("shape")->shaderActive());
  test::settle(100);
  EXPECT_TRUE(s->loop()->lifted());
  // The rest of the content is drawn once into a layer of its own, which the frames copy.
  GlassGroupHost* host = s->scene->host();
  EXPECT_TRUE(host->contentCached());
  int cacheRenders = 0;
  QQuickItem* content = host->levelContainer(GlassGroupHost::kMaxLevels - 1);
  ASSERT_TRUE(content->textureProvider());
  QObject::connect(content->textureProvider(), &QSGTextureProvider::textureChanged,
                   [&] { ++cacheRenders; });
  s->captures = 0;
  s->frames = 0;
  test::settle(600);
  EXPECT_GT(s->frames, 10) << "the loop draws";
  EXPECT_EQ(s->captures, 0) << "its steps leave the shape's capture alone";
  EXPECT_EQ(cacheRenders, 0) << "and the rest of the content";
  // The stripes and the glass are drawn as before.
  const QImage image = s->scene->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  EXPECT_LT(test::lumaSpread(image, QRect(90, 75, 120, 50)), 40);
  EXPECT_GT(test::lumaSpread(image, QRect(10, 10, 20, 20)), 200);
}

TEST(GlassOpenGl, ALoopUnderTheGlassStaysInPlaceAndIsRefracted) {
  auto s = loopScene("x: 120; y: 80", kBobbing);
  ASSERT_TRUE(s->loop());
  ASSERT_TRUE(s->scene->shape("shape")->shaderActive());
  test::settle(100);
  EXPECT_FALSE(s->loop()->lifted());
  EXPECT_EQ(s->loop()->contentItem()->parentItem(), s->loop());
  s->captures = 0;
  test::settle(600);
  EXPECT_GT(s->captures, 5);
}

TEST(GlassOpenGl, ALiftedLoopIsDrawnWhereItLiesAndFollowsItsAncestors) {
  // A still red square 10 px in, in a half-transparent item clipped to 25 px: drawn at the
  // square's place with the item's opacity, cut by its clip, and moved with it.
  auto s = loopScene("x: 400; y: 60; width: 25; height: 25; clip: true; opacity: 0.5",
                     R"(Rectangle { x: 10; y: 10; width: 30; height: 30; color: "red" })");
  ASSERT_TRUE(s->loop());
  test::settle(100);
  ASSERT_TRUE(s->loop()->lifted());
  QImage image = s->scene->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  const QRgb inside = image.pixel(415, 75);
  EXPECT_NEAR(qRed(inside), 255, 3);
  EXPECT_NEAR(qGreen(inside), 127, 3) << "half over white";
  EXPECT_EQ(image.pixel(430, 75) & 0xFFFFFF, 0xFFFFFFu) << "cut at the holder's edge";
  s->scene->item("holder")->setX(360);
  test::settle(100);
  image = s->scene->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  EXPECT_NEAR(qRed(image.pixel(375, 75)), 255, 3);
  EXPECT_EQ(image.pixel(415, 75) & 0xFFFFFF, 0xFFFFFFu);
  // Gone under the glass, it is drawn in place again.
  s->scene->item("holder")->setX(100);
  test::settle(100);
  EXPECT_FALSE(s->loop()->lifted());
  // Hidden with its holder, it is in place, and goes with it.
  s->scene->item("holder")->setX(400);
  test::settle(100);
  EXPECT_TRUE(s->loop()->lifted());
  s->scene->item("holder")->setVisible(false);
  test::settle(100);
  EXPECT_FALSE(s->loop()->lifted());
  EXPECT_FALSE(s->scene->host()->contentCached()) << "no loop over it: drawn directly";
  delete s->scene->item("holder");
  test::settle(100);
}

TEST(GlassOpenGl, RequestsBeforeTheLoadEndsShareOneLoad) {
  resetGlassShaderProgramForTesting();
  auto scene = loadGlassScene("Rectangle { anchors.fill: parent; color: \"gray\" }");
  QQuickWindow* window = scene->window();
  ASSERT_TRUE(window);
  test::waitUntil([&] { return window->isSceneGraphInitialized(); });
  ASSERT_EQ(glassSceneRunsShaders(window), std::optional(true));
  int a = 0, b = 0, c = 0;
  const int tokenA = 0, tokenB = 0, tokenC = 0;
  EXPECT_FALSE(glassShaderProgram(window, &tokenA, [&] { ++a; }));
  EXPECT_FALSE(glassShaderProgram(window, &tokenB, [&] { ++b; }));
  EXPECT_FALSE(glassShaderProgram(window, &tokenB, [&] { ++b; }));  // replaces, not adds
  EXPECT_FALSE(glassShaderProgram(window, &tokenC, [&] { ++c; }));
  cancelGlassShaderWait(&tokenC);
  EXPECT_EQ(glassShaderProgramStats().loadsStarted, 1);
  EXPECT_EQ(glassShaderProgramStats().waiting, 2);
  test::waitUntil([] { return glassShaderProgramStats().loaded; });
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 0);
  const std::optional<GlassProgram> program = glassShaderProgram(window, &tokenA, [&] { ++a; });
  ASSERT_TRUE(program);
  EXPECT_TRUE(program->fragmentShader.endsWith(QLatin1String("liquid_glass.frag.qsb")));
  EXPECT_EQ(glassShaderProgramStats().loadsStarted, 1);
  EXPECT_EQ(glassShaderProgramStats().waiting, 0);
  // A load or a call back that asking again started would be answered from the event loop: a
  // zero timer queued behind it has fired once it would have been.
  bool turned = false;
  QTimer::singleShot(0, [&] { turned = true; });
  test::waitUntil([&] { return turned; });
  ASSERT_TRUE(turned);
  EXPECT_EQ(glassShaderProgramStats().loadsStarted, 1);
  EXPECT_EQ(a, 1);
}

TEST(GlassOpenGl, AMissingShaderIsReportedOnceAndTheStandaloneFormDrawn) {
  resetGlassShaderProgramForTesting();
  detail::resetUncaughtErrorsForTest();
  setGlassShaderFolderForTesting(QStringLiteral(":/no/such/shaders"));
  auto first = loadGlassScene(stripes("Qt.rgba(1, 0, 0, 0.5)"));
  ASSERT_TRUE(first->window()) << first->loaded.problems.join('\n').toStdString();
  GlassShapeItem* shape = first->shape("shape");
  const QImage image = settledGrab(*first, [] { return glassShaderProgramStats().failed; });
  ASSERT_TRUE(isOpenGl(first->window()));
  auto second = loadGlassScene(stripes());
  settledGrab(*second, [] { return true; });
  const GlassProgramStats stats = glassShaderProgramStats();
  EXPECT_TRUE(stats.failed);
  EXPECT_EQ(stats.loadsStarted, 1);
  EXPECT_EQ(stats.failuresReported, 1);
  ASSERT_EQ(pendingErrorQueue().size(), 1);
  EXPECT_NE(uncaughtErrorText(pendingErrorQueue().front().error).indexOf("liquid_glass"), -1);
  EXPECT_FALSE(shape->shaderActive());
  EXPECT_FALSE(second->shape("shape")->shaderActive());
  EXPECT_EQ(first->host()->captureCount(), 0);
  // The standalone tint (0.5 + 0.2) over the stripes: red over both colours, stripes kept.
  const QRgb overBlack = image.pixel(100, 100);
  const QRgb overWhite = image.pixel(102, 100);
  EXPECT_GT(qRed(overBlack), 150);
  EXPECT_LT(qGreen(overBlack), 40);
  EXPECT_GT(qGreen(overWhite), qGreen(overBlack) + 40);
  resetGlassShaderProgramForTesting();
  detail::resetUncaughtErrorsForTest();
}

}  // namespace
}  // namespace vusk::ui
