// The glass segmented control in a real scene, driven by simulated pointers: a tap selects under
// the finger, a drag past the end stretches the track and selects the last, a second finger is
// ignored, four tabs fit in 360 × 62, and a still control asks for no frames. The pill layers:
// the glass draws nothing at t 0 and the unscaled pill look at t 1.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

#include <QtQml/qqmlextensionplugin.h>
#include <QPointingDevice>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "foundation/clock.h"
#include "software_scene.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/window_still.h"
#include "ui_kit/glass/pill_layers_looks.h"
#include "ui_kit/glass/pill_layers_settings.h"
#include "ui_kit/glass/surface_values.h"
#include "ui_kit/motion/window_frames.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

constexpr const char* kFourTabs = R"(
    tabs: [{icon: "home", label: "Home"}, {icon: "shopping_cart", label: "Plans"},
           {icon: "person", label: "User Center"}, {icon: "article", label: "Logs"}]
)";

class SegmentedQml : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useSoftwareScene();
    WindowFrames::setClock(&clock);
  }
  void TearDown() override {
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WindowFrames::setClock(nullptr);
  }
  QQuickItem* show(const QByteArray& body, int w = 600, int h = 140) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(engine);
    loaded = test::loadQmlText(
        engine, "import QtQuick\nimport Vusk.UiKit\nWindow {\n  width: " + QByteArray::number(w) +
                    "; height: " + QByteArray::number(h) + "\n  visible: true\n" + body + "\n}\n");
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    window = qobject_cast<QQuickWindow*>(loaded.object.get());
    if (!window) return nullptr;
    QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++frames; });
    test::settle(100);
    return window->contentItem()->childItems().value(0);
  }
  QQuickItem* showControl(const QByteArray& extra = {}) {
    QQuickItem* c = show(
        "GlassSegmentedControl {\n  id: bar\n  x: 20; y: 20\n  property var "
        "chosen: []\n  width: implicitWidth; height: implicitHeight\n" +
        QByteArray(kFourTabs) +
        "  onActivated: (i) => { chosen = chosen.concat([i]); selectedIndex = i }\n" + extra +
        "\n}");
    if (c) motion = c->findChild<QQuickItem*>("segmentedMotion");
    return c;
  }
  // Runs `ms` of virtual time in frames of 16 ms.
  void run(int ms) {
    for (int t = 0; t < ms; t += 16) {
      clock.advance(Millis(16));
      const int before = frames;
      window->update();
      test::waitUntil([&] { return frames > before; }, 200);
    }
  }
  QPointF at(QQuickItem* item, double x) const {
    return item->mapToScene(QPointF(x, item->height() / 2));
  }
  QVariantList chosen(QQuickItem* c) const { return c->property("chosen").toList(); }
  void expectNoWarnings() {
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
  }

  VirtualClock clock;
  test::QmlWarningCollector warnings;
  QQmlEngine engine;
  test::QmlLoadResult loaded;
  QQuickWindow* window = nullptr;
  QQuickItem* motion = nullptr;
  int frames = 0;
};

// Slot j's centre of a 360-wide control: 8 + (j + 0.5) × 86.
double centreOf(int j) { return 8 + (j + 0.5) * 86; }

TEST_F(SegmentedQml, FourTabsAtTextScaleOneFitIn360By62) {
  QQuickItem* c = showControl();
  ASSERT_TRUE(c);
  EXPECT_LE(c->width(), 360);
  EXPECT_LE(c->height(), 62);
  EXPECT_DOUBLE_EQ(motion->property("slotWidth").toDouble(), 86);
  EXPECT_DOUBLE_EQ(motion->property("pillWidth").toDouble(), 94);
  // The first segment's pill sits at the start: the left in left-to-right, the right mirrored.
  EXPECT_NEAR(motion->property("pillRect").toRectF().center().x(), 4 + 0.5 * 86, 1e-6);
  c->setProperty("direction", int(Qt::RightToLeft));
  EXPECT_NEAR(motion->property("pillRect").toRectF().center().x(), 352 - (4 + 0.5 * 86), 1e-6);
  expectNoWarnings();
}

TEST_F(SegmentedQml, LabelsKeepTenPixelsInNarrowSlotsAndOnlyTheOneStillCutIsMarked) {
  // Enlarged by the text scale the labels shrink to narrow slots (down to 90 %); at the 10 px
  // style they keep their size and the one too long ends in an ellipsis.
  const auto shown = [this](const QByteArray& scale) -> std::pair<QQuickItem*, double> {
    QQuickItem* control =
        show("GlassSegmentedControl {\n  width: 200; height: 62; textScale: " + scale + R"(
    tabs: [{icon: "home", label: "Home"}, {icon: "person", label: "A much longer label here"},
           {icon: "article", label: "Logs"}]
  })");
    QQuickItem* motion = control ? control->findChild<QQuickItem*>("segmentedMotion") : nullptr;
    return {control, motion ? motion->property("labelScale").toDouble() : -1};
  };
  EXPECT_DOUBLE_EQ(shown("1.3").second, 0.9);
  const auto [c, scale] = shown("1");
  ASSERT_TRUE(c);
  EXPECT_DOUBLE_EQ(scale, 1.0);
  std::vector<bool> cut;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (QString(i->metaObject()->className()).startsWith("NavDestinationTile") &&
        i->property("placement").toInt() != 0)
      cut.push_back(i->property("labelCut").toBool());
    for (QQuickItem* child : i->childItems()) walk(child);
  };
  walk(c);
  EXPECT_EQ(cut, (std::vector<bool>{false, true, false}));
  expectNoWarnings();
}

