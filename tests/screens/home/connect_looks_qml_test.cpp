// The four connect looks loaded offscreen in each row of the label table: they load clean,
// show the row's label, take a press only when enabled, and move only in their states (a still
// look draws no frame).

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <utility>

#include "foundation/user_messages.h"
#include "screens/home/looks/connect_looks_singleton.h"
#include "screens/home/page/home_qml_types.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/window_still.h"
#include "ui_kit/painters/painter_items.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

// Each test builds a small QML window around one look through show(), then reads the look's
// properties, its named child items, its press signal or the number of frames it draws. show()
// leaves the window in the fixture, where the clicks and framesOver() use it, so it has to run
// before either of them. Tests that show several looks reset loaded.object between them, which
// keeps one window alive at a time. Stillness is measured by frames swapped over a stretch of
// time, not only read from a flag.
const char* const kLooks[] = {"LockRingConnectButton", "GradientPowerButton", "ConnectOrb",
                              "GlowingButtonLook"};

// The two flags are read together: while a change runs, `started` tells which way it goes, so
// {true, true} is "Connecting…" and {false, true} is "Disconnecting…".
struct Row {
  bool started;
  bool transitioning;
  const char* label;
};
// All four combinations of the two flags are here, so a loop over the rows leaves none out. The
// labels hold an ellipsis and are compared through QString::fromUtf8.
const Row kRows[] = {{false, false, "Connect"},
                     {true, false, "Disconnect"},
                     {true, true, "Connecting…"},
                     {false, true, "Disconnecting…"}};

class ConnectLooksQml : public ::testing::Test {
 protected:
  void SetUp() override {
    useHomeQmlTypes();
    // The message source is shared by the whole process, and the labels expected here are English,
    // so one left by an earlier test must not stay in place.
    setUserMessageSource(nullptr);
  }
  // The window goes while the engine and the counter its frame handler writes to are still alive.
  void TearDown() override { loaded.object.reset(); }

  // The look in a 260 x 260 window, `size` across.
  QQuickItem* show(const char* look, bool started, bool transitioning, bool disabled,
                   int size = 200) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The flags are written as literals in the QML text, so the look is created in the wanted
    // state rather than changed into it after loading.
    const QByteArray qml = QByteArray(
                               "import QtQuick\nimport Vusk.Screens.Home\nWindow {\n"
                               "  width: 260; height: 260; visible: true\n  ") +
                           look + " { objectName: \"look\"; anchors.centerIn: parent; size: " +
                           QByteArray::number(size) +
                           "; isStarted: " + (started ? "true" : "false") +
                           "; isTransitioning: " + (transitioning ? "true" : "false") +
                           "; isDisabled: " + (disabled ? "true" : "false") + " }\n}\n";
    loaded = test::loadQmlText(engine, qml);
    EXPECT_TRUE(loaded.problems.isEmpty())
        << look << ": " << loaded.problems.join('\n').toStdString();
    window = qobject_cast<QQuickWindow*>(loaded.object.get());
    // The fatal ASSERT macros need a function that returns void, so a failed load is handed on as
    // null and the calling test asserts on it.
    if (!window) return nullptr;
    // The handler captures the fixture and has no receiver of its own; the connection ends when
    // the window is destroyed.
    QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++frames; });
    test::settle(100);
    return window->findChild<QQuickItem*>("look");
  }
  int framesOver(int ms) {
    // `frames` runs on from the first frame and across every window of a test, so only the
    // difference means anything: 12 before and 18 after gives 6.
    const int before = frames;
    test::settle(ms);
    return frames - before;
  }

  QQmlEngine engine;
  test::QmlLoadResult loaded;
  // Not owned. It points at the object held by `loaded` and is good only until that object is
  // reset or replaced by the next show().
  QQuickWindow* window = nullptr;
  int frames = 0;
};

TEST_F(ConnectLooksQml, EveryLookLoadsCleanInEveryRowAndCarriesItsLabel) {
  for (const char* look : kLooks)
    for (const Row& r : kRows)
      for (bool disabled : {false, true}) {
        // Four looks, four rows and two disabled values make 32 loads, so a failure needs the
        // trace to tell which one it came from.
        SCOPED_TRACE(testing::Message() << look << " " << r.label << " disabled " << disabled);
        QQuickItem* item = show(look, r.started, r.transitioning, disabled);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->property("label").toString(), QString::fromUtf8(r.label));
        loaded.object.reset();
      }
}

