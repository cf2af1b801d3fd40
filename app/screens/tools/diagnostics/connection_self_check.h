#pragma once

// The connection self-check: one run that tells support where the traffic of a user who is
// connected but gets no speed stops. It times a direct baseline to two public HTTPS hosts and
// the current subscription's host, tests the exit of the selected nodes through the running
// core, and checks whether the operating system really sends traffic into the core. Every
// report line is also copied into the log file with the tag "[SELFTEST]".

#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "helper_client/system_proxy_applier.h"

namespace vusk {
class AppController;
class FileLogSink;
namespace state {
class Container;
}
}  // namespace vusk

namespace vusk::screens::tools {

// The system's name lookup. The answer is every address of the name, any family, in the
// resolver's order (possibly none); a failure throws.
class HostResolver {
 public:
  virtual ~HostResolver() = default;
  virtual QCoro::Task<QList<QHostAddress>> lookup(QString host) = 0;
};

// The platform's current connection types ("wifi", "ethernet", "mobile", "vpn", "bluetooth",
// "satellite", "other", "none"); a failure throws.
class ConnectionTypesSource {
 public:
  virtual ~ConnectionTypesSource() = default;
  virtual QCoro::Task<QStringList> currentTypes() = 0;
};

// The operating system's proxy setting; none when it cannot be read here.
class SystemProxyReader {
 public:
  virtual ~SystemProxyReader() = default;
  virtual QCoro::Task<std::optional<SystemProxySetting>> read() = 0;
};

// Production seams: the system resolver, the platform's network information and the
// platform's proxy store.
class SystemHostResolver final : public HostResolver {
 public:
  QCoro::Task<QList<QHostAddress>> lookup(QString host) override;
};
class PlatformConnectionTypes final : public ConnectionTypesSource {
 public:
  QCoro::Task<QStringList> currentTypes() override;
};
class PlatformSystemProxyReader final : public SystemProxyReader {
 public:
  QCoro::Task<std::optional<SystemProxySetting>> read() override;
};

// Where the check measures. The defaults are public hosts; tests point every one at loopback.
struct SelfCheckTargets {
  struct Host {
    QString host;
    int port = 443;
  };
  // The direct baseline: a content-delivery network's connectivity-check host, then a search
  // company's static-content host.
  std::vector<Host> baseline = {{QStringLiteral("cp.cloudflare.com"), 443},
                                {QStringLiteral("www.gstatic.com"), 443}};
  // Plain HTTP, "/generate_204" on the first baseline host: the node delay tests and the probe
  // through the core's port use it.
  QString connectivityTestUrl = QStringLiteral("http://cp.cloudflare.com/generate_204");
  // The port the subscription's host is timed on.
  int subscriptionPort = 443;
  // Roots trusted beside the platform's own for the TLS phase (a test authority).
  QList<QSslCertificate> extraRoots;
};

class ConnectionSelfCheck {
 public:
  struct Parts {
    Clock& clock;
    state::Container& container;
    AppController& controller;
    HostResolver& resolver;
    ConnectionTypesSource& connectionTypes;
    SystemProxyReader& systemProxy;
    // Null: the process-wide sink.
    FileLogSink* sink = nullptr;
    SelfCheckTargets targets = {};
  };

  static constexpr Millis kNetworkTypeLimit{3000};
  static constexpr Millis kDnsLimit{5000};
  static constexpr Millis kTcpLimit{5000};
  // The handshake gets a limit too: a peer that takes the connection and never answers would
  // otherwise hold the check, and its log copy, for ever.
  static constexpr Millis kTlsLimit{10000};
  static constexpr Millis kGroupsLimit{5000};
  static constexpr Millis kNodeTestLimit{8000};
  static constexpr int kNodeDelayTimeoutMs = 5000;
  static constexpr Millis kSystemProxyLimit{5000};
  static constexpr Millis kCoreProbeLimit{6000};
  static constexpr int kMaxGroupSteps = 16;

  explicit ConnectionSelfCheck(Parts parts);

  // The report, its lines joined with "\n"; each section turns its own failures into lines,
  // so the whole never fails.
  QCoro::Task<QString> runConnectionSelfCheck();

  // Times DNS (5 s), TCP (5 s) and TLS (10 s) of one host and appends its line; never fails.
  QCoro::Task<void> formatHostTiming(QStringList& lines, QString tag, QString host, int port);

 private:
  QCoro::Task<void> nodeSection(QStringList& lines);
  QCoro::Task<void> routingSection(QStringList& lines, bool connected, bool tun);
  QCoro::Task<std::optional<QString>> deriveCoreExit(QStringList& lines);
  void copyToLog(const QStringList& lines);

  Parts parts_;
  Lifetime life_;
};

}  // namespace vusk::screens::tools
