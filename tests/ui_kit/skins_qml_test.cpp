// The section frames load offscreen without a warning; the Theme singleton hands QML the
// remapped icons, the frames and the skin's screen pieces; an ios icon glyph draws on the
// software scene graph from the font in the resources.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "settings_actions/settings_actions.h"
#include "settings_actions/settings_holders.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/skins/icon_remap.h"
#include "ui_kit/skins/skin_components.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/palettes.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

// Checks that what QML reads through Theme follows process-wide C++ state: the build skin id, the
// brightness, the user's brand colour and the registered screen pieces. Most scenes are inline
// text, created by an engine that looks for modules under qrc:/ and compared through properties of
// the created objects. The state outlives each engine, so the fixture puts it back after a test;
// the next one starts under shield, in dark, with no user colour and no registered piece.
class SkinsQml : public ::testing::Test {
 protected:
  void TearDown() override {
    setBuildTimeSkinId(kBuildTimeSkinId);
    setDarkActive(true);
    setAppUserBrandColor(std::nullopt);
    clearSkinComponents();
  }
};

// The lookup goes through the engine that loaded the scene, so it yields the very object the
// scene's bindings read; the singleton of another engine would not reach them. It is called after
// a scene importing Vusk.UiKit has loaded.
QObject* themeOf(QQmlEngine& engine) {
  return engine.singletonInstance<QObject*>(qmlTypeId("Vusk.UiKit", 1, 0, "Theme"));
}

TEST_F(SkinsQml, ThemeAnswersIconsFramesAndPieces) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  // The bindings of home and shell read Theme.revision first, which makes them depend on it and
  // run again when it changes; a bare call of icon() or skinComponent() would give them nothing to
  // watch. The result is declared after the engine, so the scene it holds is destroyed first.
  test::QmlLoadResult r = test::loadQml(engine, test::writeQmlScene(R"(
      import QtQuick
      import Vusk.UiKit
      Item {
        property var home: { Theme.revision; return Theme.icon("home") }
        property var unknown: Theme.icon("no_such_icon")
        property var card: Theme.sectionFrame("system", false)
        property url shell: { Theme.revision; return Theme.skinComponent("homeShell") }
        property string style: Theme.iconStyle
      })"));
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QObject* root = r.object.get();
  // Under shield the stock icon stays.
  auto home = root->property("home").toMap();
  EXPECT_EQ(home.value("family").toString(), "Material Icons");
  EXPECT_EQ(home.value("glyph").toString(), QString(QChar(0xE88A)));
  // An unknown name gives an empty map, not a substitute glyph.
  EXPECT_TRUE(root->property("unknown").toMap().isEmpty());
  EXPECT_EQ(root->property("style").toString(), "none");
  EXPECT_TRUE(root->property("shell").toUrl().isEmpty());
  // The false passed to sectionFrame picks the light frame although dark is active, hence the
  // white fill.
  const auto card = root->property("card").toMap();
  EXPECT_EQ(card.value("inset").toDouble(), 16);
  EXPECT_EQ(card.value("radius").toDouble(), 10);
  EXPECT_EQ(card.value("fill").value<QColor>().rgba(), 0xFFFFFFFFu);

  setBuildTimeSkinId("ios");
  const QUrl shell(QStringLiteral("qrc:/Vusk/Home/IosHomeShell.qml"));
  registerSkinComponent("ios", SkinScreenPart::homeShell, shell);
  // Refresh comes last, so that the bindings evaluated again find both the new skin id and the
  // registered piece.
  QMetaObject::invokeMethod(themeOf(engine), "refresh");
  home = root->property("home").toMap();
  EXPECT_EQ(home.value("family").toString(), "Material Design Icons");
  // Comparing the whole list also proves that the glyph is exactly one code point.
  EXPECT_EQ(home.value("glyph").toString().toUcs4(), QList<uint>{0xF2DC});
  EXPECT_EQ(root->property("shell").toUrl(), shell);
}

