// The home header's node-line slot holds the settings' chip when the page is given one: it
// shows while lines are offered, at the header tile's size, with the chosen line's name.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "screens/home/page/home_page_model.h"
#include "screens/home/page/home_qml_types.h"
#include "screens/settings/network/node_line_entry.h"
#include "settings_actions/settings_actions.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/settings_control.h"
#include "support/temp_root.h"
#include "support/test_language.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

struct QuietNotices final : panel_api::NoticesSource {
  panel_api::NoticesSnapshot noticesState() override { return {}; }
  QCoro::Task<void> refreshNotices(bool) override { co_return; }
};

struct LinesOffered final : HomePageSources {
  QString displayedNodeName() override { return QStringLiteral("Tokyo 01"); }
  std::optional<QString> chosenNodeLine() override { return std::nullopt; }
  bool nodeLinesOffered() override { return true; }
  bool noticesVisible() override { return false; }
  state::Subscription watch(std::function<void()>) override { return {}; }
};

using QuietControl = test::RecordingSettingsControl;

const QByteArray kScene = R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Home
Window {
  id: win
  required property QtObject model
  visible: true
  width: 900
  height: 680
  HomePage { anchors.fill: parent; model: win.model }
})";

class HomeNodeLineChipQml : public test::TempDirFixture {
 protected:
  void SetUp() override {
    useHomeQmlTypes();
    test::useTestLanguage("en");
    SharedPreferences::forgetInstances();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    // The client getter returns null, so the settings actions run here with no controller behind
    // them and with no hooks set.
    actions = std::make_unique<SettingsActions>(
        container, *prefs, clock, control, []() -> ControllerClient* { return nullptr; },
        SettingsActionHooks{});
    chip = std::make_unique<settings::NodeLineEntryModel>(*actions, nullptr, [] {
      return std::vector<NodeLine>{{"Osaka", "os.example.net"}};
    });
    // The chosen line is placed in the holder before the page model exists, and it equals the one
    // line the chip offers, name and address alike.
    actions->nodeLineHolder()->take(NodeLine{"Osaka", "os.example.net"});
    model = std::make_unique<HomePageModel>(
        HomePageModel::Parts{.notices = notices,
                             .navigator = navigator,
                             .sources = sources,
                             .pieces = {.nodeLineChip = chip.get()}});
    model->setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
  }
  void TearDown() override {
    loaded.object.reset();
    // No event loop runs between tests, so objects waiting for deferred deletion are removed by
    // hand, before the page model is torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    model->tearDown();
    test::resetTestLanguage();
  }

  struct Frames final : AfterFrameHook {
    // Runs the callback at once, so work put off until the next frame is already done when the
    // call returns.
    void afterNextFrame(std::function<void()> callback) override { callback(); }
  } frames;
  state::Container container;
  VirtualClock clock;
  GlobalNavigator navigator;
  QuietNotices notices;
  LinesOffered sources;
  QuietControl control;
  // Members are destroyed in reverse order: the page model goes before the chip it points to, and
  // the chip before the actions it was built on.
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<SettingsActions> actions;
  std::unique_ptr<settings::NodeLineEntryModel> chip;
  std::unique_ptr<HomePageModel> model;
  test::QmlLoadResult loaded;
};

TEST_F(HomeNodeLineChipQml, TheHeaderShowsTheChipWithTheChosenLine) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  loaded =
      test::loadQmlText(engine, kScene, {{"model", QVariant::fromValue<QObject*>(model.get())}});
  ASSERT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
  EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
  ASSERT_TRUE(window);
  test::settle(50);
  QQuickItem* chipItem = test::visualChild(window->contentItem(), QStringLiteral("nodeLineChip"));
  ASSERT_TRUE(chipItem);
  EXPECT_TRUE(chipItem->isVisible());
  EXPECT_DOUBLE_EQ(chipItem->height(), model->toolbarIconSizeFor(900) + 20);
  QQuickItem* name = test::visualChild(chipItem, QStringLiteral("nodeLineChipName"));
  ASSERT_TRUE(name);
  // The name can only come from the chip's own model: the page sources report no chosen line and
  // show "Tokyo 01" as the node.
  EXPECT_EQ(name->property("text").toString(), QStringLiteral("Osaka"));
}

}  // namespace
}  // namespace vusk::screens::home
