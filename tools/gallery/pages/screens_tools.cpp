// The tools screens' views: the network error dialog while it checks, with each verdict's
// hint, a certificate failure behind another proxy, with and without its details, and while
// the log export runs; the rule test page before a test, with a target it cannot read, and
// with the running core's answer; the DNS query page before a query (not connected) and with
// the running core's records and its fake-ip range.

#include <memory>

#include "core/app_controller.h"
#include "foundation/gate.h"
#include "gallery_client.h"
#include "foundation/user_messages.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "screens/tools/diagnostics/connectivity_probe.h"
#include "screens/tools/diagnostics/network_error_dialog.h"
#include "core/controller_lifecycle.h"
#include "core/fake_ip_conflict.h"
#include "screens/tools/dns/dns_query_page.h"
#include "screens/tools/rules/rule_test_page.h"
#include "shell/composition/controller_graph.h"
#include "shell/composition/app_composition.h"
#include "shell/composition/diagnostics_binding.h"

namespace vusk::gallery {

namespace {

using screens::tools::DialogConnectivity;
using screens::tools::NetworkErrorDialogInputs;
using screens::tools::NetworkErrorDialogModel;

// An export that runs until the dialog goes.
struct HeldExport final : panel_api::DiagnosticExporter {
  // Shared, so that a suspended export can keep the gate alive by itself.
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  QCoro::Task<bool> exportDiagnosticBundle() override {
    // The copy lives in the coroutine's frame, so the gate outlasts this object if the export is
    // still suspended. Nothing after the wait touches a member, which lets the coroutine resume
    // after the exporter has gone.
    std::shared_ptr<Gate> held = gate;
    co_await Gate::wait(held);
    co_return false;
  }
};

// A base rather than members of the dialog: bases are built in the order listed, so the exporter
// and the check exist before the model's constructor receives them, and they go after the model
// does.
struct DialogParts {
  HeldExport exporter;
  StartedPtr<DialogConnectivity> check = std::make_shared<Started<DialogConnectivity>>();
};

// The dialog with its export and its running check, both ended when it goes.
class ShownErrorDialog : private DialogParts, public NetworkErrorDialogModel {
 public:
  // The inputs pass through withInputs, which is static because it runs before the model base is
  // built. It can use the check only because DialogParts, the earlier base, is already complete.
  ShownErrorDialog(NetworkErrorDialogInputs inputs, bool withCheck)
      : NetworkErrorDialogModel(withInputs(std::move(inputs), withCheck, check),
                                screens::tools::connectivityHintText, exporter) {}
  // Runs while the model base is still whole, so whatever resumes from the gate or the check still
  // finds a live dialog. The dialog is marked closed first, so resumed work meets it in that
  // state. The check is finished here only if answer() has not already done so.
  ~ShownErrorDialog() override {
    markClosed();
    exporter.gate->open();
    if (!check->done) check->finish();
  }
  void answer(NetVerdict verdict) {
    // The value goes in before finish(), because whoever waits on the check may read it as soon as
    // it is done. For offline the detail reads "net=none dns=ok tcp=fail os_proxy=:10809(other)";
    // every other verdict gives "net=wifi" with the same rest.
    check->value =
        DialogConnectivity{verdict, QStringLiteral("net=%1 dns=ok tcp=fail os_proxy=:10809(other)")
                                        .arg(verdict == NetVerdict::offline ? "none" : "wifi")};
    check->finish();
  }

