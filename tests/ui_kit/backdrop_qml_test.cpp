// The painted gradients and the backdrop render on the software scene graph; the theme scope,
// the page wrapper and the backdrop stack load without a warning and follow the active skin.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdlib>

#include "software_scene.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/theme/app_theme.h"
#include "ui_kit/theme/backdrop.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/gradient_items.h"

namespace vusk::ui {
namespace {

// Renders small Qt Quick scenes on the software scene graph and compares chosen pixels with
// colours worked out by hand or by the C++ colour functions. Three tests go through grab(), which
// wraps a QML body in a Window and returns the picture with the load problems; the coarse-picture
// test builds its window in C++ so that it can watch the paint calls. The stack test reads
// properties instead of pixels and switches the skin half way. The fixture therefore puts skin and
// brightness back after each test.
class BackdropQml : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a test that stops while the skin is "classic" does not
  // hand that skin to the next one.
  void TearDown() override {
    setBuildTimeSkinId(kBuildTimeSkinId);
    setDarkActive(true);
  }
};

// The image stays null when the loaded root is not a window, so the problems are checked before a
// pixel is read.
struct Grab {
  QImage image;
  QStringList problems;
};

// The body lands inside a visible white Window of w by h pixels; white in the picture therefore
// means that nothing was painted there.
Grab grab(const QByteArray& body, int w = 200, int h = 300) {
  test::useSoftwareScene();
  const QUrl url = test::writeQmlScene(
      "import QtQuick\nimport Vusk.UiKit\nWindow {\n width: " + QByteArray::number(w) +
      "; height: " + QByteArray::number(h) + "\n color: \"white\"; visible: true\n" + body +
      "\n}\n");
  // Declared before the load result, so the engine outlives the objects it created: locals are
  // destroyed in reverse order.
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  test::QmlLoadResult r = test::loadQml(engine, url);
  // The problems are copied before the grab, so they are the ones reported up to the end of
  // loading.
  Grab g{{}, r.problems};
  if (auto* window = qobject_cast<QQuickWindow*>(r.object.get()))
    g.image = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
  return g;
}

// Compares red, green and blue, each within the tolerance inclusive; alpha is not looked at.
void expectNear(QRgb actual, QRgb expected, int tolerance = 3) {
  EXPECT_NEAR(qRed(actual), qRed(expected), tolerance) << std::hex << actual << " " << expected;
  EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance) << std::hex << actual;
  EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance) << std::hex << actual;
}

TEST_F(BackdropQml, DiagonalAndRadialGradientsPaint) {
  const Grab g = grab(
      "LinearGradientBox { x: 0; y: 0; width: 100; height: 100\n"
      "  stops: [{position: 0, color: \"#FF0000\"}, {position: 1, color: \"#0000FF\"}] }\n"
      "RadialGradientBox { x: 100; y: 100; width: 100; height: 100; radius: 0.4\n"
      "  stops: [{position: 0, color: \"#00FF00\"}, {position: 1, color: \"#000000\"}] }");
  ASSERT_TRUE(g.problems.isEmpty()) << g.problems.join('\n').toStdString();
  ASSERT_FALSE(g.image.isNull());
  expectNear(g.image.pixel(0, 0), 0xFFFF0000, 6);
  expectNear(g.image.pixel(99, 99), 0xFF0000FF, 6);
  // The diagonal runs top-left to bottom-right: the other two corners are half way.
  expectNear(g.image.pixel(99, 0), 0xFF800080, 6);
  // Pixels are sampled at their centres: (0, 99) is the point (0.5, 99.5), which lies (0.5 + 99.5)
  // / 200 = 0.5 along the diagonal, hence half red and half blue. Pixel (0, 0) lies at 0.005,
  // about one level off pure red, which the tolerance of 6 covers.
  expectNear(g.image.pixel(0, 99), 0xFF800080, 6);
  expectNear(g.image.pixel(150, 150), 0xFF00FF00, 6);
  expectNear(g.image.pixel(101, 101), 0xFF000000, 1);            // beyond the radius: the last stop
  EXPECT_TRUE((g.image.pixel(50, 150) & 0xFFFFFF) == 0xFFFFFF);  // nothing outside the items
}

