// The colour picker dialog and the language menu button offscreen: both load without a QML
// warning; the picker shows the field's message, its Confirm answers the navigator, also when
// the navigator's own layer shows it (with its model alone); its swatches are the kit's swatch
// (the "Default" label shown while marked, a check on a marked palette colour, the hex digits
// spoken), a tap on one chooses it, and the "Default" label fits inside its swatch in every
// language.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include "screens/settings/general/color_picker.h"
#include "screens/settings/general/language_menu.h"
#include "screens/settings/settings_qml_types.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::settings {
namespace {

using test::visualChild;

class SettingsDialogsQml : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    useSettingsQmlTypes();
    globalAppState() = GlobalAppState{};
    engine.addImportPath(QStringLiteral("qrc:/"));
  }
  void TearDown() override {
    result.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
  }
  QQmlEngine engine;
  test::QmlLoadResult result;
};

TEST_F(SettingsDialogsQml, ThePickerShowsTheMessageAndConfirmAnswers) {
  ui::RootNavigatorState navigator;
  installColorPickerDialog(navigator);
  EXPECT_EQ(navigator.dialogViewFor("colorPicker").toString(),
            "qrc:/Vusk/Screens/Settings/qml/ColorPickerDialog.qml");
  ColorPickerModel model(0xFF2563EB, 0xFF2563EB, false);
  const QByteArray scene = R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Settings
Window {
  id: win
  required property QtObject nav
  required property QtObject picker
  width: 400; height: 600; visible: true
  ColorPickerDialog { navigator: win.nav; props: ({}); model: win.picker; width: 360 }
})";
  result = test::loadQmlText(engine, scene,
                             {{"nav", QVariant::fromValue<QObject*>(&navigator)},
                              {"picker", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(result.object) << result.problems.join('\n').toStdString();
  test::settle();
  QQuickItem* root = qobject_cast<QQuickWindow*>(result.object.get())->contentItem();
  EXPECT_TRUE(visualChild(root, "swatch_default"));
  EXPECT_TRUE(visualChild(root, "swatch_FF7A1A"));
  EXPECT_FALSE(visualChild(root, "swatch_2563EB"));
  model.editHex("12345");
  test::settle(20);
  QQuickItem* error = visualChild(root, "colorHexError");
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->property("text").toString(), "Enter a 6-digit hex color, e.g. FF6A00");
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
}

// The picker over `model` in a window of its own.
const QByteArray kPickerScene = R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Settings
Window {
  id: win
  required property QtObject picker
  width: 400; height: 600; visible: true
  ColorPickerDialog { navigator: null; props: ({}); model: win.picker; width: 360 }
})";