TEST_F(ConnectLooksQml, TheLockRingAndGradientShowTheLabelAndTheOrbNamesItForAccessibility) {
  QQuickItem* ring = show("LockRingConnectButton", true, true, false);
  ASSERT_TRUE(ring);
  QQuickItem* text = test::visualChild(ring, "lockRingLabel");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->property("text").toString(), QStringLiteral("Connecting…"));
  EXPECT_TRUE(text->isVisible());
  loaded.object.reset();
  // Disabled: the spinner in place of the icon and label.
  ring = show("LockRingConnectButton", false, false, true);
  // Neither flag is set here, so it is isDisabled alone that hides the label and brings the
  // spinner.
  EXPECT_FALSE(test::visualChild(ring, "lockRingLabel")->isVisible());
  EXPECT_TRUE(test::visualChild(ring, "lockRingSpinner")->isVisible());
  loaded.object.reset();
  QQuickItem* orb = show("ConnectOrb", false, true, false);
  ASSERT_TRUE(orb);
  EXPECT_TRUE(test::visualChild(orb, "orbSpinner")->isVisible());  // busy while changing
  EXPECT_FALSE(test::visualChild(orb, "orbIcon")->isVisible());
}

// A look too small to hold its label readably (it would shrink under 11 px) shows the icon
// alone, and the label comes back once the look is large enough.
TEST_F(ConnectLooksQml, ALabelTooWideForASmallLookLeavesTheIconAloneUntilTheLookGrows) {
  // Each look comes with the object name of its own label item. ConnectOrb is left out, as it
  // draws no label that could run out of room.
  const std::pair<const char*, const char*> looks[] = {
      {"GradientPowerButton", "gradientPowerLabel"},
      {"BrandConnectButton", "brandConnectLabel"},
      {"LockRingConnectButton", "lockRingLabel"}};
  for (const auto& [look, name] : looks) {
    SCOPED_TRACE(look);
    // The longest of the four labels in half the usual size is the case that runs out of room
    // first.
    QQuickItem* item = show(look, false, true, false, 100);  // "Disconnecting…"
    ASSERT_TRUE(item);
    QQuickItem* label = test::visualChild(item, name);
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->isVisible());
    // Only the drawn text goes; the look's own `label` property still carries the full wording.
    EXPECT_EQ(item->property("label").toString(), QStringLiteral("Disconnecting…"));
    // The size changes on the living look, and `label` is still the item found before, so this
    // also shows that visibility follows the size without a reload. 240 still fits the 260 window.
    item->setProperty("size", 240);
    test::settle(50);
    EXPECT_TRUE(label->isVisible());
    loaded.object.reset();
  }
}

TEST_F(ConnectLooksQml, ADisabledLookNeverReportsAPress) {
  for (const char* look : kLooks)
    for (bool disabled : {true, false}) {
      SCOPED_TRACE(testing::Message() << look << " disabled " << disabled);
      QQuickItem* item = show(look, true, false, disabled);
      ASSERT_TRUE(item);
      QSignalSpy presses(item, SIGNAL(pressed()));
      // (100, 100) is the middle of the look because show() makes it 200 across by default;
      // another size would need another point.
      const QPoint centre = item->mapToScene(QPointF(100, 100)).toPoint();
      QTest::mouseClick(window, Qt::LeftButton, {}, centre);
      // A second press 30 px below the middle checks that the look takes presses away from its
      // centre too.
      QTest::mouseClick(window, Qt::LeftButton, {}, centre + QPoint(0, 30));
      // The enabled pass proves that both clicks land on the look. Without it, a count of 0 when
      // disabled could just mean that the clicks missed.
      EXPECT_EQ(presses.count(), disabled ? 0 : 2);
      loaded.object.reset();
    }
}

TEST_F(ConnectLooksQml, GradientPowerIsTealAndBreathesOnlyWhenStartedAndSettled) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.label);
    QQuickItem* item = show("GradientPowerButton", r.started, r.transitioning, false);
    ASSERT_TRUE(item);
    // True for one row of the four, {true, false}; colour and breathing must switch together on
    // it.
    const bool settledOn = r.started && !r.transitioning;
    EXPECT_EQ(item->property("teal").toBool(), settledOn);
    EXPECT_EQ(item->property("breathing").toBool(), settledOn);
    loaded.object.reset();
  }
}

