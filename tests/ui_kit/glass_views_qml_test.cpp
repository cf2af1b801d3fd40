// The pill, stretch and navigation tile views in a real scene: equal values cost nothing, a
// changed one re-plans once, the pill recolours the part of the content it covers, and the
// tile's looks and focus follow its placement.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QColor>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "software_scene.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/window_still.h"
#include "ui_kit/glass/views_pill.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

// Shared setup for the view tests: each one loads a small window through show, works on the item
// it returns, and the fixture tears the scene down while the engine still exists.
class GlassViewsQml : public ::testing::Test {
 protected:
  void SetUp() override { test::useSoftwareScene(); }
  void TearDown() override {
    // The window goes before the engine that made it. Objects released with deleteLater would
    // otherwise wait for an event loop that no longer runs, so their deletion is forced here.
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Returns the first item in the window's content, or null when the window did not load or is
  // empty, so callers assert on the result or on its cast before using it.
  QQuickItem* show(const QByteArray& body, int w = 240, int h = 80) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Watching has to start before the load, or warnings raised while the bindings are first
    // evaluated would be missed.
    warnings.watch(engine);
    loaded = test::loadQmlText(
        engine, "import QtQuick\nimport Vusk.UiKit\nWindow {\n  width: " + QByteArray::number(w) +
                    "; height: " + QByteArray::number(h) +
                    "\n  visible: true\n  color: \"black\"\n" + body + "\n}\n");
    // A fatal assertion needs a void function, so this one only records the failure and the null
    // return below stops the rest.
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    window = qobject_cast<QQuickWindow*>(loaded.object.get());
    if (!window) return nullptr;
    test::settle(100);
    return window->contentItem()->childItems().value(0);
  }
  void expectNoWarnings() {
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
  }

  // Declared before the engine, so it is destroyed after it and can still receive what the engine
  // reports while it is being destroyed.
  test::QmlWarningCollector warnings;
  QQmlEngine engine;
  test::QmlLoadResult loaded;
  QQuickWindow* window = nullptr;
};

// A content block of solid colour: the picture shows where each part is drawn.
constexpr const char* kSolidContent = R"(
    content: Component {
      Rectangle { property color contentColor: "white"; color: contentColor }
    })";

TEST_F(GlassViewsQml, ThePillRecoloursTheContentItCovers) {
  QQuickItem* box = show(QByteArray("GlassPillBox {\n  width: 80; height: 32\n  index: 1\n"
                                    "  position: 0.5; pillWidth: 60\n  itemColor: \"#ff0000\"\n"
                                    "  foreground: \"#00ff00\"\n") +
                         kSolidContent + "\n}");
  ASSERT_TRUE(box);
  auto* view = qobject_cast<GlassPillView*>(box);
  ASSERT_TRUE(view);
  // Position 0.5 puts the pill's centre on this item's left edge: its left half is inside.
  EXPECT_EQ(view->pillRect(), QRectF(-30, 0, 60, 32));
  const QImage shot = window->grabWindow();
  // The sample at 10 lies under the pill, which ends at 30, and takes the foreground; the one at
  // 60 lies beyond it and keeps the item colour.
  EXPECT_EQ(QColor(shot.pixel(10, 16)), QColor("#00ff00"));
  EXPECT_EQ(QColor(shot.pixel(60, 16)), QColor("#ff0000"));

  // The pill slides away: the content is drawn once, whole, in its own colour.
  box->setProperty("position", 3.0);
  test::settle(50);
  EXPECT_FALSE(view->insideVisible());
  EXPECT_FALSE(view->outsideClipped());
  const QImage away = window->grabWindow();
  EXPECT_EQ(QColor(away.pixel(10, 16)), QColor("#ff0000"));
  EXPECT_EQ(QColor(away.pixel(60, 16)), QColor("#ff0000"));
  expectNoWarnings();
}

