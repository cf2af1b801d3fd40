// The network settings' list editors and node line controls: the bypass domain editor with
// its built-in list, the fake-ip exclusion editor filled to its 200 entries, the node line card
// and chip with lines offered and the picker open over them, and the TUN removal tile while a
// removal runs (against a helper answering on its pipe, the removal waiting on its probes).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <memory>
#include <thread>

#include "foundation/shared_preferences.h"
#include "foundation/single_key_settings.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "gallery_fixture.h"
#include "helper_client/helper_client.h"
#include "helper_client/helper_installer.h"
#include "helper_client/helper_names.h"
#include "helper_client/pipe_http_client.h"
#include "helper_client/tun_helper_flow.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "platform/pipe.h"
#include "screens/settings/network/bypass_domain_tile.h"
#include "screens/settings/network/fake_ip_exclude_tile.h"
#include "screens/settings/network/node_line_entry.h"
#include "screens/settings/network/node_line_picker.h"
#include "screens/settings/network/tun_removal_tile.h"
#include "screens/settings/settings_qml_types.h"
#include "settings_actions/settings_actions.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::gallery {

namespace {

using namespace screens::settings;
using namespace std::chrono_literals;

// Nothing runs behind the shots: the actions' core calls go nowhere.
struct QuietControl final : SettingsControl {
  void applyProfile(bool) override {}
  // Completes at once, so an action that awaits it carries on without a core.
  QCoro::Task<void> runApplyProfile(bool) override { co_return; }
  void setTunEnabled(bool) override {}
  void scheduleCoreSetup() override {}
  bool isVpnConnected() override { return false; }
};

// The settings actions over a container and preference file of the shot's own.
struct OwnActions : OwnContainer {
  // Members are built in the order they are declared, whatever the order here: the directory
  // first, since the preference file's path comes from it, then the preferences and the control,
  // then the actions that take them. Destruction runs backwards, so the actions go first and the
  // directory is removed last.
  explicit OwnActions(Clock& clock)
      : prefs(SharedPreferences::load(dir.filePath(QStringLiteral("prefs.json")).toStdString())),
        actions(
            ownContainer, prefs, clock, control, [] { return nullptr; }, SettingsActionHooks{}) {}
  QTemporaryDir dir;
  PreferencesStore prefs;
  QuietControl control;
  SettingsActions actions;
};

// OwnActions is listed first so that the actions and the container exist when the editor's
// constructor takes them, and are still there while the editor is destroyed.
class GalleryBypassEditor : private OwnActions,
                            public BypassDomainEditor {
 public:
  explicit GalleryBypassEditor(ShotContext& ctx)
      : OwnActions(ctx.clock),
        BypassDomainEditor(actions, ownContainer, networkPropsWriter(ownContainer)) {}
};

// The exclusion list is process-wide: filled for the shot, put back after it.
struct FullExclusionList {
  // The old list is saved in the initializer, before the body overwrites the setting.
  FullExclusionList() : before(fakeIpExcludeSetting().value()) {
    QStringList full;
    const char* const zones[] = {"example.com", "example.net", "example.org", "corp.example"};
    // The running number keeps the entries distinct, while the prefix and the zone vary their
    // form. i = 0 gives "+.app1.example.com", i = 1 "app2.example.net" and i = 3
    // "+.app4.corp.example". The count follows the limit, so the list stays exactly full if the
    // limit changes.
    for (int i = 0; i < kFakeIpExcludeLimit; ++i)
      full << QStringLiteral("%1app%2.%3")
                  .arg(i % 3 == 0 ? QStringLiteral("+.") : QString())
                  .arg(i + 1)
                  .arg(QLatin1String(zones[i % 4]));
    fakeIpExcludeSetting().set(full);
  }
  ~FullExclusionList() { fakeIpExcludeSetting().set(before); }
  QStringList before;
};

// The order of the bases matters. The list is filled before the editor is built, so the editor
// starts out full, and it is put back only after the editor and its actions are gone.
class GalleryFakeIpEditor : private FullExclusionList,
                            private OwnActions,
                            public FakeIpExcludeEditor {
 public:
  explicit GalleryFakeIpEditor(ShotContext& ctx)
      : OwnActions(ctx.clock), FakeIpExcludeEditor(actions) {}
};

// The first line doubles as the chosen one, taken with front() by GalleryNodeLine, so the list
// must not be empty. The card and the picker both call this and so offer the same lines.
std::vector<NodeLine> galleryLines() {
  return {NodeLine{"Tokyo", "tk-entry.example.net"}, NodeLine{"Hong Kong", "203.0.113.20"},
          NodeLine{"Singapore", "sg.example.org"}, NodeLine{"Frankfurt IPv6", "2001:db8::20"}};
}

// The card and chip with lines offered (Tokyo chosen), and the root navigator the picker
// opens on.
class GalleryNodeLine : public QObject, private OwnActions {
  Q_OBJECT
  Q_PROPERTY(QObject* entry READ entry CONSTANT)
  Q_PROPERTY(QObject* navigator READ navigator CONSTANT)
 public:
  explicit GalleryNodeLine(ShotContext& ctx)
      : OwnActions(ctx.clock), entry_(actions, nullptr, [] { return galleryLines(); }) {
    // Ties the picker's dialog kind to its view. openPicker pushes content of the same kind, so
    // this has to be in place before the "picker" state runs.
    navigator_.setDialogView(
        QString::fromLatin1(kNodeLinePickerKind),
        QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/NodeLinePicker.qml")));
    actions.nodeLineHolder()->markLoaded();
    // A copy of the first offered line becomes the choice, so the card and the picker have a
    // selected line that is also in their list.
    actions.nodeLineHolder()->take(galleryLines().front());
  }
  QObject* entry() { return &entry_; }
  QObject* navigator() { return &navigator_; }
  ui::RootNavigatorState& rootNavigator() { return navigator_; }
  SettingsActions& settingsActions() { return actions; }

 private:
  // Members are destroyed before bases, so the entry model goes before the actions it was given.
  NodeLineEntryModel entry_;
  ui::RootNavigatorState navigator_;
};

QCoro::Task<void> openPicker(ui::RootNavigatorState* navigator, NodeLinePickerModel* model) {
  DialogContent content{QString::fromLatin1(kNodeLinePickerKind),
                        {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}}};
  // Ends with none when the navigator goes with the shot.
  QCoro::Task<std::optional<QVariant>> pushing = navigator->pushDialog(std::move(content), true);
  (void)co_await std::move(pushing);
}

// The helper service as its pipe answers while it runs: the expected digest, its version and
// "ok" to everything else.
class AnsweringHelper {
 public:
  // If the pipe cannot be created, no thread starts and the helper simply never answers; stop()
  // copes with that. server_ is set before the thread starts, because serve() uses it straight
  // away.
  AnsweringHelper(const QString& pipeName, std::string digest) : digest_(std::move(digest)) {
    platform::PipeServerOptions options;
    options.access.everyone = true;
    auto server = platform::PipeServer::create(pipeName.toStdString(), options);
    if (!server) return;
    server_ = std::move(*server);
    thread_ = std::thread([this] { serve(); });
  }
  ~AnsweringHelper() { stop(); }
  // Stopping the server comes first: it makes a blocked accept() return, and joining before that
  // would wait forever. It can be called again, as the tile's destructor and then this object's
  // own both do, since a joined thread is no longer joinable.
  void stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  // Runs on thread_ and handles one connection at a time, one request on each. The stream closes
  // at the end of its turn, when the unique_ptr goes.
  void serve() {
    for (;;) {
      auto conn = server_->accept();
      if (!conn) {
        // Only an aborted accept, the result of stop(), ends the loop; after any other failure it
        // goes on to the next client.
        if (conn.code() == platform::win32::kOperationAborted) return;
        continue;
      }
      std::unique_ptr<platform::PipeStream> stream = std::move(*conn);
      std::string data;
      char buf[2048];
      // Reads until the blank line that ends the request's headers, which may arrive in several
      // pieces. A request body is not waited for. If the client closes early, the reply is made
      // from whatever has come.
      while (data.find("\r\n\r\n") == std::string::npos) {
        const long got = stream->read(buf, sizeof buf);
        if (got <= 0) break;
        data.append(buf, static_cast<size_t>(got));
      }
      const auto sp1 = data.find(' ');
      // Takes the text between the first two spaces. In "GET /ping HTTP/1.1" they sit at 3 and 9,
      // so five characters from index 4 give "/ping". With nothing read, npos + 1 wraps to 0, the
      // target comes out empty and the answer is "ok".
      const std::string target = data.substr(sp1 + 1, data.find(' ', sp1 + 1) - sp1 - 1);
      const std::string body = target == "/ping" ? digest_ : target == "/version" ? "14" : "ok";
      // The length is counted from the body itself, so the client knows where the reply ends; for
      // "ok" it is 2.
      stream->writeAll("HTTP/1.1 200 OK\r\ncontent-type: text/plain\r\ncontent-length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body);
    }
  }
  std::string digest_;
  std::unique_ptr<platform::PipeServer> server_;
  std::thread thread_;
};

// The elevation is approved, but the helper keeps answering: the removal waits on its probes,
// on a clock of the tile's own that only the tear-down moves.
struct ApprovedRemoval final : HelperInstallBackend {
  std::optional<QString> currentUserSid() override { return std::nullopt; }
  QStringList findConflictingHelperServices(uint16_t, const QString&) override { return {}; }
  platform::ElevationResult runInstallPlan(const HelperInstallPlan&) override { return {5}; }
  platform::ElevationResult runHelperDirect(const std::filesystem::path&,
                                            const QStringList&) override {
    return {5};
  }
  platform::ElevationResult runRemovalPlan(const HelperRemovalPlan&) override { return {42}; }
};

// The confirmation answered yes.
struct ConfirmingNavigator final : RootNavigator {
  // Answers without suspending, so the code that asked goes straight on. startRemoval counts on
  // this when it unmounts the navigator right after starting the task.
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent, bool) override {
    co_return QVariant(true);
  }
};
// Reports each toast as taken and shows nothing, so none appears in the shot.
struct NoToasts final : ToastHost {
  bool showToastOnHost(const ToastRequest&) override { return true; }
};

HelperLocations galleryHelperPlaces(const QTemporaryDir& dir) {
  HelperLocations loc;
  // All directories lie under the shot's temporary one, so nothing touches an installed client or
  // its data.
  const std::filesystem::path root = dir.path().toStdString();
  loc.clientDirectory = root / "install";
  loc.clientExecutable = loc.clientDirectory / "Vusk";
  loc.appDataDirectory = root / "appdata";
  loc.helperDataDirectory = root / "programdata/svc";
  // The process id keeps galleries running side by side off each other's pipe: process 4321 gets
  // "vuskgallery4321HelperService". The pipe path is derived from this name, so the name has to be
  // set first.
  loc.serviceName =
      QStringLiteral("vuskgallery%1HelperService").arg(QCoreApplication::applicationPid());
  loc.pipePath = helperPipePath(loc.serviceName);
  return loc;
}

struct RemovalParts {
  // The helper and the client get the same 64-character digest: the helper sends it for "/ping"
  // and the client expects it. Change both together, or the client will no longer recognise the
  // helper.
  RemovalParts()
      : loc(galleryHelperPlaces(dir)),
        helper(loc.pipePath, std::string(64, 'd')),
        client(loc, clock, QString(64, u'd')),
        installer(client, backend, clock),
        flow(client, installer, clock, [] {
          TunFlowHooks h;
          h.beforeRemoval = [] {};
          h.invalidateCoreConfigCache = [] {};
          return h;
        }()) {}
  // The declaration order is the build order, and each part uses earlier ones: the places need the
  // directory, the helper its pipe path, the client the clock, and the flow the client and
  // installer. Teardown runs the other way, so the flow goes before anything it refers to.
  QTemporaryDir dir;
  VirtualClock clock;
  HelperLocations loc;
  AnsweringHelper helper;
  ApprovedRemoval backend;
  HelperClient client;
  HelperInstaller installer;
  TunHelperFlow flow;
};

class GalleryTunRemoval : private RemovalParts, public TunRemovalTile {
 public:
  GalleryTunRemoval() : TunRemovalTile(flow, client) {}
  // The removal ends before anything it uses goes: the helper stops answering and the probes'
  // clock moves on until the flow is through.
  ~GalleryTunRemoval() override {
    // Stopped first, so that the remaining probes find nobody answering and the removal can come
    // to an end.
    helper.stop();
    const QDeadlineTimer limit(10s);
    // Waits for the removal, if one was started, and for pipe requests still in flight, which may
    // outlast it. The limit runs on real time, so a removal that hangs delays the teardown by
    // about ten seconds at most.
    while (((removal_ && !removal_->done) || PipeHttpClient::requestsInFlight() > 0) &&
           !limit.hasExpired()) {
      // Each turn moves the virtual clock by 400 ms but spends at most about 20 ms on events, so a
      // two-second wait in the flow is over after five turns. The events have to run, or the
      // resumed work would never be carried on.
      clock.advance(400ms);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // toasts_ is destroyed right after this body, so the global host must not keep pointing at it.
    setToastHost(nullptr);
  }
  // Asks, confirms and starts the removal; returns once the tile shows it running.
  QCoro::Task<void> startRemoval() {
    // Lets the tile hear from the helper first, by running the event loop by hand. After five
    // seconds it goes on regardless, so the shot does not hang on a helper that never answers.
    const QDeadlineTimer limit(5s);
    while (!answered() && !limit.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      co_await sleepLittle();
    }
    // Both hosts are process-wide and must be in place before remove() asks for its confirmation.
    // The navigator is mounted only while the task starts, so remove() has to ask before it first
    // suspends. The toast host stays until the destructor, because the removal is still running.
    GlobalNavigator::instance().mount(&confirm_);
    setToastHost(&toasts_);
    // Kept rather than detached, so the destructor can tell whether the removal has ended.
    removal_ = startTask(remove());
    GlobalNavigator::instance().unmount(&confirm_);
  }

 private:
  // Completes at once; the pace of the waiting loop comes from processEvents.
  static QCoro::Task<void> sleepLittle() { co_return; }
  ConfirmingNavigator confirm_;
  NoToasts toasts_;
  StartedPtr<bool> removal_;
};

}  // namespace

void registerSettingsListsPages(GalleryRegistry& registry) {
  // The general settings pages make the same call, so neither set relies on the other being
  // registered first.
  useSettingsQmlTypes();
  registry.add({
      .id = QStringLiteral("bypass-editor"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/BypassDomainPage.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryBypassEditor>(ctx);
      },
      .states = {GalleryState{.name = QStringLiteral("built-in")}},
      .modelProperty = QStringLiteral("page"),
  });
  registry.add({
      .id = QStringLiteral("fake-ip-editor"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/FakeIpExcludePage.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryFakeIpEditor>(ctx);
      },
      .states = {GalleryState{.name = QStringLiteral("full")}},
      .modelProperty = QStringLiteral("page"),
  });

  GalleryState picker{.name = QStringLiteral("picker"),
                      .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                        auto* scene = static_cast<GalleryNodeLine*>(c.model);
                        auto* model = new NodeLinePickerModel(
                            scene->settingsActions(), galleryLines(), &scene->rootNavigator());
                        // Detached because the push ends only when the dialog goes: awaiting it
                        // here would keep the state from ever becoming ready. The picker stays
                        // open until the scene's navigator is destroyed.
                        startDetached(openPicker(&scene->rootNavigator(), model));
                        co_return;
                      }};
  registry.add({
      .id = QStringLiteral("node-line"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/NodeLineScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryNodeLine>(ctx);
      },
      .states = {GalleryState{.name = QStringLiteral("card")}, picker},
  });

  registry.add({
      .id = QStringLiteral("tun-removal"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/TunRemovalTile.qml")),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryTunRemoval>();
      },
      .states = {GalleryState{.name = QStringLiteral("busy"),
                              .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                                // Returns once the removal has started, not when it ends, so the
                                // tile is still busy in the shot; its destructor brings the
                                // removal to an end.
                                co_await static_cast<GalleryTunRemoval*>(c.model)->startRemoval();
                              }}},
      .placement = Placement::centre,
  });
}

}  // namespace vusk::gallery

#include "settings_lists.moc"
