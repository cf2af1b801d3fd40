/*
 * Opens the settings page and the tool pages on the shell's page stack and connects each page's
 * model to the app's parts. A tile's key goes from openToolPage() to makeToolPage(), which picks
 * the view and builds the model; push() then wraps both in a ToolPageEntry for the common frame.
 * The functions given to the pages run later, while a page is open. Many of them hold bare
 * pointers to the graph, the container or this binding, so these must outlive the pages.
 */
#include "shell/composition/settings_page_binding.h"

#include "screens/settings/rules/override_rules_page.h"
#include "screens/settings/rules/rule_editor.h"
#include "screens/tools/netdiag/network_diagnostics.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include "core/connection_pages.h"
#include "core/controller_lifecycle.h"
#include "core/external_core_handler.h"
#include "core/fake_ip_conflict.h"
#include "foundation/file_log_sink.h"
#include "foundation/toasts.h"
#include "l10n/app_locale.h"
#include "l10n/message_lookup.h"
#include "foundation/link_policy.h"
#include "platform/shell.h"
#include "screens/nodes/chains/chain_views.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "screens/nodes/routing/app_routing_page.h"
#include "screens/settings/general/color_picker.h"
#include "screens/settings/general/settings_page.h"
#include "screens/settings/network/network_page.h"
#include "screens/settings/settings_qml_types.h"
#include "screens/tools/about/about_page.h"
#include "screens/tools/connections/connections_page.h"
#include "screens/tools/dns/dns_query_page.h"
#include "screens/tools/logs/logs_page.h"
#include "screens/tools/monitor/monitor_page.h"
#include "screens/tools/rules/rule_test_page.h"
#include "screens/tools/unlock/unlock_check_page.h"
#include "settings_actions/settings_holders.h"
#include "shell/composition/controller_graph.h"
#include "shell/frame/text_layer.h"
#include "shell/view/shell_pages.h"
#include "state/global_app_state.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {

ToolPageEntry::ToolPageEntry(std::function<QString()> title, QUrl bodyView,
                             std::unique_ptr<QObject> body, QVariantMap bodyProperties)
    : title_(std::move(title)),
      bodyView_(std::move(bodyView)),
      body_(std::move(body)),
      properties_(std::move(bodyProperties)) {
  // The title is computed at each read, so a language change needs no stored text replaced:
  // repeating the signal makes QML bindings read title() again. The entry is the receiver, so the
  // connection ends with it.
  connect(&LanguageChange::instance(), &LanguageChange::changed, this,
          &ToolPageEntry::titleChanged);
}

ToolPageEntry::~ToolPageEntry() = default;

namespace {

// Takes the file name without its ending: "SettingsPage" gives
// qrc:/Vusk/Screens/Settings/qml/SettingsPage.qml.
QUrl settingsView(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/%1.qml").arg(QLatin1String(file)));
}
QUrl nodesView(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/%1.qml").arg(QLatin1String(file)));
}
QUrl toolsView(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/%1.qml").arg(QLatin1String(file)));
}

// Both strings come by value, so they live in the coroutine's own frame and do not depend on the
// caller's variables while the dialog is open.
QCoro::Task<std::optional<bool>> confirmOnRoot(QString title, QString text) {
  QCoro::Task<std::optional<bool>> asking =
      showConfirmDialog(DialogText{std::move(text), false}, std::move(title));
  co_return co_await std::move(asking);
}

}  // namespace

// Without a graph the four functions about the running DNS are not assigned; the core source and
// the link opener are set either way. The functions ask the warner at each call through a bare
// pointer, so the graph must outlive whatever holds these sources.
screens::tools::DnsToolSources dnsToolSources(ControllerSource core, ControllerGraph* graph) {
  screens::tools::DnsToolSources s;
  s.core = std::move(core);
  if (graph) {
    FakeIpConflictWarner* warner = &graph->lifecycle().fakeIpConflict();
    s.fakeIpRange = [warner] { return warner->fakeIpRangeOfRunningDns(); };
    s.fakeIpRange6 = [warner] { return warner->fakeIpRange6OfRunningDns(); };
    s.hasDnsBlock = [warner] { return warner->hasRunningDns(); };
    // The adapters as the lifecycle reads them; a failure to read them is no answer.
    s.conflicts = [warner] { return warner->adapterAddressesInFakeIpRanges(); };
  }
  s.openLink = [](const QString& url) { content::openExternalLinkNow(url); };
  return s;
}