TEST_F(GlassViewsQml, AnEqualValueDoesNotReplanAndAChangedOneOnce) {
  QQuickItem* box = show(QByteArray("GlassPillBox {\n  width: 80; height: 32\n  index: 0\n"
                                    "  pillWidth: 60\n  foreground: \"white\"\n") +
                         kSolidContent + "\n}");
  auto* view = qobject_cast<GlassPillView*>(box);
  ASSERT_TRUE(view);
  // Loading already counts repaints, so the checks below compare against this baseline, not
  // against zero.
  const int before = view->repaints();
  view->setForeground(QColor("#ffffff"));
  view->setPosition(0);
  view->setPillWidth(60);
  // The part and the direction were not set in the QML, so these two calls also pin the defaults:
  // another default would count as a change.
  view->setPart(GlassPillView::Both);
  view->setDirection(Qt::LeftToRight);
  EXPECT_EQ(view->repaints(), before);

  // A new foreground repaints once without moving anything.
  const int plans = view->planChanges();
  view->setForeground(QColor("#336699"));
  // Colour is not part of the plan, so the repaint counter moves and the plan counter stays.
  EXPECT_EQ(view->repaints(), before + 1);
  EXPECT_EQ(view->planChanges(), plans);

  // Each tick of a running spring is a change of its own.
  for (int i = 1; i <= 3; ++i) view->setPillLift(i * 0.25);
  EXPECT_EQ(view->repaints(), before + 4);
  EXPECT_EQ(view->planChanges(), plans + 3);
  // A NaN never counts as equal.
  view->setPillStretch(qQNaN());
  view->setPillStretch(qQNaN());
  EXPECT_EQ(view->repaints(), before + 6);
}

TEST_F(GlassViewsQml, RightToLeftMirrorsThePill) {
  QQuickItem* box = show(QByteArray("GlassPillBox {\n  width: 80; height: 32\n  index: 1\n"
                                    "  position: 0.5; pillWidth: 60\n"
                                    "  direction: Qt.RightToLeft\n  itemColor: \"#ff0000\"\n"
                                    "  foreground: \"#00ff00\"\n") +
                         kSolidContent + "\n}");
  auto* view = qobject_cast<GlassPillView*>(box);
  ASSERT_TRUE(view);
  // Left to right the pill would span -30 to 30. Mirrored within the width of 80, x becomes 80 -
  // x, which gives 50 to 110.
  EXPECT_EQ(view->pillRect(), QRectF(QPointF(50, 0), QPointF(110, 32)));
  const QImage shot = window->grabWindow();
  // The samples swap sides too: 70 is now under the pill and 20 is clear of it.
  EXPECT_EQ(QColor(shot.pixel(70, 16)), QColor("#00ff00"));
  EXPECT_EQ(QColor(shot.pixel(20, 16)), QColor("#ff0000"));
  expectNoWarnings();
}