// Stops are counted from zero: the first is valid, the second has position 2, outside 0 to 1, so
// the message must name stop 1 and come exactly once.
TEST_F(BackdropQml, BadGradientStopIsReported) {
  const Grab g = grab(
      "LinearGradientBox { width: 50; height: 50\n"
      "  stops: [{position: 0, color: \"red\"}, {position: 2, color: \"blue\"}] }");
  ASSERT_EQ(g.problems.size(), 1) << g.problems.join('\n').toStdString();
  EXPECT_TRUE(g.problems.first().contains("gradient stop 1")) << g.problems.first().toStdString();
}

TEST_F(BackdropQml, BackdropPaintsTheGradientUnderTheGlow) {
  const Grab g = grab(
      "GradientBackdrop { anchors.fill: parent\n"
      "  background: \"#19202E\"; backgroundAlt: \"#354D82\"; accent: \"#A0B5E3\"\n"
      "  Rectangle { x: 180; y: 0; width: 20; height: 20; color: \"#FF0000\" } }");
  ASSERT_TRUE(g.problems.isEmpty()) << g.problems.join('\n').toStdString();
  const BackdropColours b = backdropColours(0xFF19202E, 0xFF354D82, 0xFFA0B5E3);
  // The corners lie beyond the glow's radius (160 from (100, 127.5)).
  expectNear(g.image.pixel(0, 0), b.top);
  expectNear(g.image.pixel(0, 299), b.bottom);
  // At 45 % of the height the middle stop, under the glow's faint outer part.
  const double d = QLineF(QPointF(0.5, 135.5), backdropGlowCentre(QRectF(0, 0, 200, 300))).length();
  // The glow's alpha falls linearly from 26 of 255 at the centre to 0 at 160 px; here 26 * (1 -
  // 99.8 / 160) is about 9.8, an opacity near 0.038.
  const double glow = 26 * (1 - d / 160) / 255;
  expectNear(g.image.pixel(0, 135), tintOver(0xFFA0B5E3, b.middle, glow));
  // At the glow's centre the accent lifts the gradient.
  const QRgb centre = g.image.pixel(100, 127);
  // Both pixels are on row 127, where the vertical gradient is the same, so the difference in blue
  // comes from the glow alone.
  EXPECT_GT(qBlue(centre), qBlue(g.image.pixel(0, 127)) + 4);
  // The content is on top.
  EXPECT_EQ(g.image.pixel(190, 10), 0xFFFF0000u);
}

// The backdrop as painted: the size of the image each paint draws into.
class RecordingBackdrop : public GradientBackdropPaint {
 public:
  using GradientBackdropPaint::GradientBackdropPaint;
  void paint(QPainter* painter) override {
    // The cast to QImage is valid only for an image device; for another device the recorded size
    // is left alone.
    if (painter->device()->devType() == QInternal::Image)
      painted = static_cast<QImage*>(painter->device())->size();
    // The real painting still happens, so the grabbed window shows the backdrop and not an empty
    // item.
    GradientBackdropPaint::paint(painter);
  }
  // Holds the size from the latest image paint. A default QSize is invalid, so the comparison also
  // fails if no such paint took place.
  QSize painted;
};