// Members are initialised in the order of their declaration, so parts_ must stay declared before
// hooks_ and dnsTools_, which read from it. hooks_ is a copy: a hook replaced in the app's own set
// after this point does not reach the pages opened here.
SettingsPageBinding::SettingsPageBinding(SettingsPageBindingParts parts)
    : parts_(std::move(parts)),
      hooks_(parts_.hooks),
      dnsTools_(std::make_unique<screens::tools::DnsToolsViews>(
          dnsToolSources(parts_.core, parts_.graph))) {
  screens::settings::useSettingsQmlTypes();
  // The per-app route and proxy chain pages are views of the nodes screens.
  screens::nodes::useNodesQmlTypes();
  // The theme-colour tile's picker opens on the root navigator.
  screens::settings::installColorPickerDialog(parts_.dialogs);
  // The custom rules page's rule dialog, too.
  screens::settings::installRuleEditorDialog(parts_.dialogs);
}

SettingsPageBinding::~SettingsPageBinding() = default;

QUrl SettingsPageBinding::framedPageView() { return settingsView("ToolPageFrame"); }
QUrl SettingsPageBinding::settingsPageView() { return settingsView("SettingsPage"); }

// The stack is given the frame's view, not the page's: the entry carries the page's view, model
// and properties for the frame to read. The entry owns the model, so both are destroyed together.
int SettingsPageBinding::push(std::function<QString()> title, QUrl view,
                              std::unique_ptr<QObject> body, QVariantMap props) {
  auto entry = std::make_unique<ToolPageEntry>(std::move(title), std::move(view),
                                               std::move(body), std::move(props));
  return parts_.pages.push(framedPageView(), std::move(entry));
}

// Goes straight to the page stack instead of through push(), so it has no ToolPageEntry and its
// model is itself the entry.
void SettingsPageBinding::openOverrideRules(const std::string& profileId) {
  if (!parts_.readProfileConfig || !parts_.scheduleCoreSetup) return;
  screens::settings::OverrideRulesPageParts p{parts_.container, parts_.clock};
  p.readConfig = parts_.readProfileConfig;
  p.scheduleCoreSetup = parts_.scheduleCoreSetup;
  // The page loads itself after its first frame; back pops it.
  parts_.pages.push(screens::settings::overrideRulesSheetView(),
                    std::make_unique<screens::settings::OverrideRulesPageModel>(std::move(p),
                                                                                profileId));
}

void SettingsPageBinding::openSettingsPage() {
  screens::settings::SettingsPageOpeners openers;
  // Both openers call back into this binding, so it must outlive the settings page it pushes.
  openers.openPage = [this](QString page, QString title) { openToolPage(page, title); };
  openers.openOverrideEditor = [this](std::string profileId) { openOverrideRules(profileId); };
  openers.executableDir = parts_.executableDir ? parts_.executableDir : [] {
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
  };
  openers.launch = [](std::filesystem::path tool) { return platform::shellOpenFile(tool); };
  const QString version = parts_.version.isEmpty()
                              ? QString::fromStdString(parts_.global.packageInfo.version)
                              : parts_.version;
  auto page = std::make_unique<screens::settings::SettingsPageModel>(
      screens::settings::SettingsPageParts{parts_.container, parts_.prefs, parts_.clock,
                                           parts_.controller, parts_.core, hooks_,
                                           std::move(openers), version, parts_.actions});
  // The entry may be asked for its title while it lets go of the page.
  QPointer<screens::settings::SettingsPageModel> shown = page.get();
  // The guarded pointer has to be taken before this call, because the move among the arguments
  // empties the unique_ptr and the order in which arguments are evaluated is not fixed. Once the
  // model is gone the title is an empty string.
  push([shown] { return shown ? shown->title() : QString(); }, settingsPageView(), std::move(page),
       {{QStringLiteral("paintsBackground"), false}});
}

