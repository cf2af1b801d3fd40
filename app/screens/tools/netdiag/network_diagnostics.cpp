/*
 * Tests one domain and a list of HTTPS addresses and keeps the outcome as rows that the page shows
 * and the report prints. A run goes from the connection state to the DNS lookup, then the direct
 * probes, then, only when connected, the proxied ones. The steps are free coroutines that turn
 * failures into rows, so a failed step does not end the run. They work on passed-in values, while
 * the page alone writes its state and signals the change as results arrive. The page may be
 * destroyed during a wait, so a shared flag is checked before its state is touched again.
 */
#include "screens/tools/netdiag/network_diagnostics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>
#include <utility>

#include "core/core_session.h"
#include "foundation/error_text.h"
#include "foundation/serial_chain.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "screens/tools/diagnostics/connection_self_check.h"
#include "screens/tools/diagnostics/connectivity_probe.h"

namespace vusk::screens::tools {

namespace {

const QString kDash = QStringLiteral("ms — ");

QString timeoutText() { return userMessage("timeout", "timeout"); }

// "<elapsed>ms — <why>" of a failed step.
QString failureDetail(qint64 elapsed, const QString& why) {
  return QString::number(elapsed) + kDash + why;
}

// Only the time limit's own error gets the short translated word; other errors keep their
// exception text.
QString whyFailed(std::exception_ptr error) {
  if (exceptionHolds<TimeLimitError>(error)) return timeoutText();
  return exceptionText(error);
}

// Rows hold an int, so a longer time is capped at 2147483647 instead of wrapping to a negative
// one.
int clampMs(qint64 ms) { return ms > 0x7fffffff ? 0x7fffffff : int(ms); }

// Built on first use and kept until the program exits, so a run that outlives its page can go on
// using the reference.
HostResolver& systemResolver() {
  static SystemHostResolver resolver;
  return resolver;
}

}  // namespace

QVariantMap diagResultMap(const DiagResult& result) {
  return {{QStringLiteral("label"), result.label},
          {QStringLiteral("ok"), result.ok},
          {QStringLiteral("detail"), result.detail},
          {QStringLiteral("ms"), result.ms}};
}

QVariantList diagResultList(const std::vector<DiagResult>& results) {
  QVariantList out;
  for (const DiagResult& r : results) out.append(diagResultMap(r));
  return out;
}

bool isSuspiciousDnsAddress(const QHostAddress& address) {
  switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol: {
      const quint32 v4 = address.toIPv4Address();
      const int a = int(v4 >> 24);
      const int b = int((v4 >> 16) & 0xff);
      return a == 0 || a == 10 || a == 127 || (a == 169 && b == 254) ||
             (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) ||
             (a == 100 && b >= 64 && b <= 127) || (a == 198 && (b == 18 || b == 19)) || a >= 224;
    }
    case QAbstractSocket::IPv6Protocol: {
      const Q_IPV6ADDR v6 = address.toIPv6Address();
      bool allZero = true;
      // Only the unspecified address has all 16 bytes at zero; ::1 ends in a 1 and so passes this
      // and the later tests.
      for (int i = 0; i < 16; ++i) allZero = allZero && v6[i] == 0;
      if (allZero) return true;
      // fe80::/10 fixes only the top two bits of the second byte, hence 0x80 to 0xbf.
      if (v6[0] == 0xfe && v6[1] >= 0x80 && v6[1] <= 0xbf) return true;
      return v6[0] == 0xfc || v6[0] == 0xfd;
    }
    default:
      // Neither 4 nor 16 bytes: not an answer a resolver should give.
      return true;
  }
}

// This range also counts as suspicious in isSuspiciousDnsAddress, so a caller that wants to accept
// fake-ip answers has to ask here first.
bool isOwnFakeIpAddress(const QHostAddress& address) {
  if (address.protocol() != QAbstractSocket::IPv4Protocol) return false;
  const quint32 v4 = address.toIPv4Address();
  return (v4 >> 24) == 198 && (((v4 >> 16) & 0xff) == 18 || ((v4 >> 16) & 0xff) == 19);
}

bool isTeredoAddress(const QHostAddress& address) {
  if (address.protocol() != QAbstractSocket::IPv6Protocol) return false;
  const Q_IPV6ADDR v6 = address.toIPv6Address();
  // The third and fourth bytes must be zero as well: 2001:4860::1 is ordinary address space and
  // does not match.
  return v6[0] == 0x20 && v6[1] == 0x01 && v6[2] == 0x00 && v6[3] == 0x00;
}

