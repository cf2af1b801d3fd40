// The motion items on a window's frames, with the tickers reading a virtual clock: a loop asks
// for frames only while it moves, so a still window draws nothing.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>
#include <string>

#include "foundation/clock.h"
#include "software_scene.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/window_still.h"
#include "ui_kit/motion/rasteriser_probe.h"
#include "ui_kit/motion/window_frames.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

class MotionQml : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useSoftwareScene();
    WindowFrames::setClock(&clock);
  }
  void TearDown() override {
    loaded.object.reset();
    WindowFrames::setClock(nullptr);
  }
  QQuickItem* show(const QByteArray& body) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    loaded = test::loadQmlText(engine,
                               "import QtQuick\nimport Vusk.UiKit\nWindow {\n  width: 120; "
                               "height: 120\n  visible: true\n" +
                                   body + "\n}\n");
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    window = qobject_cast<QQuickWindow*>(loaded.object.get());
    if (!window) return nullptr;
    QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++frames; });
    test::settle(150);
    return window->contentItem()->childItems().value(0);
  }
  // Frames drawn over `ms` of real time, the virtual clock keeping pace (the window's frames
  // come at most every 16 ms of it).
  int framesOver(int ms) {
    const int before = frames;
    for (int t = 0; t < ms; t += 16) {
      test::settle(16);
      clock.advance(Millis(16));
    }
    return frames - before;
  }

  VirtualClock clock;
  QQmlEngine engine;
  test::QmlLoadResult loaded;
  QQuickWindow* window = nullptr;
  int frames = 0;
};

TEST_F(MotionQml, ALoopDrawsFramesOnlyWhileItRuns) {
  QQuickItem* loop = show("MotionLoop { period: 2000; running: false }");
  ASSERT_TRUE(loop);
  ASSERT_EQ(test::awaitStill(*window, &clock), "");
  EXPECT_EQ(framesOver(200), 0);
  EXPECT_EQ(test::whyNotStill(*window), "");
  loop->setProperty("running", true);
  EXPECT_GT(framesOver(200), 3);
  EXPECT_TRUE(loop->property("ticking").toBool());
  // Its value follows the injected clock, not the real one.
  test::settle(50);
  const double was = loop->property("value").toDouble();
  // Told to run again while it runs (a binding re-evaluated to the same condition): it goes on
  // undisturbed.
  loop->setProperty("running", true);
  EXPECT_DOUBLE_EQ(loop->property("value").toDouble(), was);
  clock.advance(Millis(500));
  test::waitUntil([&] { return loop->property("value").toDouble() != was; });
  // (moved in ticks of 16 ms: up to one tick short)
  EXPECT_NEAR(loop->property("value").toDouble(), std::fmod(was + 0.25, 1.0), 16.0 / 2000);
  loop->setProperty("running", false);
  EXPECT_DOUBLE_EQ(loop->property("value").toDouble(), 0);
  ASSERT_EQ(test::awaitStill(*window, &clock), "");
  EXPECT_EQ(framesOver(200), 0);
  EXPECT_EQ(test::whyNotStill(*window), "");
}

// A running loop moves only on screen: in a minimised window it asks for no frame, and it goes
// on once the window is back.
TEST_F(MotionQml, ARunningLoopInAMinimisedWindowDrawsNothing) {
  QQuickItem* loop = show("MotionLoop { period: 2000; running: true }");
  ASSERT_TRUE(loop);
  EXPECT_GT(framesOver(200), 3);
  window->showMinimized();
  // Once the window knows it is minimised the loop asks it for nothing more: what it asked for
  // before is drawn or dropped, and nothing stays asked.
  test::waitUntil([&] {
    return window->visibility() == QWindow::Minimized && !test::updateRequestPending(*window);
  });
  ASSERT_EQ(window->visibility(), QWindow::Minimized);
  EXPECT_EQ(framesOver(300), 0) << "minimised";
  EXPECT_FALSE(test::updateRequestPending(*window)) << "minimised";
  EXPECT_TRUE(loop->property("ticking").toBool()) << "it still runs, unseen";
  window->showNormal();
  EXPECT_GT(framesOver(200), 3) << "restored";
}

TEST_F(MotionQml, AHeldLoopStopsWhereItIsAndGoesOnFromThere) {
  QQuickItem* loop = show("MotionLoop { period: 1000; holdOnStop: true; running: true }");
  ASSERT_TRUE(loop);
  clock.advance(Millis(300));
  test::waitUntil([&] { return loop->property("value").toDouble() > 0; });
  loop->setProperty("running", false);
  // The loop moves in ticks of 16 ms of the clock: up to one tick short.
  const double held = loop->property("value").toDouble();
  EXPECT_NEAR(held, 0.3, 0.016);
  loop->setProperty("running", true);
  clock.advance(Millis(200));
  test::waitUntil([&] { return loop->property("value").toDouble() > held; });
  EXPECT_NEAR(loop->property("value").toDouble(), held + 0.2, 0.016);
}

