// The Theme singleton and the accent scope load offscreen without a warning; the scope puts the
// accent into the palette its content reads under a non-classic skin and leaves the stock
// palette under "classic".

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>

#include "settings_actions/settings_holders.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/theme/accent_theme.h"
#include "ui_kit/theme/skin.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

// Loads a small QML scene into a real QQmlEngine and compares what its properties hold with what
// the C++ skin code answers for the same inputs. The scene text is written to a file once, build()
// loads it into an engine that the test owns, and the test then reads the root's properties or
// changes the skin or the dark flag and reads them again. These settings belong to the process,
// not to an engine, so the fixture puts them back after each test.
class ThemeQml : public ::testing::Test {
 protected:
  void TearDown() override {
    // A test that sets no skin expects "shield" and dark, so an "ios" or "classic" left behind
    // would break whichever test runs next.
    setBuildTimeSkinId(kBuildTimeSkinId);
    setDarkActive(true);
    setAppUserBrandColor(std::nullopt);
  }
};

// The bindings that call a function read Theme.revision first: a binding runs again only when a
// property it has read changes, and the call alone gives it none to follow.
constexpr const char* kScene = R"(
    import QtQuick
    import QtQuick.Controls
    import Vusk.UiKit
    Item {
      property alias scope: scope
      property alias button: button
      property color remapped: { Theme.revision; return Theme.remapColor("#F5F5F5") }
      property real radius: { Theme.revision; return Theme.remapRadius(24) }
      property string skin: Theme.skinId
      property color accent: Theme.accentColor
      AccentScope {
        id: scope
        dark: true
        surfaceColor: "#0B1120"
        Button { id: button; text: "OK" }
      }
    })";

// The scene as a file, so that the loader sees every warning it prints.
QUrl sceneUrl() {
  // Static, so the file is written on the first call and later calls load the same one.
  static const QUrl url = test::writeQmlScene(kScene);
  return url;
}

std::unique_ptr<QObject> build(QQmlEngine& engine, QStringList* problems) {
  engine.addImportPath(QStringLiteral("qrc:/"));
  test::QmlLoadResult r = test::loadQml(engine, sceneUrl());
  *problems = r.problems;
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  // The object is a member of a local struct, so it needs an explicit move. Callers declare the
  // engine before the root, which destroys the root first.
  return std::move(r.object);
}

TEST_F(ThemeQml, ModuleLoadsClean) {
  test::expectQmlLoadsClean(QUrl(QStringLiteral("qrc:/Vusk/UiKit/theme/AccentScope.qml")));
  test::expectQmlLoadsClean(sceneUrl());
}

TEST_F(ThemeQml, SingletonAnswersFromTheSkinCode) {
  QQmlEngine engine;
  QStringList problems;
  auto root = build(engine, &problems);
  ASSERT_TRUE(root) << problems.join('\n').toStdString();
  EXPECT_EQ(root->property("skin").toString(), "shield");
  const auto shield = skinById("shield").paletteFor(true);
  EXPECT_EQ(root->property("remapped").value<QColor>().rgba(), *shield->surfaceVariant);
  EXPECT_EQ(root->property("radius").toDouble(), 20);
  EXPECT_EQ(root->property("accent").value<QColor>().rgba(), *shield->accent);
}

TEST_F(ThemeQml, AccentScopeWrapsUnderShieldAndNotUnderClassic) {
  QQmlEngine engine;
  QStringList problems;
  auto root = build(engine, &problems);
  ASSERT_TRUE(root) << problems.join('\n').toStdString();
  QObject* scope = root->property("scope").value<QObject*>();
  QObject* button = root->property("button").value<QObject*>();
  ASSERT_TRUE(scope && button);
  // The arguments repeat the scope's own settings in the scene: dark is true and surfaceColor
  // "#0B1120" is 0xFF0B1120 with full alpha. Change them together.
  const auto expected = withAccentTheme("shield", true, 0xFF0B1120, defaultBrandColor());
  ASSERT_TRUE(expected);
  EXPECT_TRUE(scope->property("wrapped").toBool());
  EXPECT_EQ(scope->property("primary").value<QColor>().rgba(), expected->primary);
  EXPECT_EQ(scope->property("secondary").value<QColor>().rgba(), expected->secondary);
  EXPECT_EQ(scope->property("foreground").value<QColor>().rgba(), expected->foreground);
  const auto highlightOf = [](QObject* o) {
    return o->property("palette").value<QObject*>()->property("highlight").value<QColor>();
  };
  // The button sets no palette of its own, so this colour can only have come down from the scope
  // around it.
  EXPECT_EQ(highlightOf(button).rgba(), expected->primary);

  // Under "classic" the same scope leaves the stock palette.
  QQmlEngine stockEngine;
  QQmlComponent stock(&stockEngine);
  stock.setData("import QtQuick.Controls\nButton {}", QUrl(QStringLiteral("qrc:/test/Stock.qml")));
  std::unique_ptr<QObject> stockButton(stock.create());
  ASSERT_TRUE(stockButton);
  setBuildTimeSkinId("classic");
  // Asks the scene's own engine, since each engine has its own singleton instance and only this
  // one feeds the bindings checked below.
  QObject* theme = engine.singletonInstance<QObject*>(qmlTypeId("Vusk.UiKit", 1, 0, "Theme"));
  ASSERT_TRUE(theme);
  QMetaObject::invokeMethod(theme, "refresh");
  EXPECT_FALSE(scope->property("wrapped").toBool());
  EXPECT_EQ(highlightOf(button), highlightOf(stockButton.get()));
  EXPECT_EQ(root->property("skin").toString(), "classic");
  EXPECT_EQ(root->property("radius").toDouble(), 24);
  EXPECT_EQ(root->property("remapped").value<QColor>(), QColor("#F5F5F5"));
}

TEST_F(ThemeQml, DarkFlagWrittenFromQmlReachesTheTokens) {
  QQmlEngine engine;
  QStringList problems;
  auto root = build(engine, &problems);
  ASSERT_TRUE(root) << problems.join('\n').toStdString();
  setBuildTimeSkinId("ios");
  QObject* theme = engine.singletonInstance<QObject*>(qmlTypeId("Vusk.UiKit", 1, 0, "Theme"));
  ASSERT_TRUE(theme);
  // No refresh() follows the skin change here: the write to dark alone must make the bindings run
  // again, and they then pick up "ios" as well.
  theme->setProperty("dark", false);
  EXPECT_FALSE(isDarkActive());
  EXPECT_EQ(root->property("remapped").value<QColor>().rgba(), 0xFFEEEEF0u);
  theme->setProperty("dark", true);
  EXPECT_EQ(root->property("remapped").value<QColor>().rgba(), 0xFF2C2C2Eu);
}

}  // namespace
}  // namespace vusk::ui