TEST_F(SegmentedQml, ALabelALittleTooWideIsNarrowedToReadWholeAndAMuchLongerOneElides) {
  // Three tabs in the bar's widest control (86 per tab and 16): the Russian user centre's label
  // is a few pixels wider than its slot at 10 px, in the idle and in the bold selected style.
  for (int selected : {0, 1}) {
    QQuickItem* c = show("GlassSegmentedControl {\n  width: 274; height: 62; selectedIndex: " +
                         QByteArray::number(selected) + R"(
    tabs: [{icon: "home", label: "Главная"}, {icon: "person", label: "Личный кабинет"},
           {icon: "article", label: "A label far too long for any slot"}]
  })");
    ASSERT_TRUE(c);
    std::map<QString, QQuickItem*> labels;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
      if (i->objectName() == "tileLabel" && i->isVisible())
        labels[i->property("text").toString()] = i;
      for (QQuickItem* child : i->childItems()) walk(child);
    };
    walk(c);
    const double slot = 86;
    ASSERT_TRUE(labels.count("Личный кабинет")) << selected;
    QQuickItem* long1 = labels["Личный кабинет"];
    EXPECT_FALSE(long1->property("truncated").toBool()) << "selected " << selected;
    EXPECT_GE(long1->property("font").value<QFont>().pixelSize(), 10);
    const QRectF drawn = long1->mapRectToScene(
        QRectF(0, 0, long1->property("contentWidth").toDouble(), long1->height()));
    EXPECT_LE(drawn.width(), slot - 4) << "selected " << selected;
    const QRectF slotBox = c->mapRectToScene(QRectF(4 + 4 + slot, 0, slot, c->height()));
    EXPECT_GE(drawn.left(), slotBox.left() - 0.5);
    EXPECT_LE(drawn.right(), slotBox.right() + 0.5);
    EXPECT_TRUE(labels["A label far too long for any slot"]->property("truncated").toBool());
    EXPECT_FALSE(labels["Главная"]->property("truncated").toBool());
    loaded.object.reset();
  }
  expectNoWarnings();
}

TEST_F(SegmentedQml, HoverIsTheControlsOwnAndNoTileOutlinesItself) {
  QQuickItem* c = showControl();
  ASSERT_TRUE(c);
  QTest::mouseMove(window, at(c, centreOf(2)).toPoint());
  run(400);
  EXPECT_GT(motion->property("hoverOpacity").toDouble(), 0.9);
  std::function<int(QQuickItem*)> outlines = [&](QQuickItem* i) {
    int n = i->objectName() == "tileHover" && i->isVisible() ? 1 : 0;
    for (QQuickItem* child : i->childItems()) n += outlines(child);
    return n;
  };
  EXPECT_EQ(outlines(c), 0);
  expectNoWarnings();
}

TEST_F(SegmentedQml, ATapSelectsUnderTheFingerAndTheControlComesToRest) {
  QQuickItem* c = showControl();
  ASSERT_TRUE(c);
  QTest::mousePress(window, Qt::LeftButton, {}, at(c, centreOf(2) + 15).toPoint());
  run(64);
  EXPECT_TRUE(motion->property("lifted").toBool());
  QTest::mouseRelease(window, Qt::LeftButton, {}, at(c, centreOf(2) + 15).toPoint());
  EXPECT_EQ(chosen(c), QVariantList{2});
  // Left hovering over the selected segment the pill leans a fifth towards the pointer.
  run(1500);
  EXPECT_NEAR(motion->property("position").toDouble(), 2 + 15.0 / 86 * 0.2, 1e-3);
  QTest::mouseMove(window, QPoint(590, 130));
  run(2500);
  EXPECT_NEAR(motion->property("position").toDouble(), 2, 1e-3);
  EXPECT_FALSE(motion->property("moving").toBool());
  EXPECT_FALSE(motion->property("lifted").toBool());
  // At rest the control asks for no frame.
  ASSERT_EQ(test::awaitStill(*window, &clock), "");
  const int still = frames;
  test::settle(300);
  EXPECT_EQ(frames, still);
  EXPECT_EQ(test::whyNotStill(*window), "");
  // The pill sits on slot 2 at rest: 94 wide, the inner height high.
  const QRectF pill = motion->property("pillRect").toRectF();
  EXPECT_NEAR(pill.center().x(), 4 + 2.5 * 86, 1e-6);
  EXPECT_NEAR(pill.width(), 94, 1e-6);
  EXPECT_NEAR(pill.height(), 54, 1e-6);
  expectNoWarnings();
}

