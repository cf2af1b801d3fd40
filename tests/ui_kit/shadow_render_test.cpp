// ShadowBox rendered offscreen on the software scene graph: the shadow shows outside the box,
// ends at blur + spread, leaves a cut-out box clear, and a second box of the same look makes no
// new picture.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>

#include "software_scene.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/shadow/shadow_image.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

struct Rendered {
  QImage image;
  QStringList problems;
};

// Renders `body` (an Item's content) in a 300 x 240 window of `background`.
Rendered render(const QByteArray& body, const QByteArray& background = "white") {
  test::useSoftwareScene();
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  test::QmlLoadResult r =
      test::loadQmlText(engine,
                        "import QtQuick\nimport Vusk.UiKit\nWindow {\n  width: 300; height: 240\n"
                        "  color: \"" +
                            background + "\"\n  visible: true\n" + body + "\n}\n");
  Rendered out{{}, r.problems};
  auto* window = qobject_cast<QQuickWindow*>(r.object.get());
  if (!window) return out;
  out.image = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
  return out;
}

// How far the point lies outside the box (0 inside it).
double distanceOutside(QPointF p, const QRectF& box) {
  const double dx = std::max({box.left() - p.x(), 0.0, p.x() - box.right()});
  const double dy = std::max({box.top() - p.y(), 0.0, p.y() - box.bottom()});
  return std::hypot(dx, dy);
}

bool isWhite(QRgb px) { return (px & 0xFFFFFF) == 0xFFFFFF; }

TEST(ShadowBoxRender, BlackAt35PercentBlur14EndsAtTheBlur) {
  clearShadowPictures();
  const Rendered r = render(
      "ShadowBox { x: 80; y: 70; width: 140; height: 100; radius: 12\n"
      "  color: Qt.rgba(0, 0, 0, 0.35); blur: 14 }");
  ASSERT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  ASSERT_FALSE(r.image.isNull());
  ASSERT_EQ(r.image.size(), QSize(300, 240));
  const QRectF box(80, 70, 140, 100);
  int shadedOutside = 0;
  for (int y = 0; y < r.image.height(); ++y)
    for (int x = 0; x < r.image.width(); ++x) {
      const QPointF centre(x + 0.5, y + 0.5);
      const double d = distanceOutside(centre, box);
      const QRgb px = r.image.pixel(x, y);
      if (d > 14 + 0.75) {
        ASSERT_TRUE(isWhite(px)) << "shaded at " << x << "," << y << " (" << d << " out)";
      } else if (d > 0.5 && !isWhite(px)) {
        ++shadedOutside;
      }
    }
  EXPECT_GT(shadedOutside, 1000);
  // Darkest right at the edge, lighter further out.
  const int atEdge = qRed(r.image.pixel(150, 72));
  const int near = qRed(r.image.pixel(150, 66));
  const int far = qRed(r.image.pixel(150, 59));
  EXPECT_LT(atEdge, near);
  EXPECT_LT(near, far);
  EXPECT_LT(far, 255);
  // The box itself is under the full shadow colour: black at 35 % over white.
  EXPECT_NEAR(qRed(r.image.pixel(150, 120)), 166, 3);
  EXPECT_EQ(shadowPicturesMade(), 1);
}

// The alpha a scene drew at a pixel, from the same scene over white and over black (the offscreen
// window has no alpha channel of its own): a = 255 - (over white - over black).
int drawnAlpha(const QImage& overWhite, const QImage& overBlack, int x, int y) {
  return 255 - (qRed(overWhite.pixel(x, y)) - qRed(overBlack.pixel(x, y)));
}

