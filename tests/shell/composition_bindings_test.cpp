// The shell's bindings over the app controller on the stand-in core: the lifecycle's hooks and
// the settings actions' hooks reach their owners, the core message bus reaches the controller's
// log handler until the listener is disposed of, and the window controller and render pauser
// bind to a real Quick window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <filesystem>

#include "core/controller_lifecycle.h"
#include "core/delay_tests.h"
#include "foundation/preferences_store.h"
#include "foundation/settings_list_items.h"
#include "foundation/shared_preferences.h"
#include "foundation/single_key_settings.h"
#include "net/download_backoff.h"
#include "panel_api/account/account_action_error.h"
#include "panel_api/screen_actions/log_rows.h"
#include "real_core_rig.h"
#include "shell/boot/crash_reporting.h"
#include "shell/composition/core_event_listener.h"
#include "shell/composition/diagnostics_binding.h"
#include "shell/composition/lifecycle_hooks.h"
#include "shell/composition/root_overlays.h"
#include "shell/composition/settings_hooks.h"
#include "shell/composition/shell_wiring.h"
#include "shell/composition/window_binding.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/fake_window_manager.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "support/window_still.h"
#include "ui_kit/controls/page_scaffold.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;
using test::waitFor;

// Answers every dialog with `answer` and records what it was asked.
class AnsweringNavigator final : public RootNavigator {
 public:
  // Completes without suspending, so the hook under test gets its answer without a real dialog.
  // The member is copied, not moved, and stays valid for the next dialog.
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content,
                                                  bool barrierDismissible) override {
    asked.push_back(content);
    dismissible.push_back(barrierDismissible);
    co_return answer;
  }
  // Empty stands for a dialog closed without an answer.
  std::optional<QVariant> answer;
  std::vector<DialogContent> asked;
  std::vector<bool> dismissible;
};

// Makes no bundle and reports success, so a test can tell from the count that a hook or a button
// reached the exporter.
class CountingExporter final : public panel_api::DiagnosticExporter {
 public:
  QCoro::Task<bool> exportDiagnosticBundle() override {
    ++exports;
    co_return true;
  }
  int exports = 0;
};

class CompositionBindingsTest : public test::LifecycleRig {
 protected:
  void SetUp() override { startLifecycleRig("1700000000005"); }
  // The listener and the overlays were made on top of the rig, so they go before it stops.
  void TearDown() override {
    listener.reset();
    overlays.reset();
    stopLifecycleRig();
  }
  // Reads what was really stored, not what the container holds, so a save that did not happen
  // shows.
  std::optional<QString> storedDocument() {
    return test::awaitTask(prefs->prefsGetString(QStringLiteral("config")));
  }

  std::unique_ptr<ShellCoreEventListener> listener;
  std::unique_ptr<RootOverlays> overlays;
};

