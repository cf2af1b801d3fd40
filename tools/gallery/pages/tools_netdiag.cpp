// The network diagnostics page before a run and with a finished report: one of the domain's
// answers lies in a private range (marked as suspected pollution), the HTTPS probes answer from
// a loopback HTTPS peer (two reachable, one refused).

#include <QSslCertificate>
#include <QTcpServer>
#include <memory>

#include "pages/all.h"
#include "screens/tools/diagnostics/connection_self_check.h"
#include "screens/tools/netdiag/network_diagnostics.h"
#include "testbed/http/http_stand_in.h"

namespace vusk::gallery {

namespace {

using screens::tools::HostResolver;
using screens::tools::NetDiagSources;
using screens::tools::NetworkDiagnosticsPage;

// The test addresses' stand-in: 204 and 200 like the real connectivity checks.
class ProbePeer final : public testbed::HttpStandIn {
 protected:
  Answer handle(const Incoming& in) override {
    if (in.log.path == "/library/test/success.html")
      return {200, "<HTML><BODY>Success</BODY></HTML>", "text/html", {}};
    return {204, {}, "text/plain", {}};
  }
};

// The domain answers one public and one private address; made-up names are unknown.
class ShotResolver final : public HostResolver {
 public:
  QCoro::Task<QList<QHostAddress>> lookup(QString host) override {
    if (host.startsWith(QStringLiteral("vusknx"))) throw std::runtime_error("Host not found");
    co_return QList<QHostAddress>{QHostAddress(QStringLiteral("142.250.72.4")),
                                  QHostAddress(QStringLiteral("10.10.34.35"))};
  }
};

struct ShotParts {
  ProbePeer peer;
  ShotResolver resolver;
};

class ShownNetDiag : private ShotParts, public NetworkDiagnosticsPage {
 public:
  explicit ShownNetDiag(Clock& clock) : NetworkDiagnosticsPage(sourcesFor(clock, peer, resolver)) {}
  ~ShownNetDiag() override { peer.stop(); }

 private:
  static NetDiagSources sourcesFor(Clock& clock, ProbePeer& peer, ShotResolver& resolver) {
    const int port = peer.addHttps("probe", "127.0.0.1", {"localhost"}).port;
    // A port nobody listens on stands for an address the network cuts off.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const int refused = closed.serverPort();
    closed.close();
    NetDiagSources s;
    s.clock = &clock;
    s.resolver = &resolver;
    s.connectedSince = [] { return std::optional<QDateTime>(); };
    const QString base = QStringLiteral("https://localhost:%1").arg(port);
    s.targets.httpsUrls = {base + QStringLiteral("/generate_204"),
                           QStringLiteral("https://localhost:%1/generate_204").arg(refused),
                           base + QStringLiteral("/library/test/success.html")};
    s.targets.extraRoots =
        QSslCertificate::fromData(QByteArray::fromStdString(peer.ca().certPem()));
    s.copyText = [](const QString&) {};
    s.notify = [](const QString&) {};
    return s;
  }
};

}  // namespace

void registerToolsNetDiagPages(GalleryRegistry& registry) {
  GalleryState report{.name = QStringLiteral("report"),
                      .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                        auto* page = static_cast<NetworkDiagnosticsPage*>(c.model);
                        QCoro::Task<void> run = page->runTask();
                        co_await std::move(run);
                      }};
  registry.add({
      .id = QStringLiteral("network-diagnostics"),
      .url = toolPageScene(),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<ShownNetDiag>(c.clock);
      },
      .states = {plainState(QStringLiteral("empty")), report},
      .properties =
          toolPage(Msg{"networkDiagnostics", "Network Diagnostics"}, "NetworkDiagnosticsPage"),
  });
}

}  // namespace vusk::gallery