 private:
  static NetworkErrorDialogInputs withInputs(NetworkErrorDialogInputs in, bool withCheck,
                                             const StartedPtr<DialogConnectivity>& check) {
    // Without a check the inputs keep their own default. DialogParts still holds an unfinished
    // check then, which the destructor finishes like any other.
    if (withCheck) in.connectivityCheck = check;
    return in;
  }
};

NetworkErrorDialogInputs signInFailure(bool certificate, bool detail) {
  NetworkErrorDialogInputs in;
  // The texts the account pages pass for these failures, in the shot's language.
  in.message = certificate
                   ? userMessage("errSslHandshake",
                                 "SSL handshake failed, please check system time and network")
                   : userMessage("errConnFailed",
                                 "Can't reach the server, please check your network and retry");
  // Without detail, detailText stays as the inputs default it, which is how the
  // "network-error-no-details" page gets a dialog with no technical text.
  if (detail)
    in.detailText = certificate ? QStringLiteral("TLS handshake failed: certificate verify failed")
                                : QStringLiteral("Connection refused (os error 111)");
  in.isCertificateError = certificate;
  return in;
}

ModelFactory errorDialog(bool certificate, bool detail, bool withCheck) {
  // Captures the three flags by value, since the registry calls the factory long after errorDialog
  // has returned. Each call builds a new dialog with a check and a gate of its own, so no shot
  // sees one already answered.
  return [=](ShotContext&) -> std::unique_ptr<QObject> {
    return std::make_unique<ShownErrorDialog>(signInFailure(certificate, detail), withCheck);
  };
}

// The cast is unchecked: use it only in states of pages whose factory comes from errorDialog.
ShownErrorDialog& dialogOf(ShotContext& c) { return *static_cast<ShownErrorDialog*>(c.model); }

// For pages built with a check. The verdict is given before the details are toggled, so the
// details open on a dialog whose check is already finished. Both captures are read without
// suspending.
GalleryState verdictState(QString name, NetVerdict verdict, bool openDetails = false) {
  return {.name = std::move(name),
          .prepare = [verdict, openDetails](ShotContext& c) -> QCoro::Task<void> {
            dialogOf(c).answer(verdict);
            if (openDetails) dialogOf(c).toggleDetails();
            co_return;
          }};
}

QUrl dialogView() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/NetworkErrorDialog.qml"));
}

// The rule test page over the gallery client's core (none until a state connects it).
ModelFactory ruleTestPage() {
  return [](ShotContext& c) -> std::unique_ptr<QObject> {
    GalleryFixture* fixture = &c.fixture;
    // The client is looked up on each call, not once in the factory, so a page built before its
    // state connects finds the core afterwards. Null comes back at either gap: no client yet, or a
    // client whose core source is empty.
    return std::make_unique<screens::tools::RuleTestPageModel>([fixture]() -> ControllerClient* {
      CompositionClient* client = fixture->ownClient();
      if (!client) return nullptr;
      ControllerSource core = client->composition().controller().coreSource();
      return core ? core() : nullptr;
    });
  };
}

// The DNS query page over the gallery client's running configuration.
ModelFactory dnsQueryPage() {
  return [](ShotContext& c) -> std::unique_ptr<QObject> {
    CompositionClient* client = c.fixture.ownClient();
    screens::tools::DnsToolSources sources;
    // Unlike the rule test page, the client is looked up once, while the page is built. Without
    // one the sources stay empty. With one, the lambdas keep raw pointers into its composition, so
    // the client has to outlive the page.
    if (client) {
      shell::AppComposition* composition = &client->composition();
      FakeIpConflictWarner* warner = &composition->graph().lifecycle().fakeIpConflict();
      // Only the composition is fixed here; the core source is asked again on every call, so a
      // core that starts or changes later is still found.
      sources.core = [composition]() -> ControllerClient* {
        ControllerSource core = composition->controller().coreSource();
        return core ? core() : nullptr;
      };
      sources.fakeIpRange = [warner] { return warner->fakeIpRangeOfRunningDns(); };
      sources.hasDnsBlock = [warner] { return warner->hasRunningDns(); };
      sources.conflicts = [warner] { return warner->localAddressesInFakeIpRange(); };
    }
    return std::make_unique<screens::tools::DnsQueryPage>(std::move(sources));
  };
}

}  // namespace