TEST_F(CompositionBindingsTest, TheLifecycleHooksReachTheirOwnersOnceBound) {
  // A reference, not a copy: the same name sees the hooks empty here and set after the binding
  // below.
  const ControllerLifecycle::Hooks& hooks = lifecycle->hooks();
  ASSERT_FALSE(hooks.askQuitChoice || hooks.savePreferences || hooks.destroyWindow || hooks.toast ||
               hooks.clearLookupCaches);

  GlobalNavigator navigator;
  AnsweringNavigator dialogs;
  navigator.mount(&dialogs);
  // Handing over this scope is what gives the lifecycle its issue tag hook; the next test binds
  // without one.
  CrashReportScope scope;
  bindLifecycleHooks(*lifecycle, {*prefs, container, navigator, &scope});
  ASSERT_TRUE(hooks.askQuitChoice && hooks.savePreferences && hooks.destroyWindow && hooks.toast &&
              hooks.clearLookupCaches && hooks.setIssueTag);

  // The window: the quit dialog brings it up first, the exit destroys it.
  QQuickWindow window;
  test::FakeWindowManager manager;
  // The hooks were bound before this window was, and are not given it, so they have to find the
  // window controller at the time of the call.
  MainWindowBinding binding(window, manager);

  // A change of network forgets the process's dead direct downloads.
  downloadBackoff().recordDownloadFailure(QStringLiteral("https://dead.example/sub"));
  // One recorded failure starts a streak; after the call the address must have none, as if it had
  // never failed.
  hooks.clearLookupCaches();
  EXPECT_FALSE(downloadBackoff().streakOf(QStringLiteral("https://dead.example/sub")));

  // The dialog answers with plain text, which the hook turns into a QuitChoice.
  dialogs.answer = QVariant(QStringLiteral("retry"));
  EXPECT_EQ(test::awaitTask(hooks.askQuitChoice(QuitSource::tray)), QuitChoice::retry);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  // A click beside the dialog must not close it, as that would count as no answer.
  EXPECT_FALSE(dialogs.dismissible[0]);
  EXPECT_EQ(dialogs.asked[0].properties.value("title").toString(),
            QStringLiteral("Couldn't disconnect VPN"));
  EXPECT_TRUE(manager.calls.contains("show") && manager.calls.contains("focus"))
      << manager.calls.join(",").toStdString();
  dialogs.answer.reset();  // closed without an answer
  // No answer means quit, so a dialog that goes away by itself cannot keep the application open.
  EXPECT_EQ(test::awaitTask(hooks.askQuitChoice(QuitSource::windowClose)), QuitChoice::quitAnyway);

  hooks.destroyWindow();
  // The hook returns before the window manager is called, so the test has to wait for the call.
  EXPECT_TRUE(waitFor([&] { return manager.calls.contains("destroy"); }, 2000));

  // The settings document as the container holds it at the save.
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    // The port is changed after the binding, so finding 17931 in the stored text shows that the
    // hook reads the container at the save and not when it was bound.
    next.patchClashConfig.mixedPort = 17931;
    return next;
  });
  test::awaitTask(hooks.savePreferences());
  const std::optional<QString> stored = storedDocument();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->contains(QStringLiteral("17931"))) << stored->toStdString();

  hooks.toast(QStringLiteral("Port 7890 is busy, using 7891"), 3000ms);
  ASSERT_FALSE(toasts.shown.empty());
  // Text and duration must arrive unchanged at the toast host.
  EXPECT_EQ(toasts.shown.back().text, QStringLiteral("Port 7890 is busy, using 7891"));
  EXPECT_EQ(toasts.shown.back().duration, 3000ms);

  hooks.setIssueTag(QStringLiteral("fakeip_conflict"), QStringLiteral("true"));
  EXPECT_TRUE(scope.tags.contains({QStringLiteral("fakeip_conflict"), QStringLiteral("true")}));
}

TEST_F(CompositionBindingsTest, WithoutANavigatorTheQuitDialogQuitsAnyway) {
  GlobalNavigator navigator;  // nothing mounted
  bindLifecycleHooks(*lifecycle, {*prefs, container, navigator});
  EXPECT_FALSE(lifecycle->hooks().setIssueTag) << "no scope: the neutral default stays";
  // With no navigator there is no one to ask, and the question still has to end with an answer or
  // the exit would hang.
  EXPECT_EQ(test::awaitTask(lifecycle->hooks().askQuitChoice(QuitSource::tray)),
            QuitChoice::quitAnyway);
}

