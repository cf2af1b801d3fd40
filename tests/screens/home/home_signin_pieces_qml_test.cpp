// The small pieces around the screens, offscreen: the boot splash (background stops, the glows
// only without a build colour, the bolt in place of a missing icon, the logo box's sizes), the
// brand header, the "/logs" page's title and body (a rebuilt one with a bar of its own), the
// Ctrl+W shortcut (exactly that chord) and the glass page wrapper, which changes nothing under
// a skin without a glass page style.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "screens/home/page/home_qml_types.h"
#include "screens/home/small/logs_route_page.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/test_language.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

using test::visualChild;

// The file is given by its bare name: "BrandHeader" becomes
// qrc:/Vusk/Screens/Home/qml/BrandHeader.qml. The files are read from the resources linked into
// the test, not from disk.
QUrl homeUrl(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/%1.qml").arg(QLatin1String(file)));
}

// One engine and one window per test, as GoogleTest builds a new fixture for each. show() puts an
// item into the window and hands its object to held, which keeps it alive until TearDown.
class SignInPiecesQml : public ::testing::Test {
 protected:
  void SetUp() override { useHomeQmlTypes(); }
  // The loaded roots go while the engine and the window still live. Deletions they deferred are
  // then delivered by hand, since no event loop would run before the members are destroyed.
  void TearDown() override {
    held.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Returns a borrowed pointer; the object itself belongs to held. A load problem fails the test
  // but does not stop it, and a root that is not a QQuickItem gives null, so callers assert on the
  // result before using it.
  QQuickItem* show(const QUrl& url, const QVariantMap& initial, QSize size = {400, 500}) {
    auto loaded = test::loadQml(engine, url, initial);
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    // Only the ownership moves here. The object stays where it is in memory, so item remains
    // valid.
    held.push_back(std::move(loaded.object));
    // This sets the visual parent only. The window's content item does not become the owner, which
    // leaves held as the one place that deletes the root.
    item->setParentItem(window.contentItem());
    item->setSize(size);
    // Window and item get the same size, so a position in the item is also a position in the
    // window, which the pixel samples of grabbed pictures rely on.
    window.resize(size);
    window.show();
    test::settle(30);
    return item;
  }
  // The foreground is white in each splash test; only the glows and the background stops vary.
  QVariantMap splashProps(bool glow, const QVariantList& stops) {
    return {{"gradientColors", stops}, {"foregroundColor", QColor("#FFFFFF")}, {"showGlow", glow}};
  }

  QQmlEngine engine;
  QQuickWindow window;
  // Declared last and so destroyed first: whatever is still held goes before the window and the
  // engine it was made with.
  std::vector<std::unique_ptr<QObject>> held;
};

TEST_F(SignInPiecesQml, TheSplashDrawsItsGradientGlowsAndTheBoltWithoutAnIcon) {
  QQuickItem* splash = show(homeUrl("BootSplashApp"),
                            splashProps(true, {"#2563EB", "#3B4FD8", "#0B1120"}), {400, 500});
  ASSERT_TRUE(splash);
  QQuickItem* background = visualChild(splash, "splashBackground");
  ASSERT_TRUE(background);
  const QVariantList stops = background->property("stops").toList();
  ASSERT_EQ(stops.size(), 3);
  // Three colours are spread evenly, so the middle one, index 1 of 0 to 2, sits at 1 / 2 = 0.5.
  EXPECT_DOUBLE_EQ(stops[1].toMap().value("position").toDouble(), 0.5);
  EXPECT_EQ(background->property("end").toPointF(), QPointF(1, 1)) << "top-left to bottom-right";

  QQuickItem* cyan = visualChild(splash, "glowCyan");
  QQuickItem* violet = visualChild(splash, "glowViolet");
  ASSERT_TRUE(cyan && violet);
  EXPECT_TRUE(cyan->isVisible());
  // The glow starts outside the page, 60 to the left and 80 above its corner, so only a part of it
  // is seen.
  EXPECT_EQ(QPointF(cyan->x(), cyan->y()), QPointF(-60, -80));
  // 70 beyond the right edge and 90 below the bottom.
  EXPECT_DOUBLE_EQ(violet->x() + violet->width(), 400 + 70);
  // The 400 and 500 are the size handed to show() above, which puts the far edges at 470 and 590.
  // A different size there has to change both sums.
  EXPECT_DOUBLE_EQ(violet->y() + violet->height(), 500 + 90);
  EXPECT_FALSE(cyan->isEnabled()) << "the glows take no pointer input";

  QQuickItem* box = visualChild(splash, "splashLogoBox");
  ASSERT_TRUE(box);
  EXPECT_EQ(QSizeF(box->width(), box->height()), QSizeF(112, 112));
  EXPECT_DOUBLE_EQ(box->property("radius").toDouble(), 30);
  // The build ships no icon: the white bolt at 56 stands in.
  QQuickItem* bolt = visualChild(splash, "appLogoBolt");
  ASSERT_TRUE(bolt);
  EXPECT_TRUE(bolt->isVisible());
  EXPECT_DOUBLE_EQ(bolt->property("size").toDouble(), 56);
  // Without an icon the image element is still in the tree and merely hidden, so the lookup has to
  // find it in both cases.
  EXPECT_FALSE(visualChild(splash, "appLogoImage")->isVisible());
  QQuickItem* bar = visualChild(splash, "splashProgress");
  EXPECT_EQ(QSizeF(bar->width(), bar->height()), QSizeF(120, 3));
  EXPECT_EQ(visualChild(splash, "splashName")->property("text").toString(), "Tolvi");
}

TEST_F(SignInPiecesQml, ABuildColourDrawsItAloneWithoutGlowsAndAGivenIconReplacesTheBolt) {
  QImage icon(288, 288, QImage::Format_ARGB32);
  icon.fill(QColor("#FF0000"));
  // Both stops carry the same colour, which makes the gradient flat: whichever background pixel is
  // sampled later must be exactly #112233.
  QVariantMap props = splashProps(false, {"#112233", "#112233"});
  props.insert("logoImage", icon);
  props.insert("hasLogoImage", true);
  QQuickItem* splash = show(homeUrl("BootSplashApp"), props);
  ASSERT_TRUE(splash);
  EXPECT_FALSE(visualChild(splash, "glowCyan")->isVisible());
  EXPECT_FALSE(visualChild(splash, "glowViolet")->isVisible());
  QQuickItem* image = visualChild(splash, "appLogoImage");
  EXPECT_TRUE(image->isVisible());
  // The 288 pixel source is drawn at a third of its side, 96, which is larger than the 56 of the
  // bolt it replaces.
  EXPECT_EQ(QSizeF(image->width(), image->height()), QSizeF(96, 96));
  EXPECT_FALSE(visualChild(splash, "appLogoBolt")->isVisible());
  // The samples are taken in window coordinates. With show()'s default size of 400 by 500 the
  // first point is x = 200 and y = 500 / 2 - 30 = 220, a little above the middle of the page.
  const QImage shot = window.grabWindow();
  // The logo's centre is the icon's red; a corner is the single build colour.
  EXPECT_EQ(shot.pixelColor(200, shot.height() / 2 - 30).red(), 255);
  EXPECT_EQ(shot.pixelColor(2, 2), QColor("#112233"));
}

TEST_F(SignInPiecesQml, TheBrandHeaderAndTheLogsPageLoadClean) {
  QQuickItem* header = show(homeUrl("BrandHeader"), {}, {300, 40});
  ASSERT_TRUE(header);
  EXPECT_DOUBLE_EQ(header->property("leftPadding").toDouble(), 8);
  QQuickItem* icon = visualChild(header, "brandHeaderIcon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(QSizeF(icon->width(), icon->height()), QSizeF(24, 24));
  EXPECT_EQ(visualChild(header, "brandHeaderName")->property("text").toString(), "Tolvi");

  LogsRoutePageModel model;
  // The model was built before this switch, so a Russian title shows that title() looks the text
  // up when called and keeps no copy from its construction.
  test::useTestLanguage("ru");
  EXPECT_EQ(model.title(), QStringLiteral("Логи")) << "the language in force when asked";
  // Put back before the page loads, because the page's own title is expected in English below.
  test::resetTestLanguage();
  QQuickItem* page =
      show(homeUrl("LogsRoutePage"), {{"model", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(page);
  // No logs view was given, so the placeholder is the body. The scene further down gives one and
  // expects the placeholder to be gone.
  EXPECT_TRUE(visualChild(page, "logsRouteEmpty"));
  EXPECT_EQ(page->property("scaffold").value<QObject*>()->property("title").toString(), "Logs");

  // A given logs view is the body.
  auto loaded = test::loadQmlText(engine, R"(import QtQuick
import Vusk.Screens.Home
LogsRoutePage {
    width: 400; height: 300
    logsView: Component { Rectangle { objectName: "givenLogs" } }
}
)",
                                  {{"model", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  auto* given = qobject_cast<QQuickItem*>(loaded.object.get());
  // This scene comes from text while show() takes a URL, so the steps of show() are repeated by
  // hand. The size is set in the scene itself.
  given->setParentItem(window.contentItem());
  test::settle(20);
  EXPECT_TRUE(visualChild(given, "givenLogs"));
  EXPECT_FALSE(visualChild(given, "logsRouteEmpty"));
  held.push_back(std::move(loaded.object));
}

// A rebuilt view of the logs page (a new theme, brand colour or language builds every view
// anew) starts from a bar of its own: the export button the view before it added went with that
// view, and loading the new one warns of nothing.
TEST_F(SignInPiecesQml, ARebuiltLogsPageKeepsNoBarControlOfTheViewBefore) {
  LogsRoutePageModel model;
  // This page adds a control to its own bar once it is complete, as a logs view with an export
  // button does. The component is declared inside the page and therefore goes away with it.
  const QByteArray scene = R"(import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home
LogsRoutePage {
    id: page
    width: 400; height: 300
    Component {
        id: exportAction
        Rectangle { objectName: "oldExport"; width: 20; height: 20 }
    }
    Component.onCompleted: page.scaffold.pageActions = [exportAction]
}
)";
  auto first = test::loadQmlText(engine, scene, {{"model", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(first.object) << first.problems.join('\n').toStdString();
  auto* before = qobject_cast<QQuickItem*>(first.object.get());
  before->setParentItem(window.contentItem());
  test::settle(20);
  QObject* oldScaffold = before->property("scaffold").value<QObject*>();
  ASSERT_TRUE(oldScaffold);
  // Proves that the control really reached the first bar. Without this the empty list at the end
  // would also pass if the assignment had never worked.
  EXPECT_EQ(oldScaffold->property("actions").toList().size(), 1);
  // The first view must be fully gone, deferred deletions included, before the second is loaded.
  // Otherwise the two would exist side by side and the test would not show a rebuild.
  first.object.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // show() also expects an empty problem list, and that is the check that the new view loads
  // without a warning. The model is the same one the first view used.
  QQuickItem* again =
      show(homeUrl("LogsRoutePage"), {{"model", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(again);
  QObject* scaffold = again->property("scaffold").value<QObject*>();
  ASSERT_TRUE(scaffold);
  EXPECT_TRUE(scaffold->property("actions").toList().isEmpty());
  EXPECT_FALSE(visualChild(again, "oldExport"));
}

TEST_F(SignInPiecesQml, OnlyCtrlWHidesTheWindow) {
  // The action counts its calls.
  auto loaded = test::loadQmlText(engine, R"(import QtQuick
import Vusk.Screens.Home
CloseWindowShortcut {
    width: 200; height: 100
    action: QtObject {
        property int calls: 0
        function closeToTray() { calls += 1 }
    }
    Rectangle { objectName: "wrapped"; anchors.fill: parent; color: "teal" }
}
)");
  ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  auto* scope = qobject_cast<QQuickItem*>(loaded.object.get());
  ASSERT_TRUE(scope);
  // The counter lives in the QML object, so the test reads and resets it through the property
  // "calls".
  QObject* action = scope->property("action").value<QObject*>();
  ASSERT_TRUE(action);
  scope->setParentItem(window.contentItem());
  window.resize(200, 100);
  window.show();
  // Key presses belong to the active window, so activation is requested and the exposure awaited
  // before the first chord is sent.
  window.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(visualChild(scope, "wrapped")) << "the content sits inside the scope";

  struct Chord {
    Qt::KeyboardModifiers mods;
    int key;
    int expected;
  };
  // Five near misses come first: Ctrl+W with one more modifier, W alone, and Ctrl with another
  // letter. The last row expects 1 and so shows that the zeros come from the chords and not from a
  // scene that receives no keys.
  const Chord chords[] = {
      {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_W, 0},
      {Qt::ControlModifier | Qt::AltModifier, Qt::Key_W, 0},
      {Qt::ControlModifier | Qt::MetaModifier, Qt::Key_W, 0},
      {Qt::NoModifier, Qt::Key_W, 0},
      {Qt::ControlModifier, Qt::Key_Q, 0},
      {Qt::ControlModifier, Qt::Key_W, 1},
  };
  for (const Chord& c : chords) {
    // Reset for each row, so the expected number is the count of that single click and not a
    // running total.
    action->setProperty("calls", 0);
    QTest::keyClick(&window, Qt::Key(c.key), c.mods);
    EXPECT_EQ(action->property("calls").toInt(), c.expected) << int(c.mods) << " " << c.key;
  }
  // A held key's repeats each hide again (the action itself ignores a hidden window).
  action->setProperty("calls", 0);
  // keyClick always adds a release and cannot mark a repeat, so the presses are sent one level
  // lower. The last argument is the repeat flag: false for i = 0, true for i = 1 and 2. One
  // release follows, which makes three calls for one held key.
  for (int i = 0; i < 3; ++i)
    qt_handleKeyEvent(&window, QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier,
                      QStringLiteral("w"), i > 0);
  qt_handleKeyEvent(&window, QEvent::KeyRelease, Qt::Key_W, Qt::ControlModifier,
                    QStringLiteral("w"));
  EXPECT_EQ(action->property("calls").toInt(), 3);
  held.push_back(std::move(loaded.object));
}

TEST_F(SignInPiecesQml, WithoutAGlassPageStyleTheWrapperChangesNothing) {
  // Draws the same content inside the wrapper or inside a plain Item, each time in a new window,
  // and returns the picture, so the wrapper is the only difference between the two.
  auto scene = [&](bool wrapped) {
    const QByteArray inner = R"(Rectangle { anchors.fill: parent; color: palette.window
        Rectangle { x: 20; y: 20; width: 80; height: 40; radius: 12; color: palette.base } })";
    const QByteArray qml = "import QtQuick\nimport QtQuick.Controls\nimport Vusk.Screens.Home\n" +
                           (wrapped ? "GlassPageTheme { width: 160; height: 100\n" + inner + "\n}\n"
                                    : "Item { width: 160; height: 100\n" + inner + "\n}\n");
    auto loaded = test::loadQmlText(engine, qml);
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    QQuickWindow w;
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    item->setParentItem(w.contentItem());
    w.resize(160, 100);
    w.show();
    test::settle(30);
    QImage picture = w.grabWindow();
    // w is declared after loaded and would be destroyed before it. Resetting here removes the item
    // while the window it sits in still exists.
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return picture;
  };
  const QImage plain = scene(false);
  const QImage wrapped = scene(true);
  // Two failed grabs would both be null and compare as equal, so the comparison only means
  // something once one of them is known to hold a picture.
  ASSERT_FALSE(plain.isNull());
  // QImage's comparison takes the format into account, so both are brought to the same one first.
  EXPECT_EQ(plain.convertToFormat(QImage::Format_ARGB32),
            wrapped.convertToFormat(QImage::Format_ARGB32));

  // With the style on, the page's fill is white at 20/255 and the containers turn translucent.
  auto loaded = test::loadQmlText(engine, R"(import QtQuick
import Vusk.Screens.Home
GlassPageTheme { width: 100; height: 100; glassStyle: true; themeCardRadius: 0 }
)");
  ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  QObject* glass = loaded.object.get();
  // The theme's radius of 0 is not taken over; with the style on the cards get 16.
  EXPECT_DOUBLE_EQ(glass->property("cardRadius").toDouble(), 16);
  // White at 31 of 255, about 12 percent, so a little stronger than the page's fill at about 8
  // percent.
  EXPECT_EQ(glass->property("cardBorder").value<QColor>(), QColor(255, 255, 255, 31));
  auto* fill = qobject_cast<QQuickItem*>(glass->property("background").value<QObject*>());
  ASSERT_TRUE(fill);
  EXPECT_TRUE(fill->isVisible());
  EXPECT_EQ(fill->property("color").value<QColor>(), QColor(255, 255, 255, 20));
  held.push_back(std::move(loaded.object));
}

}  // namespace
}  // namespace vusk::screens::home
