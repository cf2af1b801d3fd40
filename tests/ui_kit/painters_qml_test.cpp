// The painters as QML items on the software scene graph: the shield's blurred shadow shows
// below its outline, the items repaint only when their painter's repaint test says so, and a
// hidden one paints nothing until it shows again.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "software_scene.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/painters/painter_items.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

struct Scene {
  QQmlEngine engine;
  test::QmlLoadResult loaded;
  QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(loaded.object.get()); }
};

std::unique_ptr<Scene> show(const QByteArray& body) {
  test::useSoftwareScene();
  auto s = std::make_unique<Scene>();
  s->engine.addImportPath(QStringLiteral("qrc:/"));
  s->loaded = test::loadQmlText(s->engine,
                                "import QtQuick\nimport Vusk.UiKit\nWindow {\n  width: 240; "
                                "height: 240\n  color: \"white\"\n  visible: true\n" +
                                    body + "\n}\n");
  return s;
}

bool isWhite(QRgb px) { return (px & 0xFFFFFF) == 0xFFFFFF; }

TEST(PaintersQml, AShieldWithAShadowColourShadesBelowItsOutline) {
  // The shield fills 120 x 140 at (60, 40); below its lower left edge lies only the shadow.
  const QByteArray shaded =
      "ShieldPainter { x: 30; y: 10; width: 180; height: 200; shapeInset: 30\n"
      "  borderColor: \"#2060c0\"; borderWidth: 1.5; shadowColor: Qt.rgba(0, 0, 0, 0.6) }";
  const auto withShadow = show(shaded);
  ASSERT_TRUE(withShadow->loaded.problems.isEmpty())
      << withShadow->loaded.problems.join('\n').toStdString();
  ASSERT_TRUE(withShadow->window());
  const QImage shot = withShadow->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  // (0.3, 0.92) of the shape lies below the outline's edge from (0.085, 0.69) to (0.5, 1).
  const QPoint below(60 + int(0.3 * 120), 40 + int(0.92 * 140));
  EXPECT_FALSE(isWhite(shot.pixel(below))) << std::hex << shot.pixel(below);
  // Past the blur's reach the window stays white.
  EXPECT_TRUE(isWhite(shot.pixel(5, 5)));

  const auto without = show(QByteArray(shaded).replace("shadowColor: Qt.rgba(0, 0, 0, 0.6)", ""));
  const QImage plain = without->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  EXPECT_TRUE(isWhite(plain.pixel(below)));
}

TEST(PaintersQml, EveryPainterLoadsAndDraws) {
  const auto s = show(
      "Column {\n"
      "  ShieldOutlinePainter { width: 60; height: 70; color: \"#2060c0\" }\n"
      "  PulseRingsPainter { width: 80; height: 80; color: \"#20c060\"; progress: 0.2\n"
      "    innerRadius: 10; outerRadius: 40 }\n"
      "  PointerTrianglePainter { width: 14; height: 14; color: \"black\" }\n"
      "  SparklinePainter { width: 200; height: 20; color: \"red\"; values: [1, 4, 2, 8] }\n"
      "}");
  ASSERT_TRUE(s->loaded.problems.isEmpty()) << s->loaded.problems.join('\n').toStdString();
  const QImage shot = s->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  int drawn = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) drawn += !isWhite(shot.pixel(x, y));
  EXPECT_GT(drawn, 500);
}

TEST(PaintersQml, AShieldRepaintsOnlyWhenItsLookChanges) {
  const auto s = show("ShieldPainter { objectName: \"shield\"; width: 80; height: 90 }");
  ASSERT_TRUE(s->window());
  auto* shield = s->window()->findChild<ShieldPainterItem*>("shield");
  ASSERT_TRUE(shield);
  (void)s->window()->grabWindow();
  const int painted = shield->paintCount();
  shield->setBorderWidth(shield->borderWidth());
  shield->setHighlight(false);
  (void)s->window()->grabWindow();
  EXPECT_EQ(shield->paintCount(), painted);
  shield->setHighlight(true);
  (void)s->window()->grabWindow();
  EXPECT_GT(shield->paintCount(), painted);
}

// A hidden painted item paints nothing (and keeps no pixels); shown again it paints its latest
// look at its current size, where it lies.
TEST(PaintersQml, AHiddenShieldPaintsNothingUntilItShowsAgain) {
  const auto s = show(
      "ShieldPainter { objectName: \"shield\"; x: 40; y: 40; width: 80; height: 90\n"
      "  fillStops: [{position: 0, color: \"#2060c0\"}, {position: 1, color: \"#2060c0\"}] }");
  ASSERT_TRUE(s->loaded.problems.isEmpty()) << s->loaded.problems.join('\n').toStdString();
  auto* shield = s->window()->findChild<ShieldPainterItem*>("shield");
  ASSERT_TRUE(shield);
  const QPoint inside(80, 85), grown(80, 160);
  QImage shot = s->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  EXPECT_FALSE(isWhite(shot.pixel(inside)));
  const int painted = shield->paintCount();
  ASSERT_GT(painted, 0);

  shield->setVisible(false);
  shield->setHighlight(!shield->highlight());
  shield->setHeight(160);
  shot = s->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(shield->paintCount(), painted) << "no paint while hidden";
  EXPECT_TRUE(isWhite(shot.pixel(inside)));

  shield->setVisible(true);
  shot = s->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(shield->paintCount(), painted + 1) << "one paint on showing again";
  EXPECT_FALSE(isWhite(shot.pixel(inside)));
  EXPECT_FALSE(isWhite(shot.pixel(grown))) << "painted at the size it has now";
  EXPECT_TRUE(isWhite(shot.pixel(20, 20))) << "and where it lies";
}

}  // namespace
}  // namespace vusk::ui