bool SettingsPageBinding::openToolPage(const QString& page, const QString& title) {
  QUrl view;
  QVariantMap props;
  std::unique_ptr<QObject> body = makeToolPage(page, view, props);
  // Tested before push(), so a key without a page leaves the stack as it was.
  if (!body) return false;
  // The tile's title is the catalogue text of the page's own key where there is one, so that it
  // follows a language switch; otherwise the text the tile gave.
  push([page, title] { return lookupMessage(title, page); }, view, std::move(body), props);
  return true;
}

// Each branch sets the view and returns a new model, which the caller owns. A branch that needs a
// missing part is skipped and the key then ends like an unknown one: proxyChain without a graph
// gives null, and view stays empty.
std::unique_ptr<QObject> SettingsPageBinding::makeToolPage(const QString& page, QUrl& view,
                                                           QVariantMap& props) {
  // Local copies let the closures below capture the pointer and the core source by value, without
  // holding on to this binding.
  ControllerGraph* graph = parts_.graph;
  ControllerSource core = parts_.core;
  if (page == QLatin1String("basicConfig")) {
    view = settingsView("NetworkSettingsPage");
    props.insert(QStringLiteral("paintsBackground"), false);
    screens::settings::NetworkPageParts p{parts_.container, parts_.prefs, parts_.clock,
                                          parts_.controller, core, hooks_};
    p.quicEffect = parts_.quicEffect;
    // The function is left unassigned without a graph. With one, the run state is read at each
    // call, so the page follows the core while it stays open.
    if (graph)
      p.runningDns = [graph] { return graph->handler().runState().dnsBlock; };
    p.tunFlow = parts_.tunFlow;
    p.helper = parts_.helper;
    // The TUN section ends with the DNS-tools view, over a model of the page's own.
    p.dnsToolsView = screens::tools::DnsToolsViews::viewUrl().toString();
    // The factory belongs to this binding and the page gets a bare pointer to it, so the page may
    // ask for a DNS-tools model only while the binding lives.
    screens::tools::DnsToolsViews* tools = dnsTools_.get();
    p.makeDnsTools = [tools]() -> std::unique_ptr<QObject> { return tools->make(); };
    return std::make_unique<screens::settings::NetworkSettingsPageModel>(std::move(p));
  }
  if (page == QLatin1String("networkDiagnostics")) {
    view = toolsView("NetworkDiagnosticsPage");
    return std::make_unique<screens::tools::NetworkDiagnosticsPage>(
        screens::tools::networkDiagnosticsSources(graph ? &graph->session() : nullptr,
                                                  &parts_.container));
  }
  if (page == QLatin1String("about")) {
    view = toolsView("AboutPage");
    return std::make_unique<screens::tools::AboutPage>(screens::tools::AboutSources{
        parts_.clock, developerModeNotifier(parts_.prefs), parts_.prefs,
        parts_.global.packageInfo, fileLogSinkInstance().windowsVersionLabel()});
  }
  if (page == QLatin1String("ruleMatch")) {
    view = toolsView("RuleTestPage");
    return std::make_unique<screens::tools::RuleTestPageModel>(core);
  }
  if (page == QLatin1String("logs")) {
    view = toolsView("LogsPage");
    return std::make_unique<screens::tools::LogsPageModel>(
        screens::tools::LogsPageInputs{parts_.clock, parts_.container, parts_.global,
                                       parts_.exporter, std::make_shared<TextLayerLineMetrics>()});
  }
  if (page == QLatin1String("connections")) {
    view = toolsView("ConnectionsPage");
    ConnectionsPageHooks h;
    // The core source is captured, not a client taken from it, so a page that stays open does not
    // keep hold of a client that may since have been replaced.
    h.fetchConnections = [core] { return fetchConnectionsText(core); };
    state::Container* container = &parts_.container;
    h.recordEnded = [container](const std::vector<Connection>& ended) {
      addEndedConnectionsToRequests(*container, ended);
    };
    h.confirm = [](QString title, QString text) {
      return confirmOnRoot(std::move(title), std::move(text));
    };
    // The core is asked for its client at each request, and without one the answer is false. The
    // capture is read only before the co_await: a coroutine lambda reaches its captures through
    // the closure object, which may be gone after a suspension.
    h.closeAllConnections = [core]() -> QCoro::Task<bool> {
      ControllerClient* c = core();
      if (!c) co_return false;
      QCoro::Task<bool> closing = c->closeAllConnections();
      co_return co_await std::move(closing);
    };
    screens::tools::ConnectionsSources s{parts_.clock, parts_.container, std::move(h)};
    // The id is taken by value and so stays alive in the coroutine's frame until the request has
    // ended.
    s.closeConnection = [core](QString id) -> QCoro::Task<bool> {
      ControllerClient* c = core();
      if (!c) co_return false;
      QCoro::Task<bool> closing = c->closeConnection(id);
      co_return co_await std::move(closing);
    };
    s.copyText = [](const QString& text) {
      if (QClipboard* board = QGuiApplication::clipboard()) board->setText(text);
    };
    return std::make_unique<screens::tools::ConnectionsPage>(std::move(s));
  }
  if (page == QLatin1String("realtimeMonitor")) {
    view = toolsView("MonitorPage");
    ToolsPageHooks h;
    h.fetchConnections = [core] { return fetchConnectionsText(core); };
    Clock* clock = &parts_.clock;
    // This one is set even without a graph, and the report is then built from a null stream
    // source.
    h.memoryReport = [graph]() -> QCoro::Task<QString> {
      co_return memoryReportJson(graph ? &graph->handler().streams() : nullptr);
    };
    // The time is read at each call, so the figure is not tied to the moment the page was opened.
    // The graph's traffic store is read in place and must outlive the page.
    if (graph)
      h.todayTraffic = [graph, clock] {
        return screens::tools::todayTrafficOf(graph->trafficStore(), clock->now());
      };
    return std::make_unique<screens::tools::RealtimeMonitorPage>(
        screens::tools::MonitorSources{parts_.clock, parts_.container, std::move(h)});
  }
  if (page == QLatin1String("dnsQuery")) {
    view = toolsView("DnsQueryPage");
    // The same factory serves the network page's TUN section; here its model is the whole page's
    // body.
    return dnsTools_->make();
  }
  if (page == QLatin1String("unlockCheck")) {
    view = toolsView("UnlockCheckPage");
    screens::tools::UnlockCheckSources s;
    s.clock = &parts_.clock;
    // The port is read from the run state at each call, so a check started later uses the port in
    // use by then.
    if (graph)
      s.mixedPort = [graph]() -> std::optional<int> {
        return graph->handler().runState().mixedPortInUse;
      };
    return std::make_unique<screens::tools::UnlockCheckPage>(std::move(s));
  }
  // Without the shared actions this branch is skipped and the page counts as one the app does not
  // have, although the settings page opens without them.
  if (page == QLatin1String("appRouting") && parts_.actions) {
    // A new page each time; its dialogs are the app's settings actions' own.
    view = nodesView("AppRoutingPage");
    std::function<void(Mode)> change = parts_.changeOutboundMode;
    // Calling an empty std::function throws, so a function that does nothing takes its place.
    if (!change) change = [](Mode) {};
    return std::make_unique<screens::nodes::AppRoutingPageModel>(
        parts_.container, screens::nodes::appRoutingPageActions(*parts_.actions, change));
  }
  // The graph is tested first because the second test goes through it. The model is handed the
  // lifecycle's own chains object, not one made for the page.
  if (page == QLatin1String("proxyChain") && graph && graph->lifecycle().proxyChains()) {
    view = nodesView("ProxyChainPage");
    return std::make_unique<screens::nodes::ProxyChainPageModel>(
        *graph->lifecycle().proxyChains());
  }
  return nullptr;
}

}  // namespace vusk::shell
