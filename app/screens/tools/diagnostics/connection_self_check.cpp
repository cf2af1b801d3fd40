/*
 * Builds a text report on where a connection breaks by running its phases one after another:
 * network type, timed connects to the baseline and subscription hosts, delay tests of the selected
 * nodes, then the system proxy setting and a request through the core's local port. The phases
 * append to one list owned by runConnectionSelfCheck and passed by reference, so the order of
 * lines is the order of work. A failing phase becomes a report line and the run goes on. The
 * exception is a vanished owner: methods take a LifeWatch before their first wait and throw
 * OwnerGoneError instead of touching members afterwards.
 */
#include "screens/tools/diagnostics/connection_self_check.h"

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/app_controller.h"
#include "core/delay_tests.h"
#include "core/proxy_groups.h"
#include "foundation/correlation.h"
#include "foundation/error_text.h"
#include "foundation/file_log_sink.h"
#include "foundation/redaction.h"
#include "foundation/serial_chain.h"
#include "panel/connectivity_source.h"
#include "state/app_holders.h"
#include "state/group_views.h"

namespace vusk::screens::tools {

namespace {

// A failure of one probe phase, with the type name the report shows for it.
class ProbeError : public std::runtime_error {
 public:
  // The base class keeps the text as UTF-8 for what(); the type label travels beside it so that
  // typeNameOf can print it separately.
  ProbeError(QString type, const QString& text)
      : std::runtime_error(text.toStdString()), type_(std::move(type)) {}
  const QString& type() const { return type_; }

