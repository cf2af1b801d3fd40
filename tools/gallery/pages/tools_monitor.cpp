// The about page; the real-time monitor with the running core's memory, connections and today's
// totals around a minute of recorded rates (the stand-in core moves no traffic of its own), and
// without a core; the connections page under its title bar with the clear-all action, with the
// running core's connections, filtered, and the recent tab, without a core and before the core's
// first answer (the spinner).

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "core/app_controller.h"
#include "core/connection_pages.h"
#include "core/external_core_handler.h"
#include "core/traffic_store.h"
#include "foundation/file_log_sink.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "gallery_client.h"
#include "gallery_fixture.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "screens/tools/about/about_page.h"
#include "screens/tools/connections/connections_page.h"
#include "screens/tools/monitor/monitor_page.h"
#include "shell/composition/app_composition.h"
#include "shell/composition/controller_graph.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"

namespace vusk::gallery {

namespace {

using namespace std::chrono_literals;
using screens::tools::AboutPage;
using screens::tools::ConnectionsPage;
using screens::tools::RealtimeMonitorPage;

// The about page over a developer-mode flag and preferences of its own: taps in a shot never
// change the gallery client's settings.
struct AboutParts {
  SettingHolder<bool> devMode{false};
  QTemporaryDir folder;
  PreferencesStore prefs{
      SharedPreferences::load(folder.filePath(QStringLiteral("prefs.json")).toStdString())};
};
class OwnedAbout : private AboutParts, public AboutPage {
 public:
  OwnedAbout(Clock& clock, PackageInfo package, QString system)
      : AboutPage({clock, devMode, prefs, std::move(package), std::move(system)}) {}
};

PackageInfo shownPackage() {
  PackageInfo p = globalAppState().packageInfo;
  if (p.version.empty()) p.version = "1.0.0";
  return p;
}

QString shownSystemVersion() {
  const QString label = fileLogSinkInstance().windowsVersionLabel();
  return label.isEmpty() ? QStringLiteral("Windows 11 Pro 23H2 (Build 22631.3007)") : label;
}

// The running core's controller client of the gallery's client, null without one.
ControllerSource coreOf(CompositionClient* client) {
  if (!client) return [] { return static_cast<ControllerClient*>(nullptr); };
  shell::AppComposition* composition = &client->composition();
  return [composition]() -> ControllerClient* {
    ControllerSource core = composition->controller().coreSource();
    return core ? core() : nullptr;
  };
}

// A minute of download and upload rates, one sample a second.
BoundedList<TrafficSample, kMaxTraffics> recordedRates() {
  BoundedList<TrafficSample, kMaxTraffics> list;
  for (int i = 0; i < static_cast<int>(kMaxTraffics); ++i) {
    TrafficSample s;
    s.time = 1767225600 + i;
    const double wave = 1.0 + std::sin(i / 3.0) * 0.6 + (i % 7 == 3 ? 0.9 : 0.0);
    s.down.value = static_cast<std::int64_t>(wave * 1.8 * 1048576);
    s.up.value = static_cast<std::int64_t>(wave * 96 * 1024);
    list = list.added(s);
  }
  return list;
}

// The monitor over a container holding the recorded rates and totals, reading the running
// core (when there is one) for its own figures.
class OwnedMonitor : private OwnContainer, public RealtimeMonitorPage {
 public:
  OwnedMonitor(Clock& clock, CompositionClient* client, bool withRates)
      : RealtimeMonitorPage({clock, ownContainer, hooksFor(client)}) {
    // The app state's fields are the process's too: each shot sets both, and puts them back.
    TrafficSample totals;
    if (withRates) {
      totals.up.value = 38 * 1048576;
      totals.down.value = 1536LL * 1048576;
    }
    setAppStateField(ownContainer, &AppState::traffics,
                     withRates ? recordedRates() : BoundedList<TrafficSample, kMaxTraffics>{});
    setAppStateField(ownContainer, &AppState::totalTraffic, totals);
  }
  ~OwnedMonitor() override {
    setAppStateField(ownContainer, &AppState::traffics, BoundedList<TrafficSample, kMaxTraffics>{});
    setAppStateField(ownContainer, &AppState::totalTraffic, TrafficSample{});
  }

