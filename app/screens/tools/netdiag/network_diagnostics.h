#pragma once

// The network diagnostics page: one domain tested step by step for a support report. Is the
// client connected; what does the system resolver answer (answers that point to tampering are
// marked); does a made-up subdomain resolve too (a resolver that answers everything); do three
// well-known HTTPS addresses answer without the proxy and, when connected, through it. Results
// appear section by section while the run goes on; the report is a fixed developer text.

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/started_task.h"

namespace vusk {
class VpnSession;
namespace state {
class Container;
}
}  // namespace vusk

namespace vusk::screens::tools {

class HostResolver;

// One result row: label, ok, detail, milliseconds (0: no time shown). The result card draws
// the same record.
struct DiagResult {
  QString label;
  bool ok = false;
  QString detail;
  int ms = 0;
  bool operator==(const DiagResult&) const = default;
};
using DiagnosticResult = DiagResult;

// {"label", "ok", "detail", "ms"}: what the result card reads of each row.
QVariantMap diagResultMap(const DiagResult& result);
QVariantList diagResultList(const std::vector<DiagResult>& results);

// An answer that points to tampering: private, loopback, link-local, shared, benchmark and
// multicast/reserved IPv4 ranges; the unspecified, link-local and unique-local IPv6 ranges;
// anything that is not a 4- or 16-byte address. The IPv6 loopback is not suspicious.
bool isSuspiciousDnsAddress(const QHostAddress& address);
// The client's own fake-ip answer: IPv4 198.18.0.0/15.
bool isOwnFakeIpAddress(const QHostAddress& address);
// An IPv6 answer in 2001:0::/32.
bool isTeredoAddress(const QHostAddress& address);

// The host of an address, or the address itself when it does not parse or has no host.
QString urlHostLabel(const QString& url);
// "12m5s": whole minutes and the remaining seconds, no leading zeros.
QString connectedDurationText(qint64 seconds);

// Where the page measures. Tests point the HTTPS addresses at loopback and add their CA.
struct NetDiagTargets {
  QString defaultDomain = QStringLiteral("www.google.com");
  // Probed in this order: a search company's static-content host, a content-delivery
  // network's connectivity check, a computer maker's connectivity-test page.
  QStringList httpsUrls = {QStringLiteral("https://www.gstatic.com/generate_204"),
                           QStringLiteral("https://cp.cloudflare.com/generate_204"),
                           QStringLiteral("https://www.apple.com/library/test/success.html")};
  // Roots trusted beside the platform's own.
  QList<QSslCertificate> extraRoots;
};

inline constexpr Millis kNetDiagDnsLimit{5000};
inline constexpr Millis kNetDiagWildcardLimit{4000};
inline constexpr Millis kNetDiagHttpsLimit{8000};

// The DNS rows of `domain` (5 s for the lookup); a failure is a row too, so it never fails.
QCoro::Task<std::vector<DiagResult>> checkDnsResolution(Clock& clock, HostResolver& resolver,
                                                        QString domain, bool connected);
// The first address a made-up subdomain of `domain` resolves to (4 s), or none; none at once
// for an IP literal or a name without a dot.
QCoro::Task<std::optional<QString>> resolveWildcardProbe(Clock& clock, HostResolver& resolver,
                                                         QString domain);
// GET `url` (certificates verified, redirects not followed) directly, or through the HTTP proxy
// localhost:`proxyPort`; 8 s for the whole answer. Never fails.
QCoro::Task<DiagResult> probeHttps(Clock& clock, QString url, std::optional<int> proxyPort,
                                   QList<QSslCertificate> extraRoots = {});

// What a run has found so far.
struct NetworkDiagnosticsState {
  QString domain;
  bool running = false;
  std::optional<QString> vpnStatus;
  bool connected = false;
  std::vector<DiagResult> dns;
  std::vector<DiagResult> direct;
  std::vector<DiagResult> proxied;
};

// The report text: every line ended by a line break; `localTime` is written in extended
// ISO-8601 form.
QString buildNetworkDiagReport(const NetworkDiagnosticsState& state, const QDateTime& localTime);

// What the page reads of the rest of the client; every part has a production default.
struct NetDiagSources {
  Clock* clock = nullptr;            // none: the system clock
  HostResolver* resolver = nullptr;  // none: the system resolver
  // When the running session connected; none while disconnected.
  std::function<std::optional<QDateTime>()> connectedSince;
  // The client's local mixed port (the port taken in this run, else the configured one).
  std::function<int()> proxyPort;
  NetDiagTargets targets;
  // Puts a text on the clipboard (none: the system clipboard).
  std::function<void(const QString&)> copyText;
  // Tells the user the report was copied (none: a success toast).
  std::function<void(const QString&)> notify;
};

// The page's sources in the running client: the session's connected-since time and the local
// mixed port as the connectivity probe reads it; the rest keeps its defaults. Both must
// outlive the page.
NetDiagSources networkDiagnosticsSources(const VpnSession* session, state::Container* container);

class NetworkDiagnosticsPage : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString domain READ domain WRITE setDomain NOTIFY domainChanged)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(bool hasVpnStatus READ hasVpnStatus NOTIFY changed)
  Q_PROPERTY(QString vpnStatusText READ vpnStatusText NOTIFY changed)
  Q_PROPERTY(bool vpnConnected READ vpnConnected NOTIFY changed)
  Q_PROPERTY(bool canCopy READ canCopy NOTIFY changed)
  // Lists of {"label", "ok", "detail", "ms"}.
  Q_PROPERTY(QVariantList dnsRows READ dnsRows NOTIFY changed)
  Q_PROPERTY(QVariantList directRows READ directRows NOTIFY changed)
  Q_PROPERTY(QVariantList proxiedRows READ proxiedRows NOTIFY changed)
  // testDomain, domainHint, start, diagnosing, copy, vpnStatus, dns, direct, proxied, help.
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  explicit NetworkDiagnosticsPage(NetDiagSources sources = {}, QObject* parent = nullptr);
  ~NetworkDiagnosticsPage() override;

  QString domain() const { return state_.domain; }
  void setDomain(const QString& text);
  bool running() const { return state_.running; }
  bool hasVpnStatus() const { return state_.vpnStatus.has_value(); }
  QString vpnStatusText() const { return state_.vpnStatus.value_or(QString()); }
  bool vpnConnected() const { return state_.connected; }
  bool canCopy() const { return !state_.running && state_.vpnStatus.has_value(); }
  QVariantList dnsRows() const { return diagResultList(state_.dns); }
  QVariantList directRows() const { return diagResultList(state_.direct); }
  QVariantList proxiedRows() const { return diagResultList(state_.proxied); }
  QVariantMap texts() const;
  const NetworkDiagnosticsState& state() const { return state_; }

  // The start button: nothing while a run goes on or when the trimmed domain is empty.
  Q_INVOKABLE void runNetworkDiagnostics();
  // The same run, for callers that wait for its end.
  QCoro::Task<void> runTask();
  // The copy button: builds the report, copies it and says so. Answers the report.
  Q_INVOKABLE QString copyReport();

 signals:
  void changed();
  void domainChanged();

 private:
  NetDiagSources sources_;
  NetworkDiagnosticsState state_;
  std::vector<StartedPtr<bool>> runs_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::tools