QString urlHostLabel(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return url;
  return parsed.host();
}

QString connectedDurationText(qint64 seconds) {
  // A negative span counts as zero and reads "0m0s". Hours are not split off: 3700 seconds read
  // "61m40s".
  if (seconds < 0) seconds = 0;
  return QString::number(seconds / 60) + u'm' + QString::number(seconds % 60) + u's';
}

// The made-up label is a fixed prefix plus the current time in base 36, which uses only digits and
// lower-case letters and so is valid in a host name. It changes from one millisecond to the next,
// so an answer cached for an earlier probe is not met again.
QCoro::Task<std::optional<QString>> resolveWildcardProbe(Clock& clock, HostResolver& resolver,
                                                         QString domain) {
  QHostAddress literal;
  // An IP literal has no subdomains, and a name without a dot is a local one, so neither is
  // probed.
  if (literal.setAddress(domain) || !domain.contains(u'.')) co_return std::nullopt;
  // A name nobody registers: a resolver that answers it answers everything.
  const QString probe =
      QStringLiteral("vusknx") + QString::number(clock.nowMs() * 1000, 36) + u'.' + domain;
  // A made-up name is expected not to resolve, so an error or a timeout is the ordinary outcome
  // here and counts as no wildcard.
  try {
    QCoro::Task<QList<QHostAddress>> lookup = resolver.lookup(probe);
    const QList<QHostAddress> answers = co_await withTimeLimit<QList<QHostAddress>>(
        clock, kNetDiagWildcardLimit, std::move(lookup));
    if (answers.isEmpty()) co_return std::nullopt;
    co_return answers.first().toString();
  } catch (...) {
    co_return std::nullopt;
  }
}

// Looks the name up once, turns each answer into a row, and asks for a made-up subdomain only when
// the answers themselves raise no question. A failed or empty lookup gives a single "DNS" row and
// ends the check.
QCoro::Task<std::vector<DiagResult>> checkDnsResolution(Clock& clock, HostResolver& resolver,
                                                        QString domain, bool connected) {
  std::vector<DiagResult> rows;
  // Measured on the monotonic clock, so a change of the system time during the lookup does not
  // distort the result.
  const Millis start = clock.monotonic();
  QList<QHostAddress> answers;
  try {
    QCoro::Task<QList<QHostAddress>> lookup = resolver.lookup(domain);
    answers =
        co_await withTimeLimit<QList<QHostAddress>>(clock, kNetDiagDnsLimit, std::move(lookup));
  } catch (...) {
    // The elapsed time goes into the detail text, as in "5000ms — timeout", and the row's own time
    // stays 0 so that it is not shown twice.
    const qint64 elapsed = (clock.monotonic() - start).count();
    rows.push_back({QStringLiteral("DNS"), false,
                    failureDetail(elapsed, whyFailed(std::current_exception())), 0});
    co_return rows;
  }
  const qint64 lookupMs = (clock.monotonic() - start).count();
  // A lookup can end without an error and still bring no address; that is a failure too.
  if (answers.isEmpty()) {
    rows.push_back({QStringLiteral("DNS"), false,
                    failureDetail(lookupMs, userMessage("emptyResult", "empty result")), 0});
    co_return rows;
  }

  // One Teredo answer taints the whole list: the resolver is not to be trusted.
  bool teredo = false;
  // A pass of its own, so that a Teredo answer at the end of the list also marks the rows before
  // it.
  for (const QHostAddress& a : answers) teredo = teredo || isTeredoAddress(a);
  bool anySuspicious = false;
  bool anyOwn = false;
  for (const QHostAddress& a : answers) {
    const bool own = connected && isOwnFakeIpAddress(a);
    const bool suspicious = teredo ? true : own ? false : isSuspiciousDnsAddress(a);
    anySuspicious = anySuspicious || suspicious;
    anyOwn = anyOwn || own;
    QString detail = a.toString();
    if (suspicious)
      detail += QStringLiteral(" [") +
                userMessage("suspectedPollution", "suspected pollution: private/reserved range") +
                u']';
    else if (own)
      detail += QStringLiteral(" [") +
                userMessage("ownFakeIpNormal", "this app's fake-ip, normal") + u']';
    // One lookup brought all the answers, so the rows share its time.
    rows.push_back({a.protocol() == QAbstractSocket::IPv4Protocol ? QStringLiteral("A")
                                                                  : QStringLiteral("AAAA"),
                    !suspicious, detail, clampMs(lookupMs)});
  }

  // A suspicious answer has already shown the problem, and a fake-ip resolver hands out addresses
  // for made-up names as well, so in both cases the extra probe would tell nothing new.
  if (!anySuspicious && !anyOwn) {
    QCoro::Task<std::optional<QString>> probe = resolveWildcardProbe(clock, resolver, domain);
    const std::optional<QString> wildcard = co_await std::move(probe);
    if (wildcard) {
      // Added after the address rows, which stay marked as good; the time is that of the first
      // lookup, not of the probe.
      rows.push_back({QStringLiteral("DNS"), false,
                      userMessage("dnsWildcardSuspect",
                                  "A non-existent subdomain also resolved — DNS pollution "
                                  "suspected") +
                          QStringLiteral(" (") + *wildcard + u')',
                      clampMs(lookupMs)});
    }
  }
  co_return rows;
}

