// The list and choice tiles of the network settings, their editor pages, the node line card,
// chip and picker and the TUN removal tile load offscreen without a warning over their real
// view-models; taps reach the view-models and the hidden controls take no room.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "foundation/shared_preferences.h"
#include "foundation/single_key_settings.h"
#include "helper_client/helper_client.h"
#include "helper_client/helper_installer.h"
#include "helper_client/tun_helper_flow.h"
#include "screens/settings/network/bypass_domain_tile.h"
#include "screens/settings/network/dns_upstream_tile.h"
#include "screens/settings/network/fake_ip_exclude_tile.h"
#include "screens/settings/network/node_line_entry.h"
#include "screens/settings/network/node_line_picker.h"
#include "screens/settings/network/tun_removal_tile.h"
#include "screens/settings/settings_qml_types.h"
#include "settings_actions/settings_actions.h"
#include "state/global_app_state.h"
#include "support/await.h"
#include "support/dialog_recorder.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/settings_control.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::settings {
namespace {

// The variant holds a plain QObject*, whatever the model's class, and takes no ownership: the test
// must keep the object alive while the loaded item binds to it.
QVariant obj(QObject* o) { return QVariant::fromValue(o); }

using QuietController = test::RecordingSettingsControl;

// Runs nothing and finds nothing; each elevated run reports 5, the code the removal tests use for
// a refused prompt.
struct NoBackend final : HelperInstallBackend {
  std::optional<QString> currentUserSid() override { return std::nullopt; }
  QStringList findConflictingHelperServices(uint16_t, const QString&) override { return {}; }
  platform::ElevationResult runInstallPlan(const HelperInstallPlan&) override { return {5}; }
  platform::ElevationResult runHelperDirect(const std::filesystem::path&,
                                            const QStringList&) override {
    return {5};
  }
  platform::ElevationResult runRemovalPlan(const HelperRemovalPlan&) override { return {5}; }
};

// Holds one loaded item at a time over the real actions. The models are locals of each test and
// die before TearDown runs, so a test releases loaded.object itself first; bindings left on a dead
// model could warn, and a warning fails the test.
class ListsQml : public test::TempDirFixture {
 protected:
  void SetUp() override {
    useSettingsQmlTypes();
    test::useTestLanguage("en");
    // The app state and the single-key settings live for the whole process, so what an earlier
    // test set would otherwise show up here.
    globalAppState() = GlobalAppState{};
    globalAppState().config = defaultConfig();
    fakeIpExcludeSetting().set({});
    dnsUpstreamModeSetting().set(DnsUpstreamMode::auto_);
    // The cached instances go before the load, so that the preferences are read from this test's
    // own temporary file.
    SharedPreferences::forgetInstances();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    // The controller source gives null, so there is no core behind the actions.
    actions = std::make_unique<SettingsActions>(
        container, *prefs, clock, controller, []() -> ControllerClient* { return nullptr; },
        SettingsActionHooks{});
    engine.addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(engine);
  }
  // The item goes first, then the deferred deletes are sent by hand, since no event loop is
  // running to handle them. The warnings are read after that, so one raised during destruction
  // still fails the test.
  void TearDown() override {
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    test::resetTestLanguage();
  }
  // Loads a component by its file name, puts it into the window and turns the event loop so that
  // it is laid out. The result is null when no QQuickItem came out of the load, so callers assert
  // on it before use.
  QQuickItem* show(const char* file, const QVariantMap& initial, QSize size = {400, 820}) {
    loaded = test::loadQml(engine,
                           QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/") +
                                QLatin1String(file) + QStringLiteral(".qml")),
                           initial);
    EXPECT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    window.resize(size);
    item->setParentItem(window.contentItem());
    item->setWidth(size.width());
    // A tile with an implicit height keeps it. An item with neither height gets the window's, 820
    // by default, or a list inside it would have no room to create rows.
    if (item->height() <= 0 && item->implicitHeight() <= 0) item->setHeight(size.height());
    window.show();
    test::settle(50);
    return item;
  }
  QString textOf(QQuickItem* root, const char* name) {
    QQuickItem* t = test::visualChild(root, QString::fromLatin1(name));
    return t ? t->property("text").toString() : QStringLiteral("<none>");
  }
  // Sends a real click to the item's centre in scene coordinates, so the item must really be where
  // it seems to be. The assertion for a null target ends this helper, not the calling test.
  void tap(QQuickItem* target) {
    ASSERT_TRUE(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    QCoreApplication::processEvents();
  }

  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  QuietController controller;
  std::unique_ptr<SettingsActions> actions;
  test::DialogRecorder dialogs;
  QQmlEngine engine;
  test::QmlWarningCollector warnings;
  test::QmlLoadResult loaded;
  QQuickWindow window;
};

TEST_F(ListsQml, TheDnsTileShowsItsChoiceAndATapOpensTheOptions) {
  DnsUpstreamTile tile(*actions);
  QQuickItem* row = show("DnsUpstreamTile", {{"model", obj(&tile)}});
  ASSERT_TRUE(row);
  EXPECT_EQ(textOf(row, "rowTitle"), "Overseas DNS");
  tap(row);
  // The tap starts an asynchronous choice, so the dialog may come some turns later. The wait's own
  // result is not used: if it runs out, the size check below fails.
  test::waitUntil([&] { return !dialogs.shown.empty(); });
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, "options");
  loaded.object.reset();
}