TEST_F(BackdropQml, WindowBackdropHoldsASixteenthOfItsPixelsAndLooksTheSame) {
  test::useSoftwareScene();
  constexpr QRgb background = 0xFF19202E, backgroundAlt = 0xFF354D82, accent = 0xFFA0B5E3;
  QQuickWindow window;
  window.resize(900, 680);
  window.setColor(Qt::white);
  // Declared after the window so that it is destroyed first: a QObject parent deletes the children
  // it still has, and this one lives on the stack.
  RecordingBackdrop backdrop(window.contentItem());
  backdrop.setSize(QSizeF(900, 680));
  backdrop.setBackground(QColor::fromRgba(background));
  backdrop.setBackgroundAlt(QColor::fromRgba(backgroundAlt));
  backdrop.setAccent(QColor::fromRgba(accent));
  window.show();
  const QImage shown = window.grabWindow().convertToFormat(QImage::Format_ARGB32);
  // A scaled display would give a larger grab; the pixel loop below needs both pictures to have
  // exactly this size.
  ASSERT_EQ(shown.size(), QSize(900, 680));
  // A quarter of each side: 900 / 4 = 225 and 680 / 4 = 170, which makes one sixteenth of the
  // pixels.
  EXPECT_EQ(backdrop.painted, QSize(225, 170));
  // The same backdrop painted at every pixel of the window.
  QImage full(900, 680, QImage::Format_ARGB32_Premultiplied);
  // Starts from the same white as the window, so that both pictures blend over one colour.
  full.fill(Qt::white);
  {
    // The inner scope ends the painter before the image is converted and replaced; an image must
    // not be swapped while a painter is active on it.
    QPainter painter(&full);
    paintBackdrop(painter, QRectF(0, 0, 900, 680),
                  backdropColours(background, backgroundAlt, accent));
  }
  full = full.convertToFormat(QImage::Format_ARGB32);
  // Two levels of 255 at most (the coarse picture's edge texels stand 2 px inside the item).
  int worst = 0;
  QPoint at;
  for (int y = 0; y < 680; ++y)
    for (int x = 0; x < 900; ++x) {
      const QRgb a = shown.pixel(x, y), b = full.pixel(x, y);
      // The largest difference in one channel counts: (10, 20, 30) against (11, 18, 30) gives 2.
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
      // The strict comparison keeps the first place, row by row, where the worst difference
      // occurs, for the failure message.
      if (d > worst) worst = d, at = QPoint(x, y);
    }
  EXPECT_LE(worst, 2) << "at " << at.x() << "," << at.y();
}

TEST_F(BackdropQml, ModuleFilesLoadClean) {
  for (const char* file :
       {"GradientBackdrop", "ShieldPageWrapper", "ThemeScope", "BackdropStackView"})
    test::expectQmlLoadsClean(
        QUrl(QStringLiteral("qrc:/Vusk/UiKit/theme/%1.qml").arg(QLatin1String(file))));
}

// The aliases and functions let C++ reach the inner objects by name. pushPage() is given a
// component to create from, pushItem() an object that already exists. The made page takes its
// colour through Theme.pageColor(), so the same page is transparent or #123456 depending on the
// skin.
constexpr const char* kScopeScene = R"(
    import QtQuick
    import QtQuick.Controls
    import Vusk.UiKit
    Item {
      width: 300; height: 300
      property alias scope: scope
      property alias button: button
      property alias stack: stack
      ThemeScope {
        id: scope
        Button { id: button; text: "OK" }
      }
      BackdropStackView { id: stack; anchors.fill: parent }
      Component { id: page; Item { property string label: "" } }
      Component { id: made; Rectangle { property string label: "made"; color: Theme.pageColor("#123456") } }
      function pushOne() { return stack.pushPage(page, { label: "first" }) }
      function pushMade() { return stack.pushItem(made.createObject(stack), StackView.Immediate) }
      function pageOf(entry) { return stack.pageOf(entry) }
    })";