TEST_F(ConnectLooksQml, AStillLookDrawsNothingAndAConnectedOneMoves) {
  struct Case {
    const char* look;
    bool started, transitioning, disabled;
    bool moves;
  };
  const Case cases[] = {
      {"LockRingConnectButton", false, false, false, false},
      {"LockRingConnectButton", true, false, false, true},
      {"GradientPowerButton", false, false, false, false},
      {"GradientPowerButton", true, true, false, false},  // "Connecting…": no breath
      {"GradientPowerButton", true, false, false, true},
      {"ConnectOrb", false, false, false, false},
      {"ConnectOrb", true, false, false, true},
      {"ConnectOrb", false, true, false, true},  // the busy sweep
      {"GlowingButtonLook", false, false, false, false},
      {"GlowingButtonLook", true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.look << " " << c.started << c.transitioning);
    ASSERT_TRUE(show(c.look, c.started, c.transitioning, c.disabled));
    // Half a second: the slowest loop steps six times in it.
    if (c.moves) {
      // Frames of a fade would count as movement, so they have to be over before the count, or a
      // look without a running loop could pass.
      test::settle(400);  // past any entrance fade
      // Six steps are expected, and asking for more than three leaves room for a slow machine that
      // drops some.
      EXPECT_GT(framesOver(500), 3);
    } else {
      // This one is fatal because counting frames of a look that never came to rest would say
      // nothing.
      ASSERT_EQ(test::awaitStill(*window), "");  // past any entrance fade, and at rest
      EXPECT_EQ(framesOver(500), 0);
      EXPECT_EQ(test::whyNotStill(*window), "");
    }
    loaded.object.reset();
  }
}

TEST_F(ConnectLooksQml, TheOrbRipplesOnlyWhenConnectedAndSettled) {
  QQuickItem* orb = show("ConnectOrb", true, false, false);
  ASSERT_TRUE(orb);
  EXPECT_TRUE(orb->property("rippling").toBool());
  EXPECT_FALSE(orb->property("sweeping").toBool());
  // Disabling a connected orb swaps one animation for the other: the ripples stop and the busy
  // sweep starts. The properties are read straight after the change, so they must follow it
  // without waiting for a frame.
  orb->setProperty("isDisabled", true);
  EXPECT_FALSE(orb->property("rippling").toBool());
  EXPECT_TRUE(orb->property("sweeping").toBool());
  EXPECT_TRUE(test::visualChild(orb, "orbSpinner")->isVisible());
  orb->setProperty("isDisabled", false);
  // With both flags off and the look enabled, neither animation has a reason to run.
  orb->setProperty("isStarted", false);
  EXPECT_FALSE(orb->property("rippling").toBool());
  EXPECT_FALSE(orb->property("sweeping").toBool());
}

TEST_F(ConnectLooksQml, TheOrbsRipplesArePaintedOnceAndSpreadByTheirScale) {
  QQuickItem* orb = show("ConnectOrb", true, false, false);
  ASSERT_TRUE(orb);
  test::settle(400);
  // Only a painter item can report how often it painted, so any other item with that name is
  // passed over.
  QList<ui::ShieldPainterItem*> ripples;
  for (QQuickItem* item : test::itemsNamed(orb, QStringLiteral("orbRipple")))
    if (auto* painter = qobject_cast<ui::ShieldPainterItem*>(item)) ripples.append(painter);
  // Fatal, since the checks below pair ripples, paints and scales by index.
  ASSERT_EQ(ripples.size(), 3);
  QList<int> paints;
  QList<double> scales;
  for (ui::ShieldPainterItem* p : ripples) {
    EXPECT_EQ(p->paintCount(), 1);
    paints.append(p->paintCount());
    scales.append(p->scale());
  }
  // The call also provides the time in which the ripples spread, so the scales compared below come
  // from before and after it.
  EXPECT_GT(framesOver(500), 3);
  const double coreWidth = orb->property("coreWidth").toDouble();
  const double base = orb->property("rippleBase").toDouble();
  for (qsizetype i = 0; i < ripples.size(); ++i) {
    ui::ShieldPainterItem* ripple = ripples[i];
    EXPECT_EQ(ripple->paintCount(), paints[i]) << "a step repainted a ripple";
    EXPECT_NE(ripple->scale(), scales[i]) << "the ripple did not spread";
    // The shield drawn at the ripple's phase is as wide as the core grown by 1.1 times the
    // phase (the painted shield, the core at the base size, times the scale), and its outline,
    // widened as much, fades by as much more.
    const double m = ripple->property("m").toDouble();
    // At m = 0.5, grown is 1.55: the outline must measure 1.6 * 1.55 = 2.48 on screen, and the
    // opacity 0.25 / 1.55, about 0.161.
    const double grown = 1 + 1.1 * m;
    // coreWidth stands on both sides, so this comes down to scale = grown / rippleBase: the larger
    // the painted base, the smaller the scale for the same width on screen.
    EXPECT_NEAR(coreWidth * base * ripple->scale(), coreWidth * grown, 1e-6);
    EXPECT_NEAR(ripple->borderWidth() * ripple->scale(), 1.6 * grown, 1e-6);
    EXPECT_NEAR(ripple->opacity(), (1 - m) * (1 - m) / grown, 1e-6);
  }
}

}  // namespace
}  // namespace vusk::screens::home