TEST_F(CompositionBindingsTest, ACoreErrorOnTheBusReachesTheControllersHandlerUntilDisposal) {
  // Listening starts with construction and passes the messages on to the handler given here.
  listener = std::make_unique<ShellCoreEventListener>(controller->coreLogHandler());
  EXPECT_TRUE(listener->listening());
  // Only the growth counts, as the rig's start may have shown toasts already.
  const std::size_t before = toasts.shown.size();
  // The message has the shape that arrives on the bus: a type, and under data the level and the
  // text.
  coreMessageBus().add(Json::parse(
      R"({"type": "log", "data": {"LogLevel": "error", "Payload": "start tun device: permission denied"}})"));
  ASSERT_TRUE(waitFor([&] { return toasts.shown.size() > before; }, 2000));
  EXPECT_EQ(toasts.shown.back().kind, ToastKind::error);
  // The toast and the log list are two separate results of one message, so each is waited for by
  // itself.
  EXPECT_TRUE(waitFor(
      [&] {
        for (const Log& l : container.read(holders::logsProvider).items)
          if (l.payload == "start tun device: permission denied") return true;
        return false;
      },
      2000))
      << "the line reaches the in-app log list";

  listener->dispose();
  listener->dispose();  // a second disposal changes nothing
  EXPECT_FALSE(listener->listening());
  const std::size_t afterDispose = toasts.shown.size();
  const std::size_t logsAfter = container.read(holders::logsProvider).items.size();
  coreMessageBus().add(Json::parse(
      R"({"type": "log", "data": {"LogLevel": "error", "Payload": "open route table: refused"}})"));
  // Nothing marks the moment at which a message was not handled, so the event loop runs for a full
  // 200 ms to give a late delivery its chance.
  const qint64 until = QDateTime::currentMSecsSinceEpoch() + 200;
  while (QDateTime::currentMSecsSinceEpoch() < until) QCoreApplication::processEvents();
  EXPECT_EQ(toasts.shown.size(), afterDispose);
  EXPECT_EQ(container.read(holders::logsProvider).items.size(), logsAfter);
}