TEST_F(SkinsQml, BrandColourHooksReachTheBindings) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  test::QmlLoadResult r = test::loadQml(engine, test::writeQmlScene(R"(
      import QtQuick
      import Vusk.UiKit
      Item { property color accent: Theme.accentColor; property color card: Theme.cardColor })"));
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  QObject* root = r.object.get();
  EXPECT_EQ(root->property("accent").value<QColor>().rgba(), 0xFFCCD7F0u);

  SettingsActionHooks hooks;
  bindBrandColourHooks(hooks);
  EXPECT_TRUE(hooks.isNonClassicSkin());
  // No refresh is invoked here: the hook itself has to store the colour and tell the bindings.
  hooks.setGlobalAccentColor(0xFFC0392B);
  // shieldPalette() is asked after the change, so it already holds the new hue. The comparison
  // with 0xFFCCD7F0 below rules out that both sides merely stayed as they were.
  EXPECT_EQ(root->property("accent").value<QColor>().rgba(), *shieldPalette().accent);
  EXPECT_EQ(root->property("card").value<QColor>().rgba(), *shieldPalette().surface);
  EXPECT_NE(*shieldPalette().accent, 0xFFCCD7F0u);
  hooks.setGlobalAccentColor(std::nullopt);
  EXPECT_EQ(root->property("accent").value<QColor>().rgba(), 0xFFCCD7F0u);
  setBuildTimeSkinId("classic");
  // The same hook answered true under shield, so it looks at the active skin at each call and not
  // when it was bound.
  EXPECT_FALSE(hooks.isNonClassicSkin());
}

TEST_F(SkinsQml, SystemStyleGlyphDrawsOnTheSoftwareBackend) {
  // Qt takes the graphics API only before the first window sets up its scene graph, so this must
  // precede the creation of the component.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  setBuildTimeSkinId("ios");
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  QQmlComponent component(&engine, test::writeQmlScene(R"(
      import QtQuick
      import QtQuick.Window
      import Vusk.UiKit
      Window {
        width: 64; height: 64; visible: true; color: "white"
        Text {
          objectName: "glyph"
          readonly property var icon: Theme.icon("home")
          x: 8
          y: 6
          text: icon.glyph
          font.family: icon.family
          font.pixelSize: 48
          color: "black"
        }
      })"));
  // create() hands ownership to the caller; declared after the engine and the component, the
  // window is destroyed before both.
  std::unique_ptr<QObject> object(component.create());
  ASSERT_TRUE(object) << component.errorString().toStdString();
  auto* window = qobject_cast<QQuickWindow*>(object.get());
  ASSERT_TRUE(window);
  auto* text = window->findChild<QQuickItem*>("glyph");
  ASSERT_TRUE(text);
  // QFont::family() is the family asked for, even if no such font was found, so this alone does
  // not prove the glyph exists; the pixel count below does.
  EXPECT_EQ(text->property("font").value<QFont>().family(), "Material Design Icons");
  const QImage image = window->grabWindow();
  ASSERT_FALSE(image.isNull());
  int dark = 0;
  // Counts clearly dark pixels: black text is 0, the white ground 255, and pale antialiased edges
  // stay out. At a scale of 1 the image has 64 x 64 = 4096 pixels, so the limit of 400 is about a
  // tenth of it.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 100) ++dark;
  // A filled house covers a good part of the square; a missing glyph would draw nothing or a
  // thin box.
  EXPECT_GT(dark, 400);
}

// The language menu's entries are made when it first opens (their flags and names take fonts
// the page does not), then stay.
TEST_F(SkinsQml, LanguageMenuMakesItsEntriesWhenItFirstOpens) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  test::QmlLoadResult r = test::loadQml(engine, test::writeQmlScene(R"(
      import QtQuick
      import Vusk.UiKit
      Window {
        width: 400; height: 300; visible: true
        QtObject {
          id: languages
          property string tooltip: "Language"
          property var items: [{ code: "en", flag: "E", name: "English", selected: true },
                               { code: "ja", flag: "J", name: "Japanese", selected: false }]
          function choose(code) {}
        }
        LanguageMenuButton { x: 300; model: languages }
      })"));
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QObject* menu = r.object->findChild<QObject*>(QStringLiteral("languageMenu"));
  QObject* button = r.object->findChild<QObject*>(QStringLiteral("languageMenuButton"));
  ASSERT_TRUE(menu && button);
  EXPECT_EQ(menu->property("count").toInt(), 0) << "no entry before the menu opens";
  // Invokes clicked directly, so the test needs no mouse event or position.
  ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
  EXPECT_TRUE(menu->property("visible").toBool());
  EXPECT_EQ(menu->property("count").toInt(), 2);
  QQuickItem* second = nullptr;
  // The index counts from 0, so 1 is the Japanese entry. The call fails if the return type does
  // not match, hence the assertion before the pointer is used.
  ASSERT_TRUE(
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, second), Q_ARG(int, 1)));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->objectName(), QStringLiteral("languageItem_ja"));
  ASSERT_TRUE(QMetaObject::invokeMethod(menu, "close"));
  EXPECT_EQ(menu->property("count").toInt(), 2) << "the entries stay for the next opening";
  // Checked again because the entries did not exist yet at the first check.
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

}  // namespace
}  // namespace vusk::ui