TEST_F(GlassViewsQml, AnInsideTileIsOnlyAPictureWithTheBrightenedAccent) {
  QQuickItem* tile = show(
      "NavDestinationTile {\n  width: 80; height: 56\n  icon: \"home\"; label: \"Home\"\n"
      "  placement: GlassPillView.Inside\n  quality: \"standard\"; dark: true\n}",
      120, 80);
  ASSERT_TRUE(tile);
  // The inside copy takes neither keyboard focus nor hover, so it cannot act as a second button.
  EXPECT_FALSE(tile->activeFocusOnTab());
  EXPECT_FALSE(tile->property("hovered").toBool());
  QQuickItem* hover = test::visualChild(tile, QStringLiteral("tileHover"));
  ASSERT_TRUE(hover);
  EXPECT_FALSE(hover->isVisible());
  // The theme's glass foreground is white: brightening leaves it white. An accent of #808080 is
  // handed on as #AAAAAA inside the pill at standard quality in the dark, unchanged at ultra.
  EXPECT_EQ(tile->property("accent").value<QColor>(), QColor("#ffffff"));
  // The expression runs in the tile's own QML context, where the names its document imports, such
  // as NavTileLooks, can be resolved.
  QQmlExpression rule(qmlContext(tile), tile,
                      "[NavTileLooks.accent(\"#808080\", \"blue\", GlassPillView.Inside, "
                      "\"standard\", true), NavTileLooks.accent(\"#808080\", \"blue\", "
                      "GlassPillView.Inside, \"ultra\", true), NavTileLooks.accent(undefined, "
                      "\"#0000ff\", GlassPillView.Both, \"standard\", true)]");
  const QVariantList accents = rule.evaluate().toList();
  // An expression that fails evaluates to an empty list, so the size has to be checked before the
  // entries are indexed.
  ASSERT_EQ(accents.size(), 3);
  EXPECT_EQ(accents[0].value<QColor>(), QColor("#aaaaaa"));
  EXPECT_EQ(accents[1].value<QColor>(), QColor("#808080"));
  // With no accent given, the second argument is used, and outside the pill it stays as it is even
  // at standard quality in the dark.
  EXPECT_EQ(accents[2].value<QColor>(), QColor("#0000ff"));
  QQmlExpression preset(qmlContext(tile), tile,
                        "[NavTileLooks.defaultGlassSettings(true).brightness, "
                        "NavTileLooks.defaultGlassSettings(false).displacement]");
  const QVariantList presets = preset.evaluate().toList();
  ASSERT_EQ(presets.size(), 2);
  EXPECT_DOUBLE_EQ(presets[0].toDouble(), 1.33);
  EXPECT_DOUBLE_EQ(presets[1].toDouble(), 3.6);
  expectNoWarnings();
}

TEST_F(GlassViewsQml, AnOutsideTileIsAButtonOfItsOwn) {
  QQuickItem* tile = show(
      "NavDestinationTile {\n  width: 80; height: 56\n  icon: \"home\"; label: \"Home\"\n"
      "  selected: true; placement: GlassPillView.Both\n  property int taps: 0\n"
      "  onTapped: taps += 1\n}",
      120, 80);
  ASSERT_TRUE(tile);
  EXPECT_TRUE(tile->activeFocusOnTab());
  // Key events sent to the window go to its active focus item, so the tile must hold the focus
  // first.
  tile->forceActiveFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(window, &press);
  // No release has been sent, so the tap runs on the key press itself.
  EXPECT_EQ(tile->property("taps").toInt(), 1);
  // Without a selected icon the icon shows in both states.
  EXPECT_EQ(tile->property("shownIcon").toString(), QStringLiteral("home"));
  tile->setProperty("selectedIcon", QStringLiteral("home_filled"));
  // The selected icon shows only while the tile is selected, so clearing the flag below brings the
  // plain icon back although the other one is still set.
  EXPECT_EQ(tile->property("shownIcon").toString(), QStringLiteral("home_filled"));
  tile->setProperty("selected", false);
  EXPECT_EQ(tile->property("shownIcon").toString(), QStringLiteral("home"));

  // The pointer over it shows the hover look; a tap runs the action.
  QQuickItem* hover = test::visualChild(tile, QStringLiteral("tileHover"));
  ASSERT_TRUE(hover);
  // The tile fills 80 by 56 of a 120 by 80 window, so this point is outside it. Starting there
  // makes the next move a real entry.
  QTest::mouseMove(window, QPoint(110, 75));
  test::waitUntil([&] { return !hover->isVisible(); }, 1000);
  // The wait gives up after its time limit, so the state is checked again here to turn a timeout
  // into a failure.
  EXPECT_FALSE(hover->isVisible());
  QTest::mouseMove(window, QPoint(40, 28));
  test::waitUntil([&] { return hover->isVisible(); }, 1000);
  EXPECT_TRUE(tile->property("hovered").toBool());
  EXPECT_TRUE(hover->isVisible());
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(40, 28));
  // One tap came from the space key and one from this click.
  EXPECT_EQ(tile->property("taps").toInt(), 2);
  QTest::mouseMove(window, QPoint(110, 75));
  test::waitUntil([&] { return !hover->isVisible(); }, 1000);
  EXPECT_FALSE(hover->isVisible());
  expectNoWarnings();
}