TEST_F(CompositionBindingsTest, TheSettingsHooksAreAllBoundAndReachTheirOwners) {
  overlays = std::make_unique<RootOverlays>(systemClock());
  CountingExporter exporter;
  QuicStatusRecord quic;
  // A status is published first, so that clearing it has a visible effect.
  quic.publish(QuicEffective::blockedByClient);
  const QString dataDir = QString::fromStdString(tempPath("appdata-private").string());
  SettingsActionHooks hooks;
  // Fills the empty set of hooks from its owners. The exporter, the record and the overlays are
  // handed in by the test, and the hooks are called while these are still alive.
  bindSettingsActionHooks(hooks,
                          {*prefs, container, *lifecycle, *overlays, exporter, quic, dataDir});

  // Every hook but the update check's three.
  const std::vector<std::pair<const char*, bool>> bound = {
      {"clearQuicStatus", bool(hooks.clearQuicStatus)},
      {"savePreferences", bool(hooks.savePreferences)},
      {"rememberIpv6UserChoice", bool(hooks.rememberIpv6UserChoice)},
      {"updateGeoDatabase", bool(hooks.updateGeoDatabase)},
      {"promptCustomDnsUpstream", bool(hooks.promptCustomDnsUpstream)},
      {"isNonClassicSkin", bool(hooks.isNonClassicSkin)},
      {"setGlobalAccentColor", bool(hooks.setGlobalAccentColor)},
      {"hasPageScaffold", bool(hooks.hasPageScaffold)},
      {"exportDiagnosticBundle", bool(hooks.exportDiagnosticBundle)},
      {"runWithBusyFlag", bool(hooks.runWithBusyFlag)},
      {"nodeLines", bool(hooks.nodeLines)},
      {"ensureDataDirPrivate", bool(hooks.ensureDataDirPrivate)},
  };
  // Going through a table of names makes a failure say which hook was left empty.
  for (const auto& [name, set] : bound) EXPECT_TRUE(set) << name;

  hooks.clearQuicStatus();
  EXPECT_FALSE(quic.current());

  // The log export: no scaffold until a page's scaffold is attached, then the job under that
  // page's busy bar; without one, a run asked for anyway takes the root indicator.
  overlays->mount();
  EXPECT_FALSE(hooks.hasPageScaffold());
  // The optional carries the job's own result, so true here means that the export ran and
  // succeeded.
  EXPECT_EQ(test::awaitTask(
                hooks.runWithBusyFlag(QStringLiteral("Export logs"), hooks.exportDiagnosticBundle)),
            std::optional<bool>(true));
  EXPECT_EQ(exporter.exports, 1);
  // The root indicator is released again once the job is done.
  EXPECT_FALSE(overlays->busy().busy());
  {
    QQuickItem page;
    ui::PageScaffoldState scaffold(QStringLiteral("Tools"));
    // Attaching makes this scaffold the current one, and the next run must choose it over the root
    // indicator. The page is declared first, so it outlives the scaffold.
    scaffold.attach(&page);
    EXPECT_TRUE(hooks.hasPageScaffold());
    bool busyDuringJob = false;
    std::function<QCoro::Task<bool>()> job = [&]() -> QCoro::Task<bool> {
      // Read inside the job because the flag is set only while the job runs. The second half makes
      // sure that the root indicator is not shown as well.
      busyDuringJob = scaffold.busy() && !overlays->busy().busy();
      co_return true;
    };
    EXPECT_EQ(test::awaitTask(hooks.runWithBusyFlag(QStringLiteral("Export logs"), job)),
              std::optional<bool>(true));
    EXPECT_TRUE(busyDuringJob);
    EXPECT_FALSE(scaffold.busy());
  }
  // The scaffold ended with its block, so the hook must no longer find one.
  EXPECT_FALSE(hooks.hasPageScaffold());

  // The controller's one-at-a-time geo update: no core runs yet.
  EXPECT_EQ(test::awaitTask(hooks.updateGeoDatabase()),
            std::optional<QString>(QString::fromLatin1(kCoreNotRunningText)));

  // The IPv6 choice: the state and the stored flag.
  ipv6UserChoiceSetting().set(false);
  test::awaitTask(hooks.rememberIpv6UserChoice());
  EXPECT_TRUE(ipv6UserChoiceSetting().value());
  EXPECT_TRUE(test::awaitTask(prefs->prefsGetBool(QString::fromLatin1(prefkey::kIpv6UserChoice))));
  ipv6UserChoiceSetting().set(false);

  // The core's data folder, made private.
  EXPECT_TRUE(test::awaitTask(hooks.ensureDataDirPrivate()));
  const auto perms = std::filesystem::status(dataDir.toStdString()).permissions();
  // All bits are compared, so the owner has full access and the group and others have none.
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  // No remote configuration loaded: no node lines.
  EXPECT_TRUE(hooks.nodeLines().empty());

  // The custom DNS prompt on the root navigator, checked as typed.
  auto asking = hooks.promptCustomDnsUpstream(QStringLiteral("1.1.1.1"));
  ui::RootNavigatorState& nav = overlays->navigator();
  ASSERT_TRUE(nav.open());
  EXPECT_EQ(nav.dialogKind(), QStringLiteral("textInput"));
  EXPECT_EQ(nav.dialogProperties().value("value").toString(), QStringLiteral("1.1.1.1"));
  EXPECT_EQ(nav.dialogProperties().value("title").toString(), QStringLiteral("Custom"));
  // The dialog's properties carry the validator as a plain QObject pointer; the cast gives null
  // for any other type, which the assertion catches.
  auto* validator = qobject_cast<TextValidatorObject*>(
      nav.dialogProperties().value("validator").value<QObject*>());
  ASSERT_TRUE(validator);
  // The validator returns the text of the complaint, and an empty text means the input is
  // accepted.
  EXPECT_FALSE(validator->validate(QStringLiteral("not a resolver")).isEmpty());
  EXPECT_TRUE(validator->validate(QStringLiteral("tls://dns.example.net")).isEmpty());
  // Answers the open dialog, which lets the waiting task finish with this text.
  nav.finish(QStringLiteral("8.8.8.8"));
  EXPECT_EQ(test::awaitTask(std::move(asking)), std::optional<QString>(QStringLiteral("8.8.8.8")));
}

// The save dialog of the export: keeps the archive it was given.
class KeepingSaveDialog final : public screens::tools::FileSaveDialog {
 public:
  QCoro::Task<std::optional<QString>> saveFile(QString name, QString folder,
                                               QByteArray bytes) override {
    names << name;
    saved = bytes;
    // A returned path means that the file was saved; an empty optional would mean that it was not.
    co_return folder + QStringLiteral("/") + name;
  }
  QStringList names;
  QByteArray saved;
};

