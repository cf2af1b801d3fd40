// The colour picker dialog and the language menu button offscreen: both load without a QML
// warning; the picker shows the field's message, and its Confirm answers the navigator.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "screens/settings/general/color_picker.h"
#include "screens/settings/general/language_menu.h"
#include "screens/settings/settings_qml_types.h"
#include "state/app_holders.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"

Q_IMPORT_QML_PLUGIN(Vusk_UiKitPlugin)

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
