// The network settings page offscreen in its page scaffold: it loads without a QML warning, puts
// Reset into the title bar, draws plain sections under the stock look and grouped cards under a
// skin with its own list style, flips a switch through the page, with TUN on shows the
// local-DNS switch off and disabled, and draws the TUN section's tiles of other modules in
// their own views, a hidden one taking no room.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "foundation/shared_preferences.h"
#include "foundation/single_key_settings.h"
#include "screens/settings/network/network_page.h"
#include "screens/settings/settings_qml_types.h"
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

// Puts the page's QML into a real window and scaffold over a live page model, then checks what the
// items show and what activating them changes. The fixture creates the model, and load() passes it
// in as the scene's required property, lets the scene settle and returns its content item. Each
// test picks its skin and prepares the model before load(), because the scene is built from that
// state. Each one ends by looking at result.problems again, after its last step.
const QByteArray kScene = R"(import QtQuick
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
    scaffold: PageScaffoldState { title: "Network settings" }
    body: Component { NetworkSettingsPage { model: win.page } }
  }
})";

using NoControl = test::RecordingSettingsControl;

class NetworkPageQml : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    useSettingsQmlTypes();
    globalAppState() = GlobalAppState{};
    SharedPreferences::forgetInstances();
    // This flag is reached through a free function and belongs to no fixture member, so it is
    // written here to give each test the same start.
    useLocalDnsSetting().set(false);
    prefs = std::make_unique<PreferencesStore>(
        SharedPreferences::load(dir.filePath("prefs.json").toStdString()));
    // *prefs is dereferenced here, so the store has to exist first. The hooks and the last part
    // stay empty because no test here saves at once or looks at the QUIC status.
    page = std::make_unique<NetworkSettingsPageModel>(NetworkPageParts{
        container, *prefs, clock, control, [] { return nullptr; }, SettingsActionHooks{}, {}});
    engine.addImportPath(QStringLiteral("qrc:/"));
  }
  void TearDown() override {
    // The order matters: the scene's bindings read the page model, so the scene goes first, then
    // the objects waiting for a deferred delete, and only then the model.
    result.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    page.reset();
    // The skin id is set by a free function and would outlast the test; without this a "classic"
    // or "ios" choice would carry over into the next one.
    ui::setBuildTimeSkinId(ui::kBuildTimeSkinId);
    test::resetTestLanguage();
  }
  // Returns null when the scene did not load or its root is not a window, so callers assert on the
  // result. The checks inside are EXPECT because the ASSERT macros need a function returning void.
  QQuickItem* load() {
    result =
        test::loadQmlText(engine, kScene, {{"page", QVariant::fromValue<QObject*>(page.get())}});
    EXPECT_TRUE(result.object) << result.problems.join('\n').toStdString();
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(result.object.get());
    test::settle();
    return window ? window->contentItem() : nullptr;
  }

  QTemporaryDir dir;
  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  NoControl control;
  test::DialogRecorder dialogs;
  std::unique_ptr<NetworkSettingsPageModel> page;
  // Members are destroyed in reverse order, so with the engine declared before result a scene
  // object still held there goes while its engine exists.
  QQmlEngine engine;
  test::QmlLoadResult result;
};

TEST_F(NetworkPageQml, PlainSectionsResetInTheBarAndASwitchFlipsThroughThePage) {
  ui::setBuildTimeSkinId("classic");
  QQuickItem* root = load();
  ASSERT_TRUE(root);
  EXPECT_TRUE(visualChild(root, "networkReset"));
  QQuickItem* header = visualChild(root, "networkSectionHeader_system");
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->isVisible());
  // The card item is found under the plain look too; which of header and card is seen is decided
  // by visibility, so the test checks isVisible() and not presence.
  QQuickItem* card = visualChild(root, "networkSectionCard_system");
  ASSERT_TRUE(card);
  EXPECT_FALSE(card->isVisible());

  QQuickItem* row = visualChild(root, "networkRow_systemProxy");
  ASSERT_TRUE(row);
  // Calling the row's own activate function takes the path of a tap through the page to the
  // container without depending on pointer positions.
  QMetaObject::invokeMethod(row, "activate");
  test::settle(50);
  EXPECT_FALSE(container.read(holders::networkSettingProvider).systemProxy);
  // Looked up again because the change may have rebuilt the rows, which would leave the earlier
  // pointer dangling.
  row = visualChild(root, "networkRow_systemProxy");
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->property("checked").toBool());
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
}