TEST_F(CompositionBindingsTest, TheLogExportTileSavesTheDiagnosticBundle) {
  overlays = std::make_unique<RootOverlays>(systemClock());
  KeepingSaveDialog dialog;
  // The real exporter behind the same hook, with only the save dialog replaced, so the bytes
  // checked below come from a bundle that was really built.
  DiagnosticBundleBinding diagnostics(systemClock(), container, &dialog);
  QuicStatusRecord quic;
  const QString dataDir = QString::fromStdString(tempPath("appdata-private").string());
  SettingsActionHooks hooks;
  bindSettingsActionHooks(
      hooks, {*prefs, container, *lifecycle, *overlays, diagnostics.exporter(), quic, dataDir});
  ASSERT_TRUE(hooks.exportDiagnosticBundle);
  EXPECT_TRUE(test::awaitTask(hooks.exportDiagnosticBundle()));
  // One export asks for one file, and asserting it first makes front() valid.
  ASSERT_EQ(dialog.names.size(), 1);
  EXPECT_TRUE(dialog.names.front().startsWith(QStringLiteral("Tolvi_")));
  // A ZIP archive (its local-header signature) was handed to the save dialog.
  EXPECT_TRUE(dialog.saved.startsWith(QByteArray("PK\x03\x04", 4)));
}

// Answers offline without touching the network, so the outcome does not depend on the machine the
// test runs on.
class OfflineProbe final : public panel_api::ConnectivityProbe {
 public:
  QCoro::Task<NetVerdict> probeConnectivity() override { co_return NetVerdict::offline; }
};

TEST(NetworkErrorDialogOpenerTest, AccountErrorsOpenTheNetworkErrorDialogWithItsExport) {
  // A slot of its own keeps this test away from the global navigator that the other parts use.
  GlobalNavigator slot;
  RootOverlays overlays(systemClock(), slot);
  CountingExporter exporter;
  // The navigator learns which view draws this kind of dialog before one is opened; dialogView()
  // below must give the same address.
  overlays.navigator().setDialogView(screens::tools::kNetworkErrorDialogKind,
                                     networkErrorDialogUrl());
  overlays.mount();
  // The opener is process-wide and holds on to a local exporter, so it is taken back at the end of
  // the test.
  panel_api::setAccountErrorDialogOpener(networkErrorDialogOpener(exporter));

  OfflineProbe probe;
  // Starts the dialog without awaiting it, since it stays open until its model is closed. The
  // forced flag asks for the dialog in place of a lesser notice.
  auto showing = panel_api::showAccountActionError(probe, QStringLiteral("Connection refused"),
                                                   nullptr, {.forceDialog = true}, slot);
  ui::RootNavigatorState& nav = overlays.navigator();
  ASSERT_TRUE(nav.open());
  EXPECT_EQ(nav.dialogKind(), screens::tools::kNetworkErrorDialogKind);
  EXPECT_EQ(nav.dialogView(), networkErrorDialogUrl());
  auto* model = qobject_cast<screens::tools::NetworkErrorDialogModel*>(
      nav.dialogProperties().value("model").value<QObject*>());
  ASSERT_TRUE(model);
  EXPECT_EQ(model->title(), QStringLiteral("Login Failed"));
  EXPECT_EQ(model->message(), QStringLiteral("Connection refused"));
  // The export is run first, while the dialog is open, and does not close it; close() does that.
  model->exportLogs();
  model->close();
  EXPECT_FALSE(nav.open());
  // The task can finish now that the dialog has been closed.
  test::awaitTask(std::move(showing));
  EXPECT_EQ(exporter.exports, 1);
  panel_api::setAccountErrorDialogOpener(nullptr);
  overlays.unmount();
}

TEST(NoFileSaveDialogTest, SavesNothingAndSaysSoInTheAppLog) {
  test::AppLogCapture log;
  NoFileSaveDialog dialog;
  // Without a save dialog the result is empty, the same as for a file that was not saved, and the
  // log line tells the reason.
  EXPECT_EQ(test::awaitTask(dialog.saveFile("a.zip", "/tmp", "bytes")), std::nullopt);
  EXPECT_EQ(log.count(QStringLiteral("[diagnostics] 没有可用的保存对话框, 诊断包未保存")), 1);
}