TEST_F(SegmentedQml, ADragPastTheEndStretchesTheTrackAndSelectsTheLast) {
  QQuickItem* c = showControl();
  ASSERT_TRUE(c);
  QQuickItem* track = c->findChild<QQuickItem*>("segmentedTrack");
  ASSERT_TRUE(track);
  QTest::mousePress(window, Qt::LeftButton, {}, at(c, centreOf(1)).toPoint());
  for (int i = 1; i <= 20; ++i) {
    QTest::mouseMove(window, at(c, centreOf(1) + (420 - centreOf(1)) * i / 20).toPoint());
    run(16);
  }
  run(400);
  EXPECT_TRUE(motion->property("dragging").toBool());
  EXPECT_GT(motion->property("trackStretch").toDouble(), 0);
  // The track moved right; grown by the lift.
  EXPECT_GT(track->x() + track->width() / 2, c->width() / 2);
  QTest::mouseRelease(window, Qt::LeftButton, {}, at(c, 420).toPoint());
  EXPECT_EQ(chosen(c), QVariantList{3});
  run(2000);
  EXPECT_NEAR(motion->property("trackStretch").toDouble(), 0, 1e-3);
  expectNoWarnings();
}

TEST_F(SegmentedQml, ASecondFingerIsIgnored) {
  QQuickItem* c = showControl();
  ASSERT_TRUE(c);
  // One device for the process, as Qt's test library means it (the window system keeps it).
  static QPointingDevice* const touch = QTest::createTouchDevice();
  QTest::touchEvent(window, touch).press(0, at(c, centreOf(1)).toPoint());
  QTest::touchEvent(window, touch).stationary(0).press(1, at(c, centreOf(3)).toPoint());
  QTest::touchEvent(window, touch).stationary(0).release(1, at(c, centreOf(3)).toPoint());
  EXPECT_TRUE(chosen(c).isEmpty());
  QTest::touchEvent(window, touch).release(0, at(c, centreOf(1)).toPoint());
  EXPECT_EQ(chosen(c), QVariantList{1});
  expectNoWarnings();
}

TEST_F(SegmentedQml, OnGlassTheLensShowsTheLabelsAgainInsideThePill) {
  QQuickItem* c = showControl("glassOn: true");
  ASSERT_TRUE(c);
  QQuickItem* lens = c->findChild<QQuickItem*>("segmentPillLens");
  ASSERT_TRUE(lens);
  EXPECT_TRUE(lens->isVisible());
  // The track is glass, and a press turns the pill to glass.
  EXPECT_TRUE(test::visualChild(c, "segmentedTrackGlass"));
  EXPECT_FALSE(test::visualChild(c, "pillGlassSurface"));
  QTest::mousePress(window, Qt::LeftButton, {}, at(c, centreOf(1)).toPoint());
  run(200);
  EXPECT_TRUE(test::visualChild(c, "pillGlassSurface"));
  EXPECT_TRUE(test::visualChild(c, "lensGlassSurface"));
  QTest::mouseRelease(window, Qt::LeftButton, {}, at(c, centreOf(1)).toPoint());
  c->setProperty("glassOn", false);
  test::settle(20);
  EXPECT_FALSE(lens->isVisible());
  EXPECT_FALSE(test::visualChild(c, "segmentedTrackGlass"));
  expectNoWarnings();
}

TEST_F(SegmentedQml, ThePillGlassDrawsNothingAtZeroAndTheUnscaledLookAtOne) {
  QQuickItem* glass = show("SegmentPillGlass { rect: Qt.rect(0, 0, 80, 40); t: 0 }");
  ASSERT_TRUE(glass);
  EXPECT_FALSE(glass->isVisible());
  glass->setProperty("t", 1);
  EXPECT_TRUE(glass->isVisible());
  const bool dark = glass->property("dark").toBool();
  EXPECT_EQ(glass->property("glassSettings").toMap(),
            glassSettingsToVariant(pillGlassSettings(dark)));
  expectNoWarnings();
}

TEST_F(SegmentedQml, TheTintFadesOutOnGlassAsThePillTurnsToGlass) {
  QQuickItem* tint = show("SegmentPillTint { rect: Qt.rect(0, 0, 80, 40); t: 0; onGlass: true }");
  ASSERT_TRUE(tint);
  const double full = tint->property("color").value<QColor>().alphaF();
  tint->setProperty("t", 1);
  EXPECT_GT(full, 0);
  EXPECT_EQ(tint->property("color").value<QColor>().alpha(), 0);
  expectNoWarnings();
}

}  // namespace
}  // namespace vusk::ui