 private:
  static ToolsPageHooks hooksFor(CompositionClient* client) {
    ToolsPageHooks h;
    ControllerSource core = coreOf(client);
    h.fetchConnections = [core] { return fetchConnectionsText(core); };
    if (!client) {
      h.memoryReport = []() -> QCoro::Task<QString> { co_return memoryReportJson(nullptr); };
      return h;
    }
    shell::ControllerGraph* graph = &client->composition().graph();
    h.memoryReport = [graph]() -> QCoro::Task<QString> {
      co_return memoryReportJson(&graph->handler().streams());
    };
    h.todayTraffic = [graph] {
      return screens::tools::todayTrafficOf(graph->trafficStore(), systemClock().now());
    };
    return h;
  }
};

// The connections page over the gallery client's app state and its running core, which lists
// a few connections of a browsing session while the page is shown.
class ShownConnections : public ConnectionsPage {
 public:
  ShownConnections(Clock& clock, CompositionClient* client, state::Container& container,
                   QString coreHome)
      : ConnectionsPage(sourcesFor(clock, client, container)), coreHome_(std::move(coreHome)) {}
  ~ShownConnections() override {
    if (!coreHome_.isEmpty()) QFile::remove(faultsFile());
  }

  // Has the running core list the session's connections, then reloads.
  QCoro::Task<void> listSession(Clock& clock) {
    if (coreHome_.isEmpty()) co_return;
    const QDateTime now = clock.now();
    auto entry = [&now](const char* id, const char* host, const char* ip, const char* port,
                        qint64 age, std::int64_t up, std::int64_t down, Json chains,
                        const char* process) {
      return Json{{"id", id},
                  {"upload", up},
                  {"download", down},
                  {"start", now.addSecs(-age).toString(Qt::ISODate).toStdString()},
                  {"metadata",
                   {{"uid", 0},
                    {"network", "tcp"},
                    {"sourceIP", "127.0.0.1"},
                    {"sourcePort", "52011"},
                    {"destinationIP", ip},
                    {"destinationPort", port},
                    {"host", host},
                    {"process", process},
                    {"remoteDestination", ""}}},
                  {"chains", std::move(chains)}};
    };
    const Json list = Json::array({
        entry("g-1", "www.example.com", "93.184.215.14", "443", 42, 18432, 912384,
              Json::array({"HK 01", "Proxy"}), "chrome.exe"),
        entry("g-2", "video.example.net", "", "443", 3599, 1228800, 387973120,
              Json::array({"JP 03", "Streaming"}), "chrome.exe"),
        entry("g-3", "", "1.1.1.1", "853", 185, 4096, 6144, Json::array({"DIRECT"}), ""),
        entry("g-4", "api.telegram.example", "149.154.167.51", "443", 7620, 96256, 1843200,
              Json::array({"SG 02", "Proxy"}), "Telegram.exe"),
        entry("g-5", "updates.example.org", "", "80", 3600, 2048, 40960, Json::array({"DIRECT"}),
              "svchost.exe"),
    });
    QSaveFile out(faultsFile());
    if (out.open(QIODevice::WriteOnly)) {
      out.write(QByteArray::fromStdString(Json{{"connections", list}}.dump()));
      out.commit();
    }
    // The core reads its fault file every 100 ms.
    co_await QCoro::sleepFor(400ms);
    QCoro::Task<void> loading = refresh();
    co_await std::move(loading);
  }

 private:
  QString faultsFile() const {
    return QDir(coreHome_).filePath(QStringLiteral("testbed-core-faults.json"));
  }
  static screens::tools::ConnectionsSources sourcesFor(Clock& clock, CompositionClient* client,
                                                       state::Container& container) {
    ConnectionsPageHooks h;
    ControllerSource core = coreOf(client);
    h.fetchConnections = [core] { return fetchConnectionsText(core); };
    h.recordEnded = [&container](const std::vector<Connection>& ended) {
      addEndedConnectionsToRequests(container, ended);
    };
    screens::tools::ConnectionsSources s{clock, container, h};
    s.closeConnection = [core](QString id) -> QCoro::Task<bool> {
      ControllerClient* c = core();
      if (!c) co_return false;
      QCoro::Task<bool> closing = c->closeConnection(id);
      const bool ok = co_await std::move(closing);
      co_return ok;
    };
    s.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    return s;
  }
  QString coreHome_;
};

struct SignedOutContainer : OwnContainer {};
class OwnedConnections : private SignedOutContainer, public ShownConnections {
 public:
  explicit OwnedConnections(Clock& clock)
      : ShownConnections(clock, nullptr, ownContainer, QString()) {}
};

// Answers once `gate` goes, with no connections.
QCoro::Task<QString> answerWhenGone(QObject* gate) {
  co_await qCoro(gate, &QObject::destroyed);
  co_return QString::fromLatin1(kEmptyConnectionsText);
}

// The page before the core's first answer: its read is answered only as the page goes (the
// gate goes after the page, whose reload then ends without calling back).
struct UnansweredRead : OwnContainer {
  QObject gate;
};
class ConnectionsBeforeAnswer : private UnansweredRead, public ConnectionsPage {
 public:
  explicit ConnectionsBeforeAnswer(Clock& clock) : ConnectionsPage(sourcesFor(clock, *this)) {}