QUrl toolPageScene() { return QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/ToolPageScene.qml")); }

PropertiesFor toolPage(Msg title, const char* bodyFile) {
  // The URL is built at once, so bodyFile need not outlive the call: "DnsQueryPage" gives
  // "qrc:/Vusk/Screens/Tools/qml/DnsQueryPage.qml". The title's text is taken inside the lambda
  // instead, when a shot asks for its properties, not at registration.
  const QUrl body(
      QStringLiteral("qrc:/Vusk/Screens/Tools/qml/%1.qml").arg(QLatin1String(bodyFile)));
  return [title, body](const ShotContext&) -> QVariantMap {
    return {{QStringLiteral("title"), title.text()}, {QStringLiteral("bodyView"), body}};
  };
}

namespace {

GalleryState ruleTestState(QString name, Needs needs, QString typed) {
  return {.name = std::move(name),
          .needs = needs,
          .prepare = [typed](ShotContext& c) -> QCoro::Task<void> {
            auto* page = static_cast<screens::tools::RuleTestPageModel*>(c.model);
            // Awaited to its end, so the shot shows the outcome of the test and not the page
            // halfway through it.
            QCoro::Task<void> running = page->runTestTask(typed);
            co_await std::move(running);
          }};
}

}  // namespace

void registerScreensToolsPages(GalleryRegistry& registry) {
  GalleryState answered{.name = QStringLiteral("answer"),
                        .needs = Needs::connected,
                        .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                          auto* page = static_cast<screens::tools::DnsQueryPage*>(c.model);
                          // The input is set first, because the query below is given page->input()
                          // and would otherwise run on whatever the page started with. The
                          // conflict check is called before the query is awaited, so both results
                          // are asked for in one shot.
                          page->setInput(QStringLiteral("localhost"));
                          page->checkConflicts();
                          QCoro::Task<void> running =
                              page->queryModel().runDnsQueryAction(page->input());
                          co_await std::move(running);
                        }};
  registry.add({
      .id = QStringLiteral("dns-query"),
      .url = toolPageScene(),
      .factory = dnsQueryPage(),
      .states = {plainState(QStringLiteral("empty")), answered},
      .properties = toolPage(Msg{"dnsQuery", "DNS Query"}, "DnsQueryPage"),
  });
  // Only "result" needs a running core. "example..com" has an empty label between its dots, so it
  // serves as the unreadable target and is shown without a connection.
  registry.add({
      .id = QStringLiteral("rule-test"),
      .url = toolPageScene(),
      .factory = ruleTestPage(),
      .states = {plainState(QStringLiteral("intro")),
                 ruleTestState(QStringLiteral("bad-input"), Needs::nothing,
                               QStringLiteral("example..com")),
                 ruleTestState(QStringLiteral("result"), Needs::connected,
                               QStringLiteral("https://www.example.com/path"))},
      .properties = toolPage(Msg{"ruleMatch", "Rule Test"}, "RuleTestPage"),
  });
  GalleryState exporting{.name = QStringLiteral("exporting"),
                         .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                           // The check is answered first, so the export is shown over a finished
                           // verdict. The export then waits on HeldExport's gate, which stays shut
                           // until the dialog's destructor opens it; awaiting the export here
                           // would therefore never return.
                           dialogOf(c).answer(NetVerdict::serverUnreachable);
                           dialogOf(c).exportLogs();
                           co_return;
                         }};
  // The flags are certificate, detail and check, in that order. "checking" prepares nothing, so
  // its check stays unfinished until the dialog goes; each other state answers it exactly once.
  registry.add({
      .id = QStringLiteral("network-error"),
      .url = dialogView(),
      .factory = errorDialog(false, true, true),
      .states = {plainState(QStringLiteral("checking")),
                 verdictState(QStringLiteral("offline"), NetVerdict::offline),
                 verdictState(QStringLiteral("hijacked"), NetVerdict::hijacked),
                 verdictState(QStringLiteral("details-open"), NetVerdict::otherProxy, true),
                 exporting},
      .placement = Placement::centre,
  });
  registry.add({
      .id = QStringLiteral("network-error-certificate"),
      .url = dialogView(),
      .factory = errorDialog(true, true, true),
      .states = {verdictState(QStringLiteral("other-proxy"), NetVerdict::otherProxy),
                 verdictState(QStringLiteral("other-proxy-details"), NetVerdict::otherProxy, true)},
      .placement = Placement::centre,
  });
  // Built without a check, so it has only the plain state: a verdict state would finish a check
  // this dialog was never given.
  registry.add({
      .id = QStringLiteral("network-error-no-details"),
      .url = dialogView(),
      .factory = errorDialog(false, false, false),
      .states = {plainState()},
      .placement = Placement::centre,
  });
}

}  // namespace vusk::gallery