TEST_F(SettingsDialogsQml, TheSwatchesShowTheirMarksAndATapChoosesOne) {
  test::QmlWarningCollector warnings;
  warnings.watch(engine);
  ColorPickerModel model(0xFF2563EB, 0xFF2563EB, false);
  result =
      test::loadQmlText(engine, kPickerScene, {{"picker", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(result.object) << result.problems.join('\n').toStdString();
  test::settle(50);
  QQuickItem* root = qobject_cast<QQuickWindow*>(result.object.get())->contentItem();
  const auto swatch = [&](const char* key) {
    return visualChild(root, QStringLiteral("swatch_") + QLatin1String(key));
  };
  const auto shows = [](QQuickItem* s, const char* part) {
    QQuickItem* item = visualChild(s, QLatin1String(part));
    return item && item->isVisible();
  };

  // "Default" is marked: its label stays, with no check over it.
  QQuickItem* fallback = swatch("default");
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fallback->property("selected").toBool());
  EXPECT_TRUE(shows(fallback, "swatchLabel"));
  EXPECT_FALSE(shows(fallback, "swatchCheck"));
  EXPECT_EQ(fallback->property("look").toMap().value("spokenLabel").toString(), "Default");
  QQuickItem* orange = swatch("FF7A1A");
  ASSERT_TRUE(orange);
  EXPECT_FALSE(orange->property("selected").toBool());
  EXPECT_FALSE(shows(orange, "swatchCheck"));
  EXPECT_EQ(orange->property("look").toMap().value("spokenLabel").toString(), "#FF7A1A");

  // A tap on the orange swatch chooses it; the redrawn swatch carries the check.
  QMetaObject::invokeMethod(orange, "tapped");
  test::settle(50);
  EXPECT_EQ(model.selectedColor(), 0xFFFF7A1A);
  EXPECT_FALSE(model.defaultChosen());
  EXPECT_EQ(model.hexText(), "FF7A1A");
  orange = swatch("FF7A1A");
  ASSERT_TRUE(orange);
  EXPECT_TRUE(orange->property("selected").toBool());
  EXPECT_TRUE(shows(orange, "swatchCheck"));
  EXPECT_FALSE(swatch("default")->property("selected").toBool());

  // And a tap on "Default" goes back to it.
  QMetaObject::invokeMethod(swatch("default"), "tapped");
  test::settle(50);
  EXPECT_TRUE(model.defaultChosen());
  EXPECT_TRUE(model.hexText().isEmpty());
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

TEST_F(SettingsDialogsQml, TheDefaultLabelFitsItsSwatchInEveryLanguage) {
  for (const char* lang : {"en", "zh_CN", "ru", "ja"}) {
    test::useTestLanguage(lang);
    // Without a default colour the swatch is drawn in the surface tone with the text colour.
    ColorPickerModel model(0xFF2563EB, std::nullopt, false);
    result = test::loadQmlText(engine, kPickerScene,
                               {{"picker", QVariant::fromValue<QObject*>(&model)}});
    ASSERT_TRUE(result.object) << lang;
    test::settle(50);
    QQuickItem* root = qobject_cast<QQuickWindow*>(result.object.get())->contentItem();
    QQuickItem* fallback = visualChild(root, "swatch_default");
    ASSERT_TRUE(fallback) << lang;
    QQuickItem* label = visualChild(fallback, "swatchLabel");
    ASSERT_TRUE(label) << lang;
    EXPECT_TRUE(label->isVisible()) << lang;
    EXPECT_FALSE(label->property("text").toString().isEmpty()) << lang;
    EXPECT_LE(label->property("implicitWidth").toDouble() + 8, fallback->width()) << lang;
    EXPECT_EQ(fallback->height(), 36) << lang;
    EXPECT_TRUE(result.problems.isEmpty()) << lang << result.problems.join('\n').toStdString();
    result.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// As the theme-colour tile opens it: pushed on the root navigator, whose layer gives the view
// the navigator and the content with the model; a chosen swatch and Confirm answer the push with
// that colour, "Restore default" with the null of the default, and Escape dismisses it.
TEST_F(SettingsDialogsQml, OpenedOnTheRootNavigatorItAnswersThePush) {
  test::QmlWarningCollector warnings;
  warnings.watch(engine);
  ui::RootNavigatorState navigator;
  installColorPickerDialog(navigator);
  const QByteArray scene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
Window {
  id: win
  required property QtObject nav
  width: 400; height: 600; visible: true
  RootNavigator { anchors.fill: parent; navigator: win.nav }
})";
  result = test::loadQmlText(engine, scene, {{"nav", QVariant::fromValue<QObject*>(&navigator)}});
  ASSERT_TRUE(result.object) << result.problems.join('\n').toStdString();
  QQuickItem* root = qobject_cast<QQuickWindow*>(result.object.get())->contentItem();
  const auto push = [&] {
    return navigator.pushDialog(DialogContent{QStringLiteral("colorPicker"),
                                              {{QStringLiteral("current"), qint64(0xFF16A34A)},
                                               {QStringLiteral("default"), qint64(0xFF2563EB)},
                                               {QStringLiteral("hasUserColor"), true}}},
                                true);
  };
  const auto press = [&](const char* name, const char* signal) {
    QQuickItem* item = visualChild(root, QLatin1String(name));
    ASSERT_TRUE(item) << name;
    QMetaObject::invokeMethod(item, signal);
    test::settle(50);
  };

  auto choosing = push();
  test::settle(200);
  ASSERT_TRUE(visualChild(root, "colorPreview")) << "the picker is shown";
  press("swatch_FF7A1A", "tapped");
  press("colorConfirm", "clicked");
  const std::optional<QVariant> chosen = test::awaitTask(std::move(choosing));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->toLongLong(), 0xFFFF7A1A);
  EXPECT_FALSE(navigator.open());

  auto restoring = push();
  test::settle(200);
  press("colorRestore", "clicked");
  const std::optional<QVariant> restored = test::awaitTask(std::move(restoring));
  ASSERT_TRUE(restored) << "a restore is an answer, not a dismissal";
  EXPECT_TRUE(restored->isNull());

  auto window = qobject_cast<QQuickWindow*>(result.object.get());
  window->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto escaping = push();
  test::settle(200);
  ASSERT_TRUE(navigator.open());
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_FALSE(test::awaitTask(std::move(escaping))) << "Escape dismisses the picker";
  EXPECT_FALSE(navigator.open());
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

TEST_F(SettingsDialogsQml, TheLanguageButtonLoadsWithItsMenu) {
  state::Container container;
  LanguageMenuModel menu(container);
  const QByteArray scene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
Window {
  id: win
  required property QtObject menu
  width: 400; height: 400; visible: true
  LanguageMenuButton { x: 300; model: win.menu; showsListInline: true }
})";
  result = test::loadQmlText(engine, scene, {{"menu", QVariant::fromValue<QObject*>(&menu)}});
  ASSERT_TRUE(result.object) << result.problems.join('\n').toStdString();
  test::settle();
  QQuickItem* root = qobject_cast<QQuickWindow*>(result.object.get())->contentItem();
  EXPECT_TRUE(visualChild(root, "languageMenuButton"));
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
}

}  // namespace
}  // namespace vusk::screens::settings