 private:
  static screens::tools::ConnectionsSources sourcesFor(Clock& clock, UnansweredRead& parts) {
    ConnectionsPageHooks h;
    QObject* gate = &parts.gate;
    h.fetchConnections = [gate] { return answerWhenGone(gate); };
    return {clock, parts.ownContainer, h};
  }
};

ModelFactory connectionsPage() {
  return [](ShotContext& c) -> std::unique_ptr<QObject> {
    if (c.state == QStringLiteral("loading"))
      return std::make_unique<ConnectionsBeforeAnswer>(c.clock);
    CompositionClient* client = c.fixture.ownClient();
    if (!client) return std::make_unique<OwnedConnections>(c.clock);
    return std::make_unique<ShownConnections>(
        c.clock, client, client->container(),
        QDir(c.fixture.dataFolder()).filePath(QStringLiteral("Vusk")));
  };
}

// Waits for the page's first reload.
template <class Page>
QCoro::Task<void> firstLoad(Page* page) {
  for (int i = 0; i < 100 && page->refreshing(); ++i) co_await QCoro::sleepFor(20ms);
}

GalleryState connectionsState(QString name, QString filter, int tab) {
  return {.name = std::move(name),
          .needs = Needs::connected,
          .prepare = [filter, tab](ShotContext& c) -> QCoro::Task<void> {
            auto* page = static_cast<ShownConnections*>(c.model);
            QCoro::Task<void> listing = page->listSession(c.clock);
            co_await std::move(listing);
            page->setTab(tab);
            page->setFilterText(filter);
          },
          .initial = {}};
}

}  // namespace

void registerToolsMonitorPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("about"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/AboutPage.qml")),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<OwnedAbout>(c.clock, shownPackage(), shownSystemVersion());
      },
      .states = {plainState()},
  });
  auto monitor = [](bool withRates) {
    return [withRates](ShotContext& c) -> std::unique_ptr<QObject> {
      // Without the rates the page shows no core at all, whatever an earlier page left running.
      return std::make_unique<OwnedMonitor>(c.clock, withRates ? c.fixture.ownClient() : nullptr,
                                            withRates);
    };
  };
  // Shot once the first reload has ended, so every run shows the same figures.
  GalleryState noCore{.name = QStringLiteral("no-core"),
                      .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                        auto* page = static_cast<OwnedMonitor*>(c.model);
                        QCoro::Task<void> loading = firstLoad(page);
                        co_await std::move(loading);
                      }};
  GalleryState curve{.name = QStringLiteral("curve"),
                     .needs = Needs::connected,
                     .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                       auto* page = static_cast<OwnedMonitor*>(c.model);
                       QCoro::Task<void> loading = firstLoad(page);
                       co_await std::move(loading);
                       // The memory stream's first report comes a moment after it opened.
                       co_await QCoro::sleepFor(1200ms);
                       QCoro::Task<void> again = page->refresh();
                       co_await std::move(again);
                     }};
  registry.add({
      .id = QStringLiteral("monitor"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/MonitorPage.qml")),
      .factory = [monitor](ShotContext& c) -> std::unique_ptr<QObject> {
        return monitor(c.state == QStringLiteral("curve"))(c);
      },
      .states = {noCore, curve},
  });
  registry.add({
      .id = QStringLiteral("connections"),
      .url = toolPageScene(),
      .factory = connectionsPage(),
      .states = {plainState(QStringLiteral("no-core")), plainState(QStringLiteral("loading")),
                 connectionsState(QStringLiteral("active"), QString(), 0),
                 connectionsState(QStringLiteral("filtered"), QStringLiteral("  CHROME "), 0)},
      .properties = toolPage(Msg{"connections", "Connections"}, "ConnectionsPage"),
  });
}

}  // namespace vusk::gallery