TEST_F(GlassViewsQml, ARunningSpringRepaintsThePillOnEachTick) {
  QQuickItem* box = show(QByteArray("GlassPillBox {\n  width: 80; height: 32\n  index: 1\n"
                                    "  pillWidth: 60\n"
                                    "  id: pill\n  property bool go: false\n"
                                    "  NumberAnimation on position {\n    from: 0; to: 1; "
                                    "duration: 400; running: pill.go\n  }\n") +
                         kSolidContent + "\n}");
  auto* view = qobject_cast<GlassPillView*>(box);
  ASSERT_TRUE(view);
  // The animation is held back by the go flag, so the baseline is read before the first tick.
  const int before = view->repaints();
  box->setProperty("go", true);
  // Shorter than the animation's 400 ms, so the position is read while it is still on its way to
  // 1. The number of ticks depends on timing, hence only a lower bound below.
  test::settle(250);
  // Several frames' worth of new positions, each one repaint, with no rebuild in between.
  EXPECT_GT(view->repaints(), before + 3);
  EXPECT_GT(view->position(), 0);
  expectNoWarnings();
}

TEST_F(GlassViewsQml, ACutLabelGetsATooltipOnlyOnAButtonTile) {
  QQuickItem* tile = show(
      "NavDestinationTile {\n  width: 80; height: 56\n  icon: \"home\"; label: \"A long label\"\n"
      "  labelCut: true; placement: GlassPillView.Both\n}",
      120, 80);
  ASSERT_TRUE(tile);
  QTest::mouseMove(window, QPoint(110, 75));
  QTest::mouseMove(window, QPoint(40, 28));
  test::waitUntil([&] { return tile->property("hovered").toBool(); }, 1000);
  EXPECT_TRUE(tile->property("showsTooltip").toBool());
  tile->setProperty("labelCut", false);
  EXPECT_FALSE(tile->property("showsTooltip").toBool());
  // The cut is restored first, so that the placement alone is left to explain why the tooltip
  // goes.
  tile->setProperty("labelCut", true);
  tile->setProperty("placement", GlassPillView::Inside);
  EXPECT_FALSE(tile->property("showsTooltip").toBool());
  // Hover ends with the change of placement, although the pointer has not moved off the tile.
  EXPECT_FALSE(tile->property("hovered").toBool());
}

TEST_F(GlassViewsQml, ALiftedPillEnlargesTheInsideContentAndAStillRowDrawsNothing) {
  QQuickItem* row = show(
      "Row {\n  Repeater {\n    model: 3\n    NavDestinationTile {\n"
      "      width: 80; height: 56; icon: \"home\"; label: \"Home\"\n"
      "      index: model.index; position: 2; pillWidth: 60; pillLift: 1\n    }\n  }\n}",
      240, 80);
  ASSERT_TRUE(row);
  QQuickItem* third = row->childItems().value(2);
  ASSERT_TRUE(third);
  auto* pill = qobject_cast<GlassPillView*>(test::visualChild(third, "tilePill"));
  ASSERT_TRUE(pill);
  // Tile 2 with position 2 has the pill centred at 40, so at rest it spans 10 to 70. The full lift
  // adds 8 on each side, giving 2 to 78 across and -8 to 64 down, beyond the tile's height of 56.
  EXPECT_EQ(pill->pillRect(), QRectF(QPointF(2, -8), QPointF(78, 64)));
  // The expected value is written as a float because the matrix holds single precision; the double
  // 1.16 would not compare equal.
  EXPECT_DOUBLE_EQ(pill->insideMatrix()(0, 0), 1.16f);
  EXPECT_DOUBLE_EQ(pill->outsideMatrix()(0, 0), 1.0f);

  // The scene has to settle before frames are counted, or the last frames of loading would be
  // taken for needless drawing.
  ASSERT_EQ(test::awaitStill(*window), "");
  int frames = 0;
  QObject::connect(window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
  test::settle(300);
  // A lifted pill that is not moving must not request frames, so none may be swapped during the
  // 300 ms.
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(test::whyNotStill(*window), "");
  expectNoWarnings();
}

}  // namespace
}  // namespace vusk::ui