 private:
  QString type_;
};

// Rethrows the stored exception because a handler is the way to learn its real type. The pointer
// must not be null; the callers pass current_exception() from inside a catch block. A
// TimeLimitError gets the same kTimeout label that the timers here give their ProbeError, so both
// kinds of time-out read alike in the report.
QString typeNameOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ProbeError& e) {
    return e.type();
  } catch (const TimeLimitError&) {
    return QString::fromLatin1(errortype::kTimeout);
  } catch (...) {
    return QStringLiteral("Error");
  }
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Reads the injected clock, not the system's, so the caller's clock decides the stamp. The text
// carries no zone offset.
QString localIsoNow(const Clock& clock) {
  return clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The 5000 ms TCP limit gives "timed out after 5000 ms".
QString timeoutText(Millis limit) {
  return QStringLiteral("timed out after %1 ms").arg(limit.count());
}

// Waits until the socket is connected (or, for TLS, encrypted), failed, or `limit` ran out on
// the clock; a time-out aborts the socket so nothing is left waiting.
QCoro::Task<void> awaitSocket(Clock& clock, QAbstractSocket& socket, bool tls,
                              std::optional<Millis> limit) {
  // The signal handlers and the timer each hold a copy of this result; the copies share one state,
  // so whichever of them runs first ends the wait below.
  SharedResult<void> result;
  QList<QMetaObject::Connection> links;
  if (tls) {
    // The cast is valid because callers set `tls` only for a QSslSocket. A plain QTcpSocket passed
    // with `tls` true would be undefined behaviour. For TLS, `connected` is not enough, as it
    // comes before the handshake.
    auto* ssl = static_cast<QSslSocket*>(&socket);
    links << QObject::connect(ssl, &QSslSocket::encrypted, [result] { result.complete(); });
  } else {
    links << QObject::connect(&socket, &QAbstractSocket::connected,
                              [result] { result.complete(); });
  }
  links << QObject::connect(
      &socket, &QAbstractSocket::errorOccurred, [result, &socket](QAbstractSocket::SocketError e) {
        // An encrypted connect opens its own TCP connection first, so a refused or reset
        // connection in the TLS phase is still labelled kSocket. Just these three errors count as
        // a handshake failure.
        const bool handshake = e == QAbstractSocket::SslHandshakeFailedError ||
                               e == QAbstractSocket::SslInternalError ||
                               e == QAbstractSocket::SslInvalidUserDataError;
        const QString type =
            QString::fromLatin1(handshake ? errortype::kTlsHandshake : errortype::kSocket);
        result.fail(std::make_exception_ptr(ProbeError(type, socket.errorString())));
      });
  std::optional<Clock::TimerId> timer;
  if (limit) {
    // The callback holds a reference to the socket, so the timer must be cancelled before the
    // caller destroys it; Cleanup does that.
    timer = clock.schedule(*limit, [result, &socket, l = *limit] {
      result.fail(std::make_exception_ptr(
          ProbeError(QString::fromLatin1(errortype::kTimeout), timeoutText(l))));
      socket.abort();
    });
  }
  // The destructor runs whether the wait succeeds, throws, or the suspended coroutine is dropped.
  // Without it a late timer or signal would reach a socket that no longer exists. The clock is
  // held by reference and must outlive the wait.
  struct Cleanup {
    Clock& clock;
    std::optional<Clock::TimerId> timer;
    QList<QMetaObject::Connection> links;
    ~Cleanup() {
      if (timer) clock.cancel(*timer);
      for (const auto& l : links) QObject::disconnect(l);
    }
  } cleanup{clock, timer, links};
  co_await result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

QCoro::Task<QList<QHostAddress>> SystemHostResolver::lookup(QString host) {
  SharedResult<QList<QHostAddress>> result;
  auto context = std::make_unique<QObject>();
  QHostInfo::lookupHost(host, context.get(), [result](const QHostInfo& info) {
    // A failed lookup becomes a kSocket error. A lookup that succeeds with no address is not a
    // failure: it completes with an empty list, and formatHostTiming then connects by name.
    if (info.error() != QHostInfo::NoError) {
      result.fail(std::make_exception_ptr(
          ProbeError(QString::fromLatin1(errortype::kSocket),
                     QStringLiteral("Failed host lookup: ") + info.errorString())));
      return;
    }
    result.complete(info.addresses());
  });
  // Dropping the context when this waiter is dropped cancels the callback.
  QList<QHostAddress> addresses = co_await result;
  co_return addresses;
}

QCoro::Task<QStringList> PlatformConnectionTypes::currentTypes() {
  // instance() stays null until a backend is loaded. The load's own result is not needed, since
  // the second instance() call shows whether it worked.
  if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
  QNetworkInformation* info = QNetworkInformation::instance();
  if (!info) throw std::runtime_error("no network information backend");
  co_return board::connectivityKinds(info->reachability(), info->transportMedium());
}

QCoro::Task<std::optional<SystemProxySetting>> PlatformSystemProxyReader::read() {
  co_return readSystemProxySetting();
}

// ---------------------------------------------------------------------------------------------

ConnectionSelfCheck::ConnectionSelfCheck(Parts parts) : parts_(std::move(parts)) {}

// Runs DNS, TCP and TLS in turn and appends exactly one line while the owner lives. Success shows
// all three times; a failure shows the type and text of the phase that broke, without the times of
// the phases before it.
QCoro::Task<void> ConnectionSelfCheck::formatHostTiming(QStringList& lines, QString tag,
                                                        QString host, int port) {
  const LifeWatch life = life_.watch();
  // Masking hangs on this exact tag. runConnectionSelfCheck passes the same literal for the
  // subscription's host, so changing one without the other would print that host in full.
  const QString shown = tag == QStringLiteral("订阅") ? maskHost(host) : host;
  const QString head =
      QStringLiteral("[") + tag + QStringLiteral("] ") + shown + u':' + QString::number(port);
  Clock& clock = parts_.clock;
  try {
    // DNS
    qint64 start = clock.nowMs();
    // The resolver has no limit of its own; withTimeLimit supplies the 5 s.
    auto lookup = parts_.resolver.lookup(host);
    const QList<QHostAddress> addresses =
        co_await withTimeLimit<QList<QHostAddress>>(clock, kDnsLimit, std::move(lookup));
    if (!life) throw OwnerGoneError();
    const qint64 dns = clock.nowMs() - start;
    const QString address =
        addresses.isEmpty() ? QStringLiteral("(无记录)") : addresses.first().toString();
    // The sockets go to the address the lookup gave (the name when it gave none), and TLS
    // still verifies the certificate for the name.
    const QString target = addresses.isEmpty() ? host : addresses.first().toString();

    // TCP
    start = clock.nowMs();
    {
      // The inner block destroys this socket before the TLS phase starts, so the two phases never
      // share a connection.
      QTcpSocket tcp;
      tcp.connectToHost(target, static_cast<quint16>(port));
      auto opened = awaitSocket(clock, tcp, false, kTcpLimit);
      co_await std::move(opened);
      if (!life) throw OwnerGoneError();
      tcp.abort();
    }
    const qint64 tcpMs = clock.nowMs() - start;

    // TLS: a new connection and the handshake, verified for the host's name.
    start = clock.nowMs();
    {
      QSslSocket tls;
      QSslConfiguration config = QSslConfiguration::defaultConfiguration();
      // The extra roots are added to the default list rather than replacing it, so publicly signed
      // hosts still verify.
      if (!parts_.targets.extraRoots.isEmpty()) {
        QList<QSslCertificate> roots = config.caCertificates();
        roots += parts_.targets.extraRoots;
        config.setCaCertificates(roots);
      }
      config.setPeerVerifyMode(QSslSocket::VerifyPeer);
      tls.setSslConfiguration(config);
      tls.setPeerVerifyName(host);
      // `target` is usually an IP address, and a certificate names the host. Passing the name as
      // the third argument keeps the check on `host` instead of on the address.
      tls.connectToHostEncrypted(target, static_cast<quint16>(port), host);
      auto handshake = awaitSocket(clock, tls, true, kTlsLimit);
      co_await std::move(handshake);
      if (!life) throw OwnerGoneError();
      tls.abort();
    }
    // This time covers a fresh TCP connect as well as the handshake. With TCP=30ms and TLS=80ms,
    // the handshake itself took about 50 ms.
    const qint64 tlsMs = clock.nowMs() - start;
    lines << head + QStringLiteral("  DNS=") + QString::number(dns) + QStringLiteral("ms(") +
                 address + QStringLiteral(")  TCP=") + QString::number(tcpMs) +
                 QStringLiteral("ms  TLS=") + QString::number(tlsMs) + QStringLiteral("ms  ✅");
  } catch (...) {
    // With the owner gone, the exception says nothing about the host, so it is passed on and no
    // line is added.
    if (!life) throw;
    const std::exception_ptr error = std::current_exception();
    // For the baseline hosts `shown` equals `host`, so the replacement changes nothing. An empty
    // host is skipped because QString::replace would insert `shown` between all the characters.
    QString text = exceptionText(error);
    // The error texts of the subscription host must not carry it in the clear either.
    if (!host.isEmpty()) text.replace(host, shown);
    lines << head + QStringLiteral("  ❌ ") + typeNameOf(error) + QStringLiteral(": ") + text;
  }
}

// Follows the chosen entry from group to group until a name is no longer a group, and returns that
// name. Example: the first group points to "Auto", "Auto" is a group that points to "node-1", and
// "node-1" is no group, so it is returned after one step. Returns nullopt when there is no single
// node to test, and throws when the core is not running; nodeSection turns the throw into a line.
QCoro::Task<std::optional<QString>> ConnectionSelfCheck::deriveCoreExit(QStringList& lines) {
  const LifeWatch life = life_.watch();
  ControllerSource source = parts_.controller.coreSource();
  // An empty source and a source that yields nothing are both treated as a core that is not
  // running.
  if (!source || !source()) throw std::runtime_error("the core is not running");
  auto fetch = fetchProxyGroups(source);
  const std::vector<Group> groups =
      co_await withTimeLimit<std::vector<Group>>(parts_.clock, kGroupsLimit, std::move(fetch));
  if (!life) throw OwnerGoneError();
  // The map points into `groups`, which is const and lives as long as this coroutine, so the
  // pointers stay valid. emplace keeps the first group when a name occurs twice.
  std::map<std::string, const Group*> byName;
  for (const Group& g : groups) byName.emplace(g.name, &g);

  const Mode mode = parts_.container.read(holders::configHolder).patchClashConfig.mode;
  const Group* current = nullptr;
  // Global mode starts from "GLOBAL", or from the first group if that one is missing. Every other
  // mode starts from the first visible group that is not "GLOBAL", so the list order decides.
  if (mode == Mode::global) {
    auto it = byName.find("GLOBAL");
    if (it != byName.end())
      current = it->second;
    else if (!groups.empty())
      current = &groups.front();
  } else {
    for (const Group& g : groups) {
      // A group without a `hidden` value counts as visible.
      if (g.hidden.value_or(false) || g.name == "GLOBAL") continue;
      current = &g;
      break;
    }
  }
  if (!current) co_return std::nullopt;

  std::string candidate = groupCurrentNode(*current);
  int steps = 0;
  // `current` trails one step behind `candidate`: it is the group whose choice `candidate` is, and
  // the Smart check below relies on that. The step limit ends loops: with A pointing to B and B to
  // A, the walk stops after 16 steps with a group name still in hand.
  while (!candidate.empty() && byName.contains(candidate) && steps < kMaxGroupSteps) {
    current = byName.at(candidate);
    candidate = groupCurrentNode(*current);
    ++steps;
  }
  if (candidate.empty()) {
    // An empty choice in a Smart group is normal, so it gets an explanation. Other group types
    // return without a line of their own here.
    if (current->type == GroupType::Smart) {
      lines << QStringLiteral("[节点] 当前走「") + QString::fromStdString(current->name) +
                   QStringLiteral("」(Smart,按网站动态分配节点,没有单一出口,不测)");
    }
    co_return std::nullopt;
  }
  // Still a group after the allowed steps: a loop or a chain too long to follow.
  if (byName.contains(candidate)) co_return std::nullopt;
  const QString exit = QString::fromStdString(candidate);
  // A built-in policy has no remote server behind it, so it is reported and not handed on for a
  // delay test.
  if (isBuiltinPolicyName(exit)) {
    lines << QStringLiteral("[节点] 当前出口是 ") + exit +
                 QStringLiteral("(内置直连/拒绝,不是真节点) → 流量没有走代理");
    co_return std::nullopt;
  }
  co_return exit;
}

// Tests the nodes recorded in the current profile or, when none are recorded, the exit that
// deriveCoreExit finds. Nodes are tested one at a time and each gets its own line, so one dead
// node does not stop the rest. With the 8 s limit, three silent nodes can hold the run for up to
// 24 s.
QCoro::Task<void> ConnectionSelfCheck::nodeSection(QStringList& lines) {
  const LifeWatch life = life_.watch();
  try {
    const std::optional<Profile> profile = parts_.container.read(holders::currentProfileProvider);
    // This is a copy, so adding the derived exit below leaves the profile untouched.
    TextMap<std::string> toTest = profile ? profile->selectedMap : TextMap<std::string>{};
    if (toTest.empty()) {
      // The separate handler keeps a failed derivation from ending the section: its line is added
      // and the empty check below still runs.
      try {
        auto derive = deriveCoreExit(lines);
        const std::optional<QString> exit = co_await std::move(derive);
        if (!life) throw OwnerGoneError();
        if (exit) {
          lines << QStringLiteral("[节点] selectedMap 为空(用户没手选过),改测内核当前出口");
          // The key stands where a group name normally goes and is printed as such in the node's
          // line.
          toTest.insert_or_assign("(内核当前出口)", exit->toStdString());
        }
      } catch (...) {
        if (!life) throw;
        lines << QStringLiteral("[节点] selectedMap 为空,且取内核当前出口失败: ") +
                     exceptionText(std::current_exception());
      }
    }
    if (toTest.empty()) {
      lines << QStringLiteral("[节点] 无选中节点记录，且内核未提供当前出口(核可能没起来)");
      co_return;
    }
    const std::string testUrl = parts_.targets.connectivityTestUrl.toStdString();
    for (const auto& [group, node] : toTest) {
      const QString head = QStringLiteral("[节点] ") + QString::fromStdString(group) +
                           QStringLiteral(" → ") + QString::fromStdString(node) +
                           QStringLiteral(": ");
      try {
        // The 5000 ms given to the delay test is shorter than the 8000 ms outer limit, which
        // leaves time for the test to report its own time-out before the wait is cut off.
        auto test =
            fetchNodeDelay(parts_.controller.coreSource(), testUrl, node, kNodeDelayTimeoutMs);
        const Delay delay =
            co_await withTimeLimit<Delay>(parts_.clock, kNodeTestLimit, std::move(test));
        if (!life) throw OwnerGoneError();
        // A missing delay is treated like 0, and just values above 0 count as a success: 120
        // prints "✅ 120ms", 0 prints the time-out text.
        const std::int64_t value = delay.value.value_or(0);
        lines << head + (value > 0
                             ? QStringLiteral("✅ ") + QString::number(value) + QStringLiteral("ms")
                             : QStringLiteral("❌ 超时/无出网"));
      } catch (...) {
        if (!life) throw;
        lines << head + QStringLiteral("❌ ") + exceptionText(std::current_exception());
      }
    }
  } catch (...) {
    // Reached by failures outside the two inner handlers, such as a failing read of the profile.
    if (!life) throw;
    lines << QStringLiteral("[节点] 自检异常: ") + exceptionText(std::current_exception());
  }
}

namespace {

constexpr Millis kProbeStage = ConnectionSelfCheck::kCoreProbeLimit;

// `text` is printed as it stands, while `ok` feeds the conclusions at the end of routingSection.
struct CoreProbe {
  bool ok = false;
  QString text;
};

// GET the test address through the core's HTTP port: 6 s to the answer's head, 6 s more for
// its end; the request is aborted in every outcome.
QCoro::Task<CoreProbe> probeThroughCore(Clock& clock, int port, QUrl url) {
  // The manager is declared before the reply and so is destroyed after it. Being local, its proxy
  // setting affects no other request.
  QNetworkAccessManager nam;
  nam.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("localhost"),
                             static_cast<quint16>(port)));
  QNetworkRequest request(url);
  // Redirects are not followed, so a 302 is a final answer and shows that the request got through.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  std::unique_ptr<QNetworkReply> reply(nam.get(request));
  const QString tail = QStringLiteral("（核心代理端口不通/无出网）");
  CoreProbe out;
  try {
    // The first round ends at the headers or at the finish, the second just at the finish. Each
    // round has its own result and timer, so an answer whose head comes after 5 s still has a full
    // 6 s for the rest. A time-out in the second round is a failure even though a status has
    // already arrived.
    for (int stage = 0; stage < 2; ++stage) {
      SharedResult<void> step;
      QList<QMetaObject::Connection> links;
      links << QObject::connect(reply.get(), &QNetworkReply::finished, [step] { step.complete(); });
      if (stage == 0)
        links << QObject::connect(reply.get(), &QNetworkReply::metaDataChanged,
                                  [step] { step.complete(); });
      const Clock::TimerId timer = clock.schedule(kProbeStage, [step] {
        step.fail(std::make_exception_ptr(
            ProbeError(QString::fromLatin1(errortype::kTimeout), timeoutText(kProbeStage))));
      });
      struct Cleanup {
        Clock& clock;
        Clock::TimerId timer;
        QList<QMetaObject::Connection> links;
        ~Cleanup() {
          clock.cancel(timer);
          for (const auto& l : links) QObject::disconnect(l);
        }
      } cleanup{clock, timer, links};
      // The reply may finish between the two rounds. Waiting without this test would then miss the
      // signal and run into the time-out.
      if (!reply->isFinished()) co_await step;
      if (reply->isFinished()) break;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came back, so the network error decides the label.
    if (!status.isValid()) {
      const bool tlsError = reply->error() == QNetworkReply::SslHandshakeFailedError;
      throw ProbeError(
          QString::fromLatin1(tlsError ? errortype::kTlsHandshake : errortype::kSocket),
          reply->errorString());
    }
    // Any 2xx or 3xx passes: 204 gives ok, while 502 is reported with its number but as abnormal.
    const int code = status.toInt();
    out.ok = code >= 200 && code <= 399;
    out.text = QStringLiteral("HTTP ") + QString::number(code) + QStringLiteral("（经 localhost:") +
               QString::number(port) + QStringLiteral(" 出网") +
               (out.ok ? QStringLiteral("成功") : QStringLiteral("异常")) + QStringLiteral("）");
  } catch (...) {
    out.ok = false;
    // The report gets the error's type and a fixed hint; the error text itself is left out.
    out.text = QStringLiteral("❌ ") + typeNameOf(std::current_exception()) + tail;
  }
  reply->abort();
  co_return out;
}

}  // namespace

// Sets three things side by side: what the app intends, what the operating system has stored, and
// whether a request through the core's port gets out. The warnings at the end come from comparing
// them.
QCoro::Task<void> ConnectionSelfCheck::routingSection(QStringList& lines, bool connected,
                                                      bool tun) {
  const LifeWatch life = life_.watch();
  try {
    const Config config = parts_.container.read(holders::configHolder);
    const bool systemProxySwitch =
        parts_.container.read(holders::networkSettingProvider).systemProxy;
    // The override wins over the configured port, so that the probe uses the port in force.
    const std::optional<std::int64_t> moved = mixedPortOverride();
    const int port = static_cast<int>(moved.value_or(config.patchClashConfig.mixedPort));
    lines << QStringLiteral("[路由] app 意图: 已连接=") + boolText(connected) +
                 QStringLiteral(" 系统代理开关=") + boolText(systemProxySwitch) +
                 QStringLiteral(" TUN=") + boolText(tun) + QStringLiteral(" 代理端口=") +
                 QString::number(port);

    std::optional<SystemProxySetting> os;
    // A failed or slow read leaves `os` empty and the section goes on. The handler takes every
    // exception, so the owner is checked after it and not inside it.
    try {
      auto read = parts_.systemProxy.read();
      os = co_await withTimeLimit<std::optional<SystemProxySetting>>(
          parts_.clock, kSystemProxyLimit, std::move(read));
    } catch (...) {
      os.reset();
    }
    if (!life) throw OwnerGoneError();
    QString osText;
    if (os) {
      osText = QStringLiteral("enabled=") + boolText(os->enabled) + QStringLiteral(" server=") +
               (os->server.isEmpty() ? QStringLiteral("(空)") : os->server);
    } else {
      osText = QStringLiteral("(读不到或此平台不支持)");
    }
    lines << QStringLiteral("[路由] OS 实际系统代理: ") + osText;
    // A setting that could not be read counts as not enabled here.
    const bool osEnabled = os && os->enabled;

    auto probe = probeThroughCore(parts_.clock, port, QUrl(parts_.targets.connectivityTestUrl));
    const CoreProbe through = co_await std::move(probe);
    if (!life) throw OwnerGoneError();
    lines << QStringLiteral("[路由] 经核心端口出网: ") + through.text;

    // TUN is excluded because it carries traffic without the system proxy. Example: connected, TUN
    // off, switch on, HTTP 204 through the core and enabled=false gives the first warning. If the
    // probe fails instead, the second one appears whatever the switch says.
    if (connected && !tun && systemProxySwitch && through.ok && !osEnabled) {
      lines << QStringLiteral(
          "[路由] ⚠️ 实锤: 核心能出网但系统代理未生效 → 浏览器不走代理 "
          "→ "
          "打不开谷歌。常见: "
          "另一代理软件抢占系统代理 / 系统代理漏设某网卡(en0 等)。");
    } else if (connected && !tun && !through.ok) {
      lines << QStringLiteral(
          "[路由] ⚠️ 核心代理端口都不通 → 是节点/核心问题(不是系统导流)，看上面 "
          "[节点] "
          "和 "
          "[CORE] 日志。");
    }
  } catch (...) {
    if (!life) throw;
    lines << QStringLiteral("[路由] 系统路由状态自检异常: ") +
                 exceptionText(std::current_exception());
  }
}

// Called once, after all the sections, so a run whose owner goes away midway leaves nothing in the
// log. Each entry is stamped when it is copied, not when its line was measured.
void ConnectionSelfCheck::copyToLog(const QStringList& lines) {
  FileLogSink& sink = parts_.sink ? *parts_.sink : fileLogSinkInstance();
  const std::optional<QString> cid = currentCorrelationId();
  for (const QString& line : lines) {
    try {
      QString entry = localIsoNow(parts_.clock) + QStringLiteral(" [INFO   ] [SELFTEST] ") + line;
      if (cid) entry += QStringLiteral(" [cid=") + *cid + u']';
      sink.appLogWrite(entry);
    } catch (...) {
      // A line that cannot be logged is left out; the next one is tried.
    }
  }
}

// Drives the sections in report order and returns the joined text. After each wait it checks that
// the owner still lives before using a member.
QCoro::Task<QString> ConnectionSelfCheck::runConnectionSelfCheck() {
  const LifeWatch life = life_.watch();
  QStringList lines;
  lines << QStringLiteral("# 连接自检 @ ") + localIsoNow(parts_.clock);
  lines << QStringLiteral("# 判定\"没速度\"卡在哪: 直连基线 / 订阅可达 / 选中节点出网");

  // Both flags are read once, before the first wait, so all later sections judge the same state
  // even if the user disconnects during the run. TUN counts only while connected.
  const bool connected = parts_.container.read(holders::runTimeProvider).has_value();
  const bool tun = connected && parts_.container.read(holders::realTunEnableProvider);

  try {
    auto types = parts_.connectionTypes.currentTypes();
    const QStringList kinds =
        co_await withTimeLimit<QStringList>(parts_.clock, kNetworkTypeLimit, std::move(types));
    if (!life) throw OwnerGoneError();
    // Several types are joined with a plus sign, for example "wifi+vpn".
    const QString joined = kinds.join(u'+');
    lines << QStringLiteral("[网络] 当前底层网络: ") +
                 (joined.isEmpty() ? QStringLiteral("(未知)") : joined);
  } catch (...) {
    if (!life) throw;
    lines << QStringLiteral("[网络] 取网络类型失败: ") + exceptionText(std::current_exception());
  }

  if (tun) {
    lines << QStringLiteral(
        "# ⚠️ TUN 已开:下面 [直连] 经隧道出网(非物理网络基线)——❌ "
        "更可能是隧道/节点问题,不是本机网络");
  }

  for (const SelfCheckTargets::Host& h : parts_.targets.baseline) {
    // Hosts are timed one by one, so the measurements do not compete with each other and the lines
    // keep the order of the list.
    auto timing = formatHostTiming(lines, QStringLiteral("直连"), h.host, h.port);
    co_await std::move(timing);
    if (!life) throw OwnerGoneError();
  }

  std::optional<QString> subscriptionHost;
  // No profile, an empty address, or one without a usable host leaves the subscription line out of
  // the report; none of these is shown as an error.
  try {
    const std::optional<Profile> profile = parts_.container.read(holders::currentProfileProvider);
    if (profile && !profile->url.empty()) {
      const QUrl url(QString::fromStdString(profile->url), QUrl::StrictMode);
      if (url.isValid() && !url.host().isEmpty()) subscriptionHost = url.host();
    }
  } catch (...) {
    subscriptionHost.reset();
  }
  if (subscriptionHost) {
    // The port comes from the targets, not from the subscription's address.
    auto timing = formatHostTiming(lines, QStringLiteral("订阅"), *subscriptionHost,
                                   parts_.targets.subscriptionPort);
    co_await std::move(timing);
    if (!life) throw OwnerGoneError();
  }

  // Nodes come before routing because a routing warning tells the reader to look at the node lines
  // above it.
  auto nodes = nodeSection(lines);
  co_await std::move(nodes);
  if (!life) throw OwnerGoneError();
  auto routing = routingSection(lines, connected, tun);
  co_await std::move(routing);
  if (!life) throw OwnerGoneError();

  // The closing guide depends on the mode: under TUN the baseline hosts are reached through the
  // tunnel, so a failure there does not point to the local network.
  if (tun) {
    lines << QStringLiteral(
        "# 解读(TUN 模式): [直连]经隧道,不代表本机网络 —— 直连❌通常=隧道/节点没通; "
        "若要判本机物理网络,请临时关 TUN 或用系统代理模式再自检; "
        "节点✅但系统代理未生效=OS 没导流(\"连上打不开谷歌\"); 都✅仍慢=DNS/规则(看 [CORE])");
  } else {
    lines << QStringLiteral(
        "# 解读: 直连全❌=本机网络/DNS; 直连✅节点全❌=节点死/订阅过期; "
        "节点✅但[路由]核心出网✅而系统代理未生效=OS 没导流(经典\"连上打不开谷歌\"); "
        "都✅仍慢=DNS 分流/规则(看 [CORE] 日志)");
  }
  copyToLog(lines);
  co_return lines.join(u'\n');
}

}  // namespace vusk::screens::tools