TEST_F(ListsQml, TheListTilesAndTheirEditorPagesLoadClean) {
  BypassDomainTile bypass(*actions, container);
  QQuickItem* row = show("BypassDomainTile", {{"model", obj(&bypass)}});
  ASSERT_TRUE(row);
  EXPECT_EQ(textOf(row, "rowTitle"), "Bypass domain");
  loaded.object.reset();

  // The caller owns the editor that openEditor returns. The page binds to it, so the page is
  // released first and the editor deleted after.
  BypassDomainEditor* editor = bypass.openEditor();
  QQuickItem* page = show("BypassDomainPage", {{"page", obj(editor)}});
  ASSERT_TRUE(page);
  QQuickItem* list = test::visualChild(page, QStringLiteral("editorList"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->property("count").toInt(), 17);
  loaded.object.reset();
  delete editor;

  fakeIpExcludeSetting().set({"example.com"});
  FakeIpExcludeTile fake(*actions, std::nullopt);
  row = show("FakeIpExcludeTile", {{"model", obj(&fake)}});
  ASSERT_TRUE(row);
  EXPECT_EQ(textOf(row, "rowTitle"), "fake-ip exclusions");
  loaded.object.reset();
  FakeIpExcludeEditor* fakePage = fake.openEditor();
  page = show("FakeIpExcludePage", {{"page", obj(fakePage)}});
  ASSERT_TRUE(page);
  EXPECT_EQ(textOf(page, "fakeIpExcludeHint"), "e.g. example.com or +.example.com");
  loaded.object.reset();
  delete fakePage;
}

// The Reset action lands in the title bar of the page scaffold that holds the editor.
TEST_F(ListsQml, TheBypassPagePutsResetIntoItsScaffoldsTitleBar) {
  BypassDomainTile bypass(*actions, container);
  BypassDomainEditor* editor = bypass.openEditor();
  // The button belongs to the surrounding scaffold, so the page needs a host with a
  // PageScaffoldState; loaded alone it would have no title bar to put Reset into.
  loaded = test::loadQmlText(engine, R"(
import QtQuick
import Vusk.UiKit
import Vusk.Screens.Settings
AdaptivePage {
    id: host
    required property QtObject editorPage
    width: 400; height: 700
    scaffold: PageScaffoldState { title: "Bypass domain" }
    body: Component { BypassDomainPage { page: host.editorPage } }
}
)",
                             {{"editorPage", obj(editor)}});
  ASSERT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
  auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
  item->setParentItem(window.contentItem());
  window.resize(400, 700);
  window.show();
  // The button arrives in a later turn of the event loop. The extra settling then lets it reach
  // its final place, because tap works out the click position just once.
  test::waitUntil([&] { return test::visualChild(item, "bypassDomainReset") != nullptr; });
  test::settle(100);
  QQuickItem* reset = test::visualChild(item, QStringLiteral("bypassDomainReset"));
  ASSERT_TRUE(reset);
  dialogs.answers = {QVariant(false)};
  tap(reset);
  test::waitUntil([&] { return !dialogs.shown.empty(); });
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].properties.value("title").toString(), "Reset");
  loaded.object.reset();
  delete editor;
}