// ---- the window ----

TEST(MainWindowBindingTest, BindsTheControllerAndPauserToTheWindowAndGivesThemBack) {
  QQuickWindow window;
  test::FakeWindowManager manager;
  {
    // The inner block ends the binding while the window and the manager still live, so the checks
    // after it see what its destructor gives back.
    MainWindowBinding binding(window, manager);
    ASSERT_EQ(windowController(), &binding.controller());
    ASSERT_NE(renderPauser(), nullptr);
    // There must be one pauser, reached through the controller or through the global function, or
    // a pause by one road would not be seen by the other.
    EXPECT_EQ(&windowController()->pauser(), renderPauser());

    test::awaitTask(windowController()->showMainWindow());
    // The order is part of the check: the window is shown before it gets the focus, and it returns
    // to the task bar last.
    EXPECT_EQ(manager.calls, QStringList({"isMinimized", "show", "focus", "skipTaskbar:false"}));
    // Emptied so that the next list holds only the calls of hiding.
    manager.calls.clear();
    test::awaitTask(windowController()->hideMainWindow());
    EXPECT_EQ(manager.calls, QStringList({"hide", "skipTaskbar:true"}));

    // The pause drops frame requests; the restore brings the callbacks back with one frame.
    QuickWindowFrameScheduler& frames = binding.scheduler();
    EXPECT_TRUE(frames.producing());
    renderPauser()->pauseRendering();
    EXPECT_FALSE(frames.producing());
    // With a count of 3 here, the request made during the pause leaves it at 3 and the resume
    // brings it to 4: the request is dropped, and the resume asks for one frame of its own.
    const int requested = frames.framesRequested();
    frames.scheduleFrame();
    EXPECT_EQ(frames.framesRequested(), requested);
    renderPauser()->resumeRendering();
    EXPECT_TRUE(frames.producing());
    EXPECT_EQ(frames.framesRequested(), requested + 1);
  }
  // Both globals must be null again, or they would point to a controller that is gone.
  EXPECT_EQ(windowController(), nullptr);
  EXPECT_EQ(renderPauser(), nullptr);
}

// Paused, the window draws nothing even where it still counts as exposed (the offscreen
// platform keeps a minimised window exposed): what moves in it waits, and the resume draws it.
TEST(MainWindowBindingTest, APausedWindowDrawsNoFrameUntilTheResume) {
  QQuickWindow window;
  window.resize(120, 120);
  QQuickItem box(window.contentItem());
  box.setSize(QSizeF(20, 20));
  box.setFlag(QQuickItem::ItemHasContents, false);
  int frames = 0;
  QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++frames; });
  window.show();
  // Waits for a first frame, so the window is known to draw before it is paused. Otherwise a count
  // that stays the same would prove nothing.
  test::waitUntil([&] { return frames > 0; });
  test::FakeWindowManager manager;
  MainWindowBinding binding(window, manager);
  renderPauser()->pauseRendering();
  // Counts the update requests that reach the window, which is the sign that it had its chance to
  // draw.
  test::UpdateRequests requests(window);
  const int before = frames;
  for (int i = 0; i < 5; ++i) {
    // Moving the item gives the window something new to draw in each round.
    box.setX(i * 10);
    // Taken before update(), so the wait below ends only on a request made by this round.
    const int asked = requests.seen;
    window.update();
    // Its update request delivered, the window would have drawn by now.
    test::waitUntil([&] { return requests.seen > asked; });
    // The wait gives no verdict, so this makes sure that it ended on a request and not on its time
    // limit.
    ASSERT_GT(requests.seen, asked) << "the window was sent no update request";
  }
  EXPECT_EQ(frames, before);
  renderPauser()->resumeRendering();
  test::waitUntil([&] { return frames > before; });
  // The changes made during the pause are drawn after the resume without another update() from the
  // test.
  EXPECT_GT(frames, before);
  window.update();
  // The count is taken again so that a further frame, after the one from the resume, is asked for.
  const int resumed = frames;
  test::waitUntil([&] { return frames > resumed; });
  EXPECT_GT(frames, resumed) << "and keeps drawing";
}

}  // namespace
}  // namespace vusk::shell

