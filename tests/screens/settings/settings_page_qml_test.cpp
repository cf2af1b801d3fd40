// The settings page offscreen in its page scaffold: it loads without a QML warning under the
// stock look and a styled skin, and a switch flipped in the list reaches the settings.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "foundation/shared_preferences.h"
#include "screens/settings/general/settings_page.h"
#include "screens/settings/settings_qml_types.h"
#include "settings_actions/settings_holders.h"
#include "state/app_holders.h"
#include "support/dialog_recorder.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/settings_control.h"
#include "support/test_language.h"
#include "ui_kit/theme/skin.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::settings {
namespace {

using test::visualChild;

// The root declares page as a required property, so creation fails unless the loader hands it over
// as an initial property.
const QByteArray kSettingsScene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
import Vusk.Screens.Settings
Window {
  id: win
  required property QtObject page
  width: 400
  height: 820
  visible: true
  AdaptivePage {
    anchors.fill: parent
    scaffold: PageScaffoldState { title: "Tools" }
    body: Component { SettingsPage { model: win.page } }
  }
})";

using NoControl = test::RecordingSettingsControl;

class SettingsPageQml : public ::testing::TestWithParam<const char*> {
 protected:
  // The skin id is set before the page model is built, so the model and the scene both start under
  // the skin of this run.
  void SetUp() override {
    test::useTestLanguage("en");
    useSettingsQmlTypes();
    globalAppState() = GlobalAppState{};
    SharedPreferences::forgetInstances();
    prefs = std::make_unique<PreferencesStore>(
        SharedPreferences::load(dir.filePath("prefs.json").toStdString()));
    developerModeNotifier(*prefs).set(true);
    ui::setBuildTimeSkinId(GetParam());
    page = std::make_unique<SettingsPageModel>(SettingsPageParts{
        container, *prefs, clock, control, [] { return nullptr; }, {}, {}, "1.0.0"});
    engine.addImportPath(QStringLiteral("qrc:/"));
  }
  void TearDown() override {
    // The scene goes before the model its bindings read. Deferred deletes wait for an event loop,
    // so they are delivered by hand while the page still exists.
    result.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    page.reset();
    developerModeNotifier(*prefs).set(false);
    ui::setBuildTimeSkinId(ui::kBuildTimeSkinId);
    test::resetTestLanguage();
  }

  QTemporaryDir dir;
  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  NoControl control;
  test::DialogRecorder dialogs;
  std::unique_ptr<SettingsPageModel> page;
  QQmlEngine engine;
  // Declared after engine, so it is destroyed before the engine that its object was created in.
  test::QmlLoadResult result;
};

TEST_P(SettingsPageQml, LoadsCleanAndASwitchFlipsThroughThePage) {
  // The pointer is passed as QObject* because the scene types the property as QtObject.
  result = test::loadQmlText(engine, kSettingsScene,
                             {{"page", QVariant::fromValue<QObject*>(page.get())}});
  ASSERT_TRUE(result.object) << result.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(result.object.get());
  test::settle();
  QQuickItem* root = window->contentItem();
  EXPECT_TRUE(visualChild(root, "networkSection_general"));
  QQuickItem* row = visualChild(root, "networkRow_autoRun");
  ASSERT_TRUE(row);
  // Calls the row by method name through its meta-object, so the test needs no C++ type for the
  // QML item.
  QMetaObject::invokeMethod(row, "activate");
  test::settle(50);
  EXPECT_TRUE(container.read(holders::appSettingProvider).autoRun);
  // The assertion after loading only prints the problems; this check, made after the flip,
  // requires the list to be empty.
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
}

// Each id reaches SetUp through GetParam(), so the test runs three times, each with a new fixture.
INSTANTIATE_TEST_SUITE_P(Skins, SettingsPageQml, ::testing::Values("classic", "ios", "shield"));

}  // namespace
}  // namespace vusk::screens::settings