// Sends one request and waits for its end or the time limit, whichever comes first. An HTTP status
// decides the row if there is one; otherwise the row carries the reason for the failure.
QCoro::Task<DiagResult> probeHttps(Clock& clock, QString url, std::optional<int> proxyPort,
                                   QList<QSslCertificate> extraRoots) {
  DiagResult out;
  out.label = urlHostLabel(url);
  const Millis start = clock.monotonic();

  // A manager of its own for each probe, so the proxy setting stays with this request and no
  // connection opened by another probe is reused.
  QNetworkAccessManager nam;
  // Direct means no proxy at all, whatever the app-wide rule says.
  nam.setProxy(proxyPort ? QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("localhost"),
                                         static_cast<quint16>(*proxyPort))
                         : QNetworkProxy(QNetworkProxy::NoProxy));
  QNetworkRequest request{QUrl(url)};
  // A redirect is an answer of its own: 301 counts as reachable.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  if (!extraRoots.isEmpty()) {
    // The extra roots are appended to the default ones in a local copy; setting them alone would
    // make the ordinary sites fail verification.
    QList<QSslCertificate> roots = ssl.caCertificates();
    roots += extraRoots;
    ssl.setCaCertificates(roots);
  }
  // A certificate that does not verify breaks the handshake, so the probe ends without an HTTP
  // status and counts as failed.
  ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
  request.setSslConfiguration(ssl);
  // Declared after the manager, so the reply is destroyed before it.
  std::unique_ptr<QNetworkReply> reply(nam.get(request));

  bool timedOut = false;
  // A reply that has already finished will not signal again, and waiting for it would last until
  // the time limit.
  if (!reply->isFinished()) {
    SharedResult<void> done;
    const QMetaObject::Connection link =
        QObject::connect(reply.get(), &QNetworkReply::finished, [done] { done.complete(); });
    const Clock::TimerId timer = clock.schedule(kNetDiagHttpsLimit, [done, &timedOut] {
      timedOut = true;
      done.complete();
    });
    // The timer's callback writes to a local of this coroutine, so it must be cancelled before
    // that local goes. The destructor does this however the block is left, and also drops the
    // signal link before the reply is used below.
    struct Cleanup {
      Clock& clock;
      Clock::TimerId timer;
      QMetaObject::Connection link;
      ~Cleanup() {
        clock.cancel(timer);
        QObject::disconnect(link);
      }
    } cleanup{clock, timer, link};
    co_await done;
  }
  const qint64 elapsed = (clock.monotonic() - start).count();
  if (timedOut) {
    // Aborting emits finished, which no longer reaches the handler because the link was dropped
    // above.
    reply->abort();
    out.detail = failureDetail(elapsed, timeoutText());
    co_return out;
  }
  // Read before any error text, because Qt reports a 404 as an error although the server did
  // answer.
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) {
    const int code = status.toInt();
    // 204 and 301 count as reachable, 404 and 503 do not; the status and the time are kept in both
    // cases.
    out.ok = code >= 200 && code <= 399;
    out.detail = QStringLiteral("HTTP ") + QString::number(code);
    out.ms = clampMs(elapsed);
    co_return out;
  }
  // Without a status no HTTP answer arrived, for example because the name, the connection or the
  // TLS handshake failed. The time is in the detail and the row's own stays 0.
  out.detail = failureDetail(elapsed, reply->errorString());
  co_return out;
}