TEST_F(NetworkPageQml, GroupedCardsUnderAStyledSkinAndTheLocalDnsSwitchOffWithTun) {
  ui::setBuildTimeSkinId("ios");
  // Stored as on, so that the switch showing off below can come only from TUN and not from the
  // stored value.
  useLocalDnsSetting().set(true);
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.tun.enable = true;
    return next;
  });
  // The model has existed since SetUp and the flag was written past it, so it is refreshed before
  // the scene reads its rows.
  page->refresh();
  QQuickItem* root = load();
  ASSERT_TRUE(root);
  QQuickItem* card = visualChild(root, "networkSectionCard_system");
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->isVisible());
  EXPECT_FALSE(visualChild(root, "networkSectionHeader_system")->isVisible());
  QQuickItem* dns = visualChild(root, "networkRow_useLocalDns");
  ASSERT_TRUE(dns);
  EXPECT_FALSE(dns->property("checked").toBool());
  EXPECT_FALSE(dns->property("interactive").toBool());
  QMetaObject::invokeMethod(dns, "activate");
  test::settle(50);
  // Still true: activating the disabled row did not write the "off" it shows.
  EXPECT_TRUE(useLocalDnsSetting().value());
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
}

// A tile of another module that may hide itself, as the removal tile does.
class HidingTile : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown MEMBER shown CONSTANT)
 public:
  // The property is CONSTANT and so has no change signal; the value has to be final before QML
  // reads it, which setting it in the constructor ensures.
  explicit HidingTile(bool shownNow) : shown(shownNow) {}
  bool shown;
};

TEST_F(NetworkPageQml, TheTunSectionsOtherViewsFollowTheSwitchAndAHiddenOneTakesNoRoom) {
  ui::setBuildTimeSkinId("classic");
  // Would be 60 high if shown. Its visibility follows the model, so a model with shown false hides
  // it.
  const QUrl tileView = test::writeQmlScene(R"(import QtQuick
Rectangle { required property QtObject model; implicitHeight: 60; visible: model.shown })");
  const QUrl toolsView = test::writeQmlScene(R"(import QtQuick
Rectangle { objectName: "toolsStandIn"; required property QtObject model; implicitHeight: 120 })");
  HidingTile hidden(false);
  QObject tools;
  NetworkRow removal;
  removal.key = QStringLiteral("tunRemoval");
  removal.viewUrl = tileView.toString();
  removal.viewModel = &hidden;
  NetworkRow dnsTools;
  dnsTools.key = QStringLiteral("dnsTools");
  dnsTools.viewUrl = toolsView.toString();
  dnsTools.viewModel = &tools;
  NetworkExtraRows extra;
  extra.tunRemoval = {removal};
  extra.dnsTools = {dnsTools};
  page->setExtraRows(extra);
  QQuickItem* root = load();
  ASSERT_TRUE(root);
  QQuickItem* tunMode = visualChild(root, "networkRow_tunMode");
  QQuickItem* standIn = visualChild(root, "toolsStandIn");
  ASSERT_TRUE(tunMode && standIn);
  // Compares addresses: the view must get the very object put into the row.
  EXPECT_EQ(standIn->property("model").value<QObject*>(), &tools);
  // Both edges are taken in scene coordinates, since the two items may have different parents.
  // With the switch ending at y = 100, for instance, the tools view must start at 100; a hidden
  // tile that kept its height would push it to 160.
  const double switchBottom = tunMode->mapToScene(QPointF(0, tunMode->height())).y();
  EXPECT_DOUBLE_EQ(standIn->mapToScene(QPointF(0, 0)).y(), switchBottom)
      << "the hidden tile between them takes no room";
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
}

}  // namespace
}  // namespace vusk::screens::settings

#include "network_page_qml_test.moc"