// ---- all of it together ----

namespace vusk::shell {
namespace {

// A root window standing for RootApp: its content and, on top, the overlay slot.
constexpr const char* kRootWindowQml = R"(
import QtQuick
import QtQuick.Window
Window {
    width: 480; height: 400
    Rectangle { anchors.fill: parent; color: "#F8FAFC" }
    Item { objectName: "overlaySlot"; anchors.fill: parent }
}
)";

TEST_F(CompositionBindingsTest, TheShellWiringBindsEverySlotAndGivesThemBackOnDisposal) {
  QQmlEngine engine;
  // Lets the engine find modules that are built into the program's resources.
  engine.addImportPath(QStringLiteral("qrc:/"));
  QQmlComponent component(&engine);
  // The document comes from a string and has no address of its own. Errors in it show up as a null
  // root, with the component's message printed.
  component.setData(kRootWindowQml, QUrl());
  std::unique_ptr<QObject> root(component.create());
  ASSERT_TRUE(root) << component.errorString().toStdString();
  test::FakeWindowManager manager;
  CountingExporter exporter;
  // Others may listen on the bus already, so the checks compare with this number and not with
  // zero.
  const std::size_t listenersBefore = coreMessageBus().listenerCount();

  // Held by pointer so that the test can call dispose() and destroy the object in two separate
  // steps.
  auto wiring = std::make_unique<ShellWiring>(
      ShellWiringParts{systemClock(), *root, manager, *prefs, container, *controller, *lifecycle,
                       exporter, QString::fromStdString(tempPath("appdata-wired").string())});
  // Compared by address: each global slot must hold the very object that this wiring owns.
  EXPECT_EQ(toastHost(), &wiring->overlays().toasts());
  EXPECT_EQ(GlobalNavigator::instance().current(), &wiring->overlays().navigator());
  EXPECT_EQ(windowController(), &wiring->window().controller());
  EXPECT_NE(renderPauser(), nullptr);
  EXPECT_EQ(coreMessageBus().listenerCount(), listenersBefore + 1);
  ASSERT_TRUE(wiring->overlayItem());
  // The overlay is placed in the item named overlaySlot, which lies above the content because it
  // comes last in the window.
  EXPECT_EQ(wiring->overlayItem()->parentItem()->objectName(), QStringLiteral("overlaySlot"));
  const ControllerLifecycle::Hooks& hooks = lifecycle->hooks();
  EXPECT_TRUE(hooks.askQuitChoice && hooks.savePreferences && hooks.destroyWindow && hooks.toast);
  SettingsActionHooks settings;
  // The settings hooks are filled on request, into a set that the caller owns, unlike the
  // lifecycle's hooks, which construction has bound.
  wiring->bindSettingsHooks(settings);
  EXPECT_TRUE(settings.runWithBusyFlag && settings.exportDiagnosticBundle);

  // The result tells whether a host took the toast: true here, false after the disposal.
  EXPECT_TRUE(showToast(QStringLiteral("Connected")));
  // Left open on purpose, to show what the disposal does to a dialog that no one has answered.
  auto pending = showConfirmDialog(DialogText{QStringLiteral("Sure?")}, QStringLiteral("Tip"));

  // Must finish the open dialog as well as empty the slots, or the await below would never return.
  wiring->dispose();
  EXPECT_EQ(test::awaitTask(std::move(pending)), std::nullopt) << "open dialogs answer none";
  EXPECT_EQ(toastHost(), nullptr);
  EXPECT_FALSE(showToast(QStringLiteral("Connected")));
  // Back at the count from before the wiring, so its listener is gone and no other was removed.
  EXPECT_EQ(coreMessageBus().listenerCount(), listenersBefore);
  // The window's controller and pauser are checked after the destruction, when nothing may point
  // to them any more.
  wiring.reset();
  EXPECT_EQ(windowController(), nullptr);
  EXPECT_EQ(renderPauser(), nullptr);
}

}  // namespace
}  // namespace vusk::shell