// The first half relies on the skin the fixture restores, the second on "classic", both with one
// engine and one stack.
TEST_F(BackdropQml, ThemeScopeAndStackFollowTheSkin) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  test::QmlLoadResult r = test::loadQml(engine, test::writeQmlScene(kScopeScene));
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  ASSERT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QObject* root = r.object.get();
  QObject* button = root->property("button").value<QObject*>();
  QObject* stack = root->property("stack").value<QObject*>();
  // In Qt Quick the palette is itself an object, so a role is read in two steps: the palette
  // first, then the colour.
  const auto paletteOf = [](QObject* o, const char* role) {
    return o->property("palette").value<QObject*>()->property(role).value<QColor>();
  };
  // Shield: the skinned colours reach the button, and pushed pages sit on the backdrop.
  const AppTheme shield = adjustThemeForSkin(stockTheme(true));
  EXPECT_EQ(paletteOf(button, "highlight").rgba(), shield.scheme.primary);
  EXPECT_EQ(paletteOf(button, "button").rgba(), *shield.filledButton.background);
  // Untyped QML functions take and return QVariant, so the call must use that type and unwrap the
  // object afterwards.
  QVariant pushed;
  QMetaObject::invokeMethod(root, "pushOne", Q_RETURN_ARG(QVariant, pushed));
  auto* wrapper = pushed.value<QObject*>();
  ASSERT_TRUE(wrapper);
  QObject* page = wrapper->property("pageItem").value<QObject*>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->property("label").toString(), "first");
  EXPECT_EQ(wrapper->property("background").value<QColor>().rgba(), shieldBackdropColours().top);
  // A page made beforehand is wrapped too; it fills its wrapper and paints no colour of its own,
  // so that the backdrop shows through.
  QMetaObject::invokeMethod(root, "pushMade", Q_RETURN_ARG(QVariant, pushed));
  auto* madeWrapper = qobject_cast<QQuickItem*>(pushed.value<QObject*>());
  ASSERT_TRUE(madeWrapper);
  QVariant inner;
  // Here `pushed` is the wrapper, and pageOf() must lead from it back to the page inside.
  QMetaObject::invokeMethod(root, "pageOf", Q_RETURN_ARG(QVariant, inner), Q_ARG(QVariant, pushed));
  auto* made = qobject_cast<QQuickItem*>(inner.value<QObject*>());
  ASSERT_TRUE(made);
  EXPECT_NE(made, madeWrapper);
  EXPECT_EQ(made->property("label").toString(), "made");
  EXPECT_EQ(made->parentItem(), madeWrapper);
  EXPECT_EQ(made->size(), madeWrapper->size());
  EXPECT_EQ(made->property("color").value<QColor>().alpha(), 0);

  // Classic: the stock palette and unwrapped pages.
  setBuildTimeSkinId("classic");
  QObject* theme = engine.singletonInstance<QObject*>(qmlTypeId("Vusk.UiKit", 1, 0, "Theme"));
  ASSERT_TRUE(theme);
  // Changing the id is followed by an explicit refresh of this engine's Theme object, so that the
  // bindings read the new skin before the checks.
  QMetaObject::invokeMethod(theme, "refresh");
  EXPECT_FALSE(root->property("scope").value<QObject*>()->property("restyled").toBool());
  EXPECT_NE(paletteOf(button, "highlight").rgba(), shield.scheme.primary);
  QMetaObject::invokeMethod(root, "pushOne", Q_RETURN_ARG(QVariant, pushed));
  // The pushed entry now carries the label itself; under the first skin it had to be read through
  // the wrapper's pageItem.
  QObject* plain = pushed.value<QObject*>();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->property("label").toString(), "first");
  QMetaObject::invokeMethod(root, "pushMade", Q_RETURN_ARG(QVariant, pushed));
  QObject* bare = pushed.value<QObject*>();
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->property("label").toString(), "made");
  QMetaObject::invokeMethod(root, "pageOf", Q_RETURN_ARG(QVariant, inner), Q_ARG(QVariant, pushed));
  // Without a wrapper, pageOf() returns the very entry it was given.
  EXPECT_EQ(inner.value<QObject*>(), bare);
  EXPECT_EQ(bare->property("color").value<QColor>(), QColor("#123456"));
  // Two pushes under each skin; the pages pushed before the switch are still on the stack.
  EXPECT_EQ(stack->property("depth").toInt(), 4);
  EXPECT_TRUE(r.problems.isEmpty());
}

}  // namespace
}  // namespace vusk::ui