// The editor page closes before the event loop turns, the page before its editor: its
// deferred set-up then reaches nothing and warns of nothing.
TEST_F(ListsQml, TheBypassPageClosedBeforeItsFirstTurnSetsNothingUp) {
  BypassDomainTile bypass(*actions, container);
  auto editor = std::unique_ptr<BypassDomainEditor>(bypass.openEditor());
  // Loaded directly instead of through show, which turns the event loop and would let the deferred
  // set-up run.
  loaded = test::loadQml(
      engine, QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/BypassDomainPage.qml")),
      {{"page", obj(editor.get())}});
  ASSERT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
  EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  loaded.object.reset();
  // The first run of the loop has the page gone but the editor alive, the second has both gone, so
  // a late callback to either can still be noticed.
  test::settle(50);
  editor.reset();
  test::settle(20);
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

TEST_F(ListsQml, NodeLineCardAndChipTakeNoRoomWithoutLinesAndOpenThePickerWithThem) {
  std::vector<NodeLine> offered;
  NodeLineEntryModel entry(*actions, nullptr, [&offered] { return offered; });
  QQuickItem* card = show("NodeLineCard", {{"model", obj(&entry)}});
  ASSERT_TRUE(card);
  EXPECT_FALSE(card->isVisible());
  // The implicit height is checked because show may have given an item without a height the
  // window's; zero here means the card asks a layout for no room.
  EXPECT_EQ(card->implicitHeight(), 0);
  offered = {NodeLine{"Tokyo", "tk.example.net"}};
  // The lines are read through a reference to offered, so the model cannot notice an assignment to
  // it; refresh makes it look again.
  entry.refresh();
  test::settle(30);
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(textOf(card, "routeSelectorValue"), "Default route");
  loaded.object.reset();

  QQuickItem* chip = show("NodeLineChip", {{"model", obj(&entry)}, {"size", 44}});
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->height(), 44);
  EXPECT_GT(chip->width(), 60);
  EXPECT_EQ(textOf(chip, "nodeLineChipName"), "Default route");
  {
    // The name reads on the chip's translucent fill where the chip lies: on the page.
    const QRgb fill = chip->property("backgroundColor").value<QColor>().rgba();
    const QRgb shown = ui::opaqueOver(fill, ui::pageBackgroundColor() | 0xFF000000u);
    QQuickItem* name = test::visualChild(chip, QStringLiteral("nodeLineChipName"));
    ASSERT_TRUE(name);
    EXPECT_GE(ui::contrastRatio(name->property("color").value<QColor>().rgba(), shown), 4.5)
        << ui::buildTimeSkinId();
  }
  tap(chip);
  test::waitUntil([&] { return !dialogs.shown.empty(); });
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, kNodeLinePickerKind);
  loaded.object.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ListsQml, ThePickerListsTheDefaultRouteAndTheLines) {
  NodeLinePickerModel picker(
      *actions, {NodeLine{"Tokyo", "tk.example.net"}, NodeLine{"Osaka", "203.0.113.9"}});
  QQuickItem* view = show("NodeLinePicker", {{"model", obj(&picker)}});
  ASSERT_TRUE(view);
  EXPECT_EQ(textOf(view, "nodeLinePickerTitle"), "Route");
  QQuickItem* list = test::visualChild(view, QStringLiteral("nodeLineList"));
  ASSERT_TRUE(list);
  // Two lines and the default route, which takes index 0, so nodeLineEntry_1 is Tokyo.
  EXPECT_EQ(list->property("count").toInt(), 3);
  QSignalSpy closes(&picker, &NodeLinePickerModel::closeRequested);
  tap(test::visualChild(view, QStringLiteral("nodeLineEntry_1")));
  // The close request comes once the pick has been applied, so the holder's line is read after it
  // has arrived.
  test::waitUntil([&] { return closes.count() > 0; });
  EXPECT_EQ(closes.count(), 1);
  EXPECT_EQ(actions->nodeLineHolder()->line()->name, "Tokyo");
  // Its close button closes it without a choice.
  tap(test::visualChild(view, QStringLiteral("nodeLinePickerClose")));
  // Nothing here acts on the close request, so the view is still up and can be tapped again; the
  // count goes from 1 to 2 while the line stays Tokyo.
  test::waitUntil([&] { return closes.count() > 1; });
  EXPECT_EQ(closes.count(), 2);
  EXPECT_EQ(actions->nodeLineHolder()->line()->name, "Tokyo");
  loaded.object.reset();
}

TEST_F(ListsQml, TheRemovalTileIsNotDrawnWhileTheHelperDoesNotAnswer) {
  HelperLocations loc;
  loc.clientDirectory = tempPath("install");
  loc.appDataDirectory = tempPath("appdata");
  loc.helperDataDirectory = tempPath("programdata/svc");
  // A service name of its own gives a pipe that nothing serves, so the helper cannot answer.
  loc.serviceName = QStringLiteral("vusklistsqmlHelperService");
  loc.pipePath = helperPipePath(loc.serviceName);
  HelperClient client(loc, clock, QString(64, u'd'));
  NoBackend backend;
  HelperInstaller installer(client, backend, clock);
  TunHelperFlow flow(client, installer, clock, TunFlowHooks{});
  TunRemovalTile tile(flow, client);
  // answered means that the check has come to an end, not that a helper replied. Without this wait
  // the tile could be hidden merely because it does not know yet.
  test::waitUntil([&] { return tile.answered(); }, 5000);
  ASSERT_TRUE(tile.answered());
  QQuickItem* row = show("TunRemovalTile", {{"model", obj(&tile)}});
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->isVisible());
  EXPECT_EQ(row->height(), 0);
  loaded.object.reset();
}

}  // namespace
}  // namespace vusk::screens::settings