TEST(ShadowBoxRender, AlphaOnlyWithinBlurPlusSpread) {
  const QByteArray scene =
      "ShadowBox { x: 80; y: 70; width: 140; height: 100; radius: 12; spread: 5\n"
      "  color: Qt.rgba(0, 0, 0, 0.35); blur: 14 }";
  const Rendered white = render(scene, "white");
  const Rendered black = render(scene, "black");
  ASSERT_TRUE(white.problems.isEmpty()) << white.problems.join('\n').toStdString();
  ASSERT_EQ(white.image.size(), black.image.size());
  const QRectF box(80, 70, 140, 100);
  int seen = 0;
  for (int y = 0; y < white.image.height(); ++y)
    for (int x = 0; x < white.image.width(); ++x) {
      const double d = distanceOutside(QPointF(x + 0.5, y + 0.5), box);
      const int alpha = drawnAlpha(white.image, black.image, x, y);
      if (d > 14 + 5 + 0.75) {
        ASSERT_EQ(alpha, 0) << x << "," << y << " (" << d << " out)";
      } else if (d > 0.5 && alpha > 0) {
        ++seen;
      }
    }
  EXPECT_GT(seen, 1000);
  EXPECT_GT(drawnAlpha(white.image, black.image, 150, 70 - 5 - 12), 0);  // 17 out: in reach
  EXPECT_NEAR(drawnAlpha(white.image, black.image, 150, 120), 89, 2);    // 35 % under the box
}

TEST(ShadowBoxRender, NegativeSpreadAndOffsetMoveTheReach) {
  // The sign-in button's shadow: offset (0, 10), blur 20, spread -6.
  const Rendered r = render(
      "ShadowBox { x: 60; y: 60; width: 180; height: 54; radius: 16\n"
      "  color: Qt.rgba(0.15, 0.39, 0.92, 0.22); offsetY: 10; blur: 20; spread: -6 }");
  ASSERT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  // The shadow's shape is the box moved down 10 and shrunk by 6; its blur reaches 20 past it.
  const QRectF shape(60 + 6, 60 + 10 + 6, 180 - 12, 54 - 12);
  for (int y = 0; y < r.image.height(); ++y)
    for (int x = 0; x < r.image.width(); ++x)
      if (distanceOutside(QPointF(x + 0.5, y + 0.5), shape) > 20 + 0.75) {
        ASSERT_TRUE(isWhite(r.image.pixel(x, y))) << x << "," << y;
      }
  EXPECT_FALSE(isWhite(r.image.pixel(150, 60 + 54 + 12)));  // below the box
}

TEST(ShadowBoxRender, CutOutLeavesTheBoxClearAndSameLooksShareAPicture) {
  clearShadowPictures();
  const Rendered r = render(
      "ShadowBox { x: 30; y: 30; width: 100; height: 80; radius: 20; cutOut: true\n"
      "  color: \"#80000000\"; blur: 10; offsetY: 4 }\n"
      "ShadowBox { x: 160; y: 40; width: 120; height: 150; radius: 20; cutOut: true\n"
      "  color: \"#80000000\"; blur: 10; offsetY: 4 }");
  ASSERT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(isWhite(r.image.pixel(80, 70)));
  EXPECT_TRUE(isWhite(r.image.pixel(220, 115)));
  EXPECT_FALSE(isWhite(r.image.pixel(80, 30 + 80 + 6)));
  EXPECT_FALSE(isWhite(r.image.pixel(220, 40 + 150 + 6)));
  EXPECT_EQ(shadowPicturesMade(), 1);
}

TEST(ShadowBoxRender, AListOfShadowsPaintsEach) {
  test::expectQmlLoadsClean(QUrl(QStringLiteral("qrc:/Vusk/UiKit/shadow/BoxShadows.qml")));
  // A light card's shadow below and a glow to the right, 40 px apart.
  const Rendered r = render(
      "BoxShadows { x: 100; y: 60; width: 100; height: 60; radius: 8\n"
      "  shadows: [{color: \"#401565C0\", dy: 40, blur: 6},\n"
      "            {color: \"#40000000\", dx: 60, blur: 4}] }");
  ASSERT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  EXPECT_FALSE(isWhite(r.image.pixel(150, 60 + 60 + 30)));  // the first, moved down
  EXPECT_FALSE(isWhite(r.image.pixel(200 + 50, 90)));       // the second, moved right
  EXPECT_TRUE(isWhite(r.image.pixel(150, 60 - 10)));
}

}  // namespace
}  // namespace vusk::ui