TEST_F(MotionQml, TheOrbsLoopsFollowItsStatus) {
  QQuickItem* orb = show("OrbLoops { on: true; busy: true }");
  ASSERT_TRUE(orb);
  EXPECT_TRUE(orb->property("activityRuns").toBool());
  EXPECT_FALSE(orb->property("breathingRuns").toBool());
  clock.advance(Millis(700));
  test::waitUntil([&] { return orb->property("activity").toDouble() > 0; });
  // (moved in ticks of 16 ms of the clock: up to one tick short)
  const double activity = orb->property("activity").toDouble();
  EXPECT_NEAR(activity, 0.5, 16.0 / 1400);
  orb->setProperty("busy", false);
  EXPECT_FALSE(orb->property("activityRuns").toBool());
  EXPECT_DOUBLE_EQ(orb->property("activity").toDouble(), activity) << "held where it stopped";
  EXPECT_TRUE(orb->property("breathingRuns").toBool());
  EXPECT_DOUBLE_EQ(orb->property("breathing").toDouble(), 0);
  orb->setProperty("on", false);
  ASSERT_EQ(test::awaitStill(*window, &clock), "");
  EXPECT_EQ(framesOver(200), 0);
  EXPECT_EQ(test::whyNotStill(*window), "");
}

// A loop given a span draws a frame only when it steps, where a software rasteriser draws the
// frames: far fewer than one stepping every frame. On a graphics processor it steps at every
// frame, as a loop without a span does.
TEST_F(MotionQml, ALoopWithASpanStepsSlowlyOnlyOnASoftwareRasteriser) {
  struct Case {
    const char* everyFrame;
    const char* slow;
  };
  const Case cases[] = {
      {"MotionLoop { period: 2000; running: true }",
       "MotionLoop { period: 2000; running: true; frameSpan: 64 }"},
      {"OrbLoops { on: true }", "OrbLoops { on: true; breathingSpan: 64 }"},
  };
  for (const Rasteriser kind : {Rasteriser::Software, Rasteriser::Hardware}) {
    setRasteriser(kind);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.slow) + (kind == Rasteriser::Software ? " (software)" : " (hardware)"));
      ASSERT_TRUE(show(c.everyFrame));
      const int fast = framesOver(480);
      loaded.object.reset();
      ASSERT_TRUE(show(c.slow));
      const int slow = framesOver(480);
      loaded.object.reset();
      EXPECT_GT(fast, 12);
      if (kind == Rasteriser::Software) {
        EXPECT_GT(slow, 2) << "it still moves";
        EXPECT_LT(slow, fast / 2);
      } else {
        EXPECT_GE(slow, fast * 3 / 4) << "every frame on a graphics processor";
      }
    }
  }
  setRasteriser(Rasteriser::Unknown);
}

// What draws the frames: the name an OpenGL driver gives, or what the bench or a test states.
TEST(Rasteriser, IsReadFromTheDriversNameOrStated) {
  const struct {
    const char* renderer;
    Rasteriser kind;
  } drivers[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", Rasteriser::Software},
      {"softpipe", Rasteriser::Software},
      {"Google SwiftShader", Rasteriser::Software},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Rasteriser::Hardware},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", Rasteriser::Hardware},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)",
       Rasteriser::Hardware},
      {"", Rasteriser::Unknown},
  };
  for (const auto& d : drivers)
    EXPECT_EQ(rasteriserOfGlRenderer(d.renderer), d.kind) << d.renderer;
  EXPECT_EQ(statedRasteriser("software"), Rasteriser::Software);
  EXPECT_EQ(statedRasteriser("hardware"), Rasteriser::Hardware);
  EXPECT_EQ(statedRasteriser("gpu"), Rasteriser::Unknown);
}

// However many cadences ask for frames (a Qt Quick animation stepped on real time beside the
// kit's loops on the injected clock, each at the display rate but out of step), the window
// draws at most one frame a display period (16 ms at the 60 Hz the offscreen screen reports),
// and a single cadence at that rate still draws every frame it asks for.
TEST_F(MotionQml, AWindowDrawsNoFasterThanItsDisplay) {
  const char* const qtLoop =
      "Rectangle { width: 4; height: 4\n"
      "  NumberAnimation on x { from: 0; to: 100; duration: 1000; loops: Animation.Infinite }\n"
      "}";
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"a Qt Quick animation alone", qtLoop},
      {"a kit loop alone", "MotionLoop { period: 2000; running: true }"},
      {"both",
       std::string("Item {\n") + qtLoop + "\nMotionLoop { period: 2000; running: true }\n}"},
  };
  constexpr int kSpanMs = 960;
  constexpr int kPeriods = kSpanMs / 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(show(QByteArray::fromStdString(c.body)));
    // As the client's window: paced from the start, whether or not a kit loop asks.
    ASSERT_TRUE(WindowFrames::of(window));
    framesOver(160);
    const int drawn = framesOver(kSpanMs);
    loaded.object.reset();
    // One frame on the count's edge beside one a period.
    EXPECT_LE(drawn, kPeriods + 1);
    EXPECT_GT(drawn, kPeriods / 3) << "it still animates";
  }
}

// A loop that starts while the window waits on a slow one moves on the next frame's span.
TEST_F(MotionQml, ALoopStartedBesideASlowOneIsNotHeldBackByIt) {
  QQuickItem* root = show(
      "Item {\n"
      "  MotionLoop { objectName: \"slow\"; period: 2000; frameSpan: 400; running: true }\n"
      "  MotionLoop { objectName: \"fast\"; period: 2000 }\n"
      "}");
  ASSERT_TRUE(root);
  QObject* fast = root->findChild<QObject*>(QStringLiteral("fast"));
  ASSERT_TRUE(fast);
  clock.advance(Millis(16));
  test::settle(50);  // the slow loop stepped: the window waits 400 ms for its next step
  fast->setProperty("running", true);
  clock.advance(Millis(40));
  test::waitUntil([&] { return fast->property("value").toDouble() > 0; }, 500);
  EXPECT_GT(fast->property("value").toDouble(), 0);
}

}  // namespace
}  // namespace vusk::ui