QString buildNetworkDiagReport(const NetworkDiagnosticsState& state, const QDateTime& localTime) {
  QString out;
  const auto line = [&out](const QString& text) {
    out += text;
    out += u'\n';
  };
  const auto timedRows = [&line](const std::vector<DiagResult>& rows) {
    for (const DiagResult& r : rows)
      line(QStringLiteral("  ") + (r.ok ? QStringLiteral("✓") : QStringLiteral("✗")) + u' ' +
           r.label + QStringLiteral(": ") + r.detail + QStringLiteral(" (") +
           QString::number(r.ms) + QStringLiteral("ms)"));
  };
  line(userMessage("networkDiagReportTitle",
                   "=== {1} Network Diagnostic Report ===", QStringLiteral("Tolvi")));
  line(userMessage("timeLabel", "Time: ") + localTime.toString(Qt::ISODateWithMs));
  line(userMessage("domainLabel", "Domain: ") + state.domain);
  line({});
  // The status has no value until the first run has started, and the placeholder stands in for it.
  line(QStringLiteral("▶ ") + userMessage("vpnStatus", "VPN Status") + QStringLiteral(": ") +
       state.vpnStatus.value_or(userMessage("notRunning", "(not running)")));
  line({});
  line(QStringLiteral("▶ ") + userMessage("dnsResolution", "DNS Resolution") + u':');
  for (const DiagResult& r : state.dns)
    line(QStringLiteral("  ") + (r.ok ? QStringLiteral("✓") : QStringLiteral("✗")) + u' ' +
         r.label + QStringLiteral(": ") + r.detail);
  line({});
  line(QStringLiteral("▶ ") + userMessage("directHttps", "Direct HTTPS") + u':');
  timedRows(state.direct);
  // A run without a connection has no proxied rows, so the whole section is left out instead of
  // showing an empty heading.
  if (!state.proxied.empty()) {
    line({});
    line(QStringLiteral("▶ ") + userMessage("proxiedHttps", "Proxied HTTPS") + u':');
    timedRows(state.proxied);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------

NetDiagSources networkDiagnosticsSources(const VpnSession* session, state::Container* container) {
  NetDiagSources s;
  // A null session reads as not connected. The lambdas keep the plain pointers and ask again at
  // each call, so they see the state at that moment.
  s.connectedSince = [session]() -> std::optional<QDateTime> {
    return session ? session->connectedSince() : std::nullopt;
  };
  s.proxyPort = [container] { return probeLocalMixedPort(container); };
  return s;
}

NetworkDiagnosticsPage::NetworkDiagnosticsPage(NetDiagSources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
  // Reads the member, since the parameter has been moved from by now.
  state_.domain = sources_.targets.defaultDomain;
}

// Tells a run that is still waiting not to touch the page when it resumes.
NetworkDiagnosticsPage::~NetworkDiagnosticsPage() { *alive_ = false; }

void NetworkDiagnosticsPage::setDomain(const QString& text) {
  // Setting the same text again sends no signal, so a text field bound both ways does not keep
  // triggering itself.
  if (text == state_.domain) return;
  state_.domain = text;
  emit domainChanged();
}

QVariantMap NetworkDiagnosticsPage::texts() const {
  return {
      {QStringLiteral("title"), userMessage("networkDiagnostics", "Network Diagnostics")},
      {QStringLiteral("testDomain"), userMessage("testDomain", "Test Domain")},
      {QStringLiteral("domainHint"), sources_.targets.defaultDomain},
      {QStringLiteral("start"), userMessage("startDiagnosis", "Start Diagnosis")},
      {QStringLiteral("diagnosing"), userMessage("diagnosing", "Diagnosing…")},
      {QStringLiteral("copy"), userMessage("copyReport", "Copy Report")},
      {QStringLiteral("vpnStatus"), userMessage("vpnStatus", "VPN Status")},
      {QStringLiteral("dns"), userMessage("dnsResolution", "DNS Resolution")},
      {QStringLiteral("direct"), userMessage("directHttpsNoProxy", "Direct HTTPS (no proxy)")},
      {QStringLiteral("proxied"), userMessage("proxiedHttps", "Proxied HTTPS")},
      {QStringLiteral("help"),
       userMessage("netCheckHelp",
                   "· DNS: looks up the website's address. Obviously wrong addresses (private or "
                   "forged) are marked red, which means the lookup is being interfered with.\n"
                   "· Direct: opens a few common websites without the proxy to check your own "
                   "network.\n"
                   "· Via proxy: only when connected; opens the website through the node.\n"
                   "· Reading the results:\n"
                   "  direct fails, proxy fails = the node or route is not working, try another "
                   "node;\n"
                   "  direct fails, proxy works = normal (the site is blocked locally and the "
                   "proxy gets around it);\n"
                   "  direct works, proxy fails = the proxy route has a problem, try another "
                   "node.")},
  };
}

void NetworkDiagnosticsPage::runNetworkDiagnostics() {
  // Finished runs are let go; a running one stays with the page until it ends.
  std::erase_if(runs_, [](const StartedPtr<bool>& r) { return r->done; });
  // Pressing start during a run is harmless: runTask sees the running flag and returns at once,
  // and the finished entry is dropped at the next start.
  runs_.push_back(startTask(runTask()));
}

// Fills the state section by section, in the order the page shows them. With the default three
// addresses the limits add up to 5 + 4 + 3 × 8 = 33 seconds, and to 57 when the proxied probes run
// too.
QCoro::Task<void> NetworkDiagnosticsPage::runTask() {
  const QString domain = state_.domain.trimmed();
  if (state_.running || domain.isEmpty()) co_return;
  const std::shared_ptr<bool> alive = alive_;
  // Everything the run needs is taken now: the page may go while it waits.
  Clock& clock = sources_.clock ? *sources_.clock : systemClock();
  HostResolver& resolver = sources_.resolver ? *sources_.resolver : systemResolver();
  // A copy held by the coroutine, because the loops below walk its address list across waits.
  const NetDiagTargets targets = sources_.targets;

  // Set before the first wait, so a second call cannot get past the check above. The old results
  // go at the same time, so rows of two runs do not mix.
  state_.running = true;
  state_.vpnStatus.reset();
  state_.dns.clear();
  state_.direct.clear();
  state_.proxied.clear();
  const std::optional<QDateTime> since =
      sources_.connectedSince ? sources_.connectedSince() : std::nullopt;
  const QDateTime now = clock.now();
  // A start time that is not in the past, as after the system clock was set back, counts as not
  // connected. The answer is taken once and steers the whole run: the fake-ip exception, the
  // status text and the proxied section.
  const bool connected = since && *since < now;
  state_.connected = connected;
  state_.vpnStatus = connected ? userMessage("connectedFor", "Connected {1}",
                                             connectedDurationText(since->secsTo(now)))
                               : userMessage("notConnected", "Not connected");
  emit changed();

  QCoro::Task<std::vector<DiagResult>> dns = checkDnsResolution(clock, resolver, domain, connected);
  std::vector<DiagResult> dnsRows = co_await std::move(dns);
  // After a wait the page may be gone, so the local flag is read before any member; the result is
  // then dropped.
  if (!*alive) co_return;
  state_.dns = std::move(dnsRows);
  emit changed();

  // One address after the other, so the probes do not compete for the line and their times stay
  // comparable.
  for (const QString& url : targets.httpsUrls) {
    QCoro::Task<DiagResult> probe = probeHttps(clock, url, std::nullopt, targets.extraRoots);
    DiagResult row = co_await std::move(probe);
    if (!*alive) co_return;
    state_.direct.push_back(std::move(row));
    emit changed();
  }

  if (connected) {
    // Asked for only now, after the direct probes, and then used for all the proxied ones.
    const int port = sources_.proxyPort ? sources_.proxyPort() : probeLocalMixedPort(nullptr);
    for (const QString& url : targets.httpsUrls) {
      QCoro::Task<DiagResult> probe = probeHttps(clock, url, port, targets.extraRoots);
      DiagResult row = co_await std::move(probe);
      if (!*alive) co_return;
      state_.proxied.push_back(std::move(row));
      emit changed();
    }
  }
  // Cleared last, because canCopy stays false while it is set.
  state_.running = false;
  emit changed();
}

QString NetworkDiagnosticsPage::copyReport() {
  Clock& clock = sources_.clock ? *sources_.clock : systemClock();
  // Built from the state as it stands, with the time converted to local time for the report's time
  // line.
  const QString report = buildNetworkDiagReport(state_, clock.now().toLocalTime());
  if (sources_.copyText) {
    sources_.copyText(report);
  } else if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(report);
  }
  const QString copied = userMessage("reportCopied", "Diagnostic report copied to clipboard");
  if (sources_.notify)
    sources_.notify(copied);
  else
    showSuccessToast(copied);
  return report;
}

}  // namespace vusk::screens::tools
