/*
 * Sends HTTP requests over a pipe to a helper, decides whether the side that answers is the helper
 * this build expects, and asks it to start or stop the core and to return its logs. Requests go
 * through send, which attaches the current auth key. queryHelperPresence joins the probe with a
 * service query: a passed probe means running, a failed one with a known service state means
 * presence, anything else none. Transport failures come back as false, an empty string or a
 * status, with details of probes and starts left in lastHandshakeReason_ and lastStartError_.
 */
#include "helper_client/helper_client.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "foundation/logger.h"
#include "platform/service_manager.h"
#include "vusk_core_digest.h"

#ifndef VUSK_EXPECTED_HELPER_DIGEST
// A build that defines the digest beforehand overrides the shipped core's.
#define VUSK_EXPECTED_HELPER_DIGEST VUSK_SHIPPED_CORE_SHA256
#endif

namespace vusk {

QString expectedHelperDigest() {
  static const QString digest = QString::fromLatin1(VUSK_EXPECTED_HELPER_DIGEST);
  return digest;
}

// Looks for signs that something else answered: any Server header, a body on a status other than
// 200, or a 200 with a content type other than text/plain. A 404 with a page is foreign; a bare
// 403 is not, nor is a 200 without a content type. False proves nothing by itself, so the probe
// still compares the digest.
bool isForeignHelperReply(const HttpResponse& reply) {
  if (!reply.header("server").trimmed().isEmpty()) return true;
  if (reply.status != 200) return !reply.body.trimmed().isEmpty();
  const QByteArray type = reply.header("content-type").trimmed().toLower();
  return !type.isEmpty() && !type.startsWith("text/plain");
}

// The value ends up in the log and in the handshake reason, so only 1 to 32 lowercase letters,
// digits or underscores pass. "bad_key" is returned, while "Bad key" gives none, just like a
// missing header.
std::optional<QString> helperRejectReason(const HttpResponse& reply) {
  if (reply.status != 403) return std::nullopt;
  static const QRegularExpression shape(QStringLiteral("^[a-z0-9_]{1,32}$"));
  const QString value = QString::fromLatin1(reply.header(kHelperRejectHeader).trimmed());
  if (!shape.match(value).hasMatch()) return std::nullopt;
  return value;
}

QString describeHelperResponse(const HttpResponse& reply) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  QString body = QString::fromUtf8(reply.body);
  // Collapsing line breaks and runs of spaces keeps the body on one log line, and doing it before
  // the cut makes the 120 characters count real text.
  body.replace(spaces, QStringLiteral(" "));
  body = body.trimmed();
  if (body.size() > 120) body = body.left(120) + QStringLiteral("…");
  // Both values go into a single arg call, so a "%1" inside a header value stays as it is; chained
  // calls would replace it.
  auto item = [&](const char* name) {
    return QStringLiteral(" %1=\"%2\"")
        .arg(QLatin1String(name), QString::fromUtf8(reply.header(name)));
  };
  return QStringLiteral("status=") + QString::number(reply.status) + item("server") + item("via") +
         item("content-type") + item("content-length") + QStringLiteral(" body=\"") + body + u'"';
}

// Reads only the numbers, so "STATE : 4 RUNNING" gives 4 whatever word follows. A line that is
// missing leaves its field at the default.
ScQueryInfo parseScQueryOutput(const QString& output) {
  static const QRegularExpression state(QStringLiteral("STATE\\s*:\\s*(\\d+)"));
  static const QRegularExpression exitCode(QStringLiteral("WIN32_EXIT_CODE\\s*:\\s*(\\d+)"));
  ScQueryInfo info;
  if (auto m = state.match(output); m.hasMatch()) info.state = m.captured(1).toInt();
  if (auto m = exitCode.match(output); m.hasMatch()) info.win32ExitCode = m.captured(1).toInt();
  return info;
}

// Any state number counts, that of a stopped service too: this tells whether the service is known,
// not whether it runs.
bool hasServiceStateLine(const QString& output) {
  static const QRegularExpression state(QStringLiteral("STATE\\s*:\\s*\\d+"));
  return state.match(output).hasMatch();
}

// Blank lines are dropped before counting, so they use up none of `keep`: "a", "", "b", "c" with
// keep 2 gives "b" and "c".
QString lastHelperLogLines(const QString& body, int keep) {
  QStringList lines;
  for (const QString& line : body.split(u'\n'))
    if (!line.trimmed().isEmpty()) lines << line;
  if (lines.size() > keep) lines = lines.mid(lines.size() - keep);
  return lines.join(u'\n');
}

namespace {

class LocalServiceQueries final : public ServiceQueries {
 public:
  // Nothing is awaited inside, so the command runs to its end on the calling thread before the
  // task is returned.
  QCoro::Task<CommandOutput> scQuery(const QString& serviceName) override {
    platform::ServiceManager manager;
    std::string output;
    const int code = platform::runScCommand({"query", serviceName.toStdString()}, output, manager);
    co_return CommandOutput{code, QString::fromStdString(output), {}};
  }
};

}  // namespace

std::unique_ptr<ServiceQueries> localServiceQueries() {
  return std::make_unique<LocalServiceQueries>();
}

// A null `services` selects the local queries. The clock is kept by pointer and must outlive the
// client. The pipe path is read from locations_ because the parameter has been moved from, so
// locations_ must stay declared before pipe_.
HelperClient::HelperClient(HelperLocations locations, Clock& clock, QString expectedDigest,
                           std::shared_ptr<ServiceQueries> services)
    : locations_(std::move(locations)),
      clock_(&clock),
      expectedDigest_(std::move(expectedDigest)),
      services_(services ? std::move(services)
                         : std::shared_ptr<ServiceQueries>(localServiceQueries())),
      pipe_(locations_.pipePath.toStdString(), clock) {}

void HelperClient::endPending() {
  // Set first, because ending the pending exchanges may resume a waiting queryHelperPresence,
  // which then sees the flag and skips the service query.
  closing_ = true;
  pipe_.endPending();
}

HelperClient::~HelperClient() { endPending(); }

QString HelperClient::pathText(const std::filesystem::path& path) {
#ifdef _WIN32
  // Going through the wide string keeps characters that the narrow code page cannot hold.
  return toBackslashes(QString::fromStdWString(path.wstring()));
#else
  return QString::fromStdString(path.string());
#endif
}

// A pending install key wins over the file. The file is read anew on each call, so a replaced key
// takes effect with the next request; an unreadable file gives an empty string.
QString HelperClient::readHelperAuthKey() const {
  if (pendingInstallKey_) return *pendingInstallKey_;
  QFile file(QString::fromStdString(locations_.helperAuthFilePath().string()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // A key file is 64 characters; anything far larger is not ours to send.
  const QString key = QString::fromUtf8(file.read(4096)).trimmed();
  return key;
}

// An empty key does not stop the request: the header then goes out with an empty value. Failures
// of the exchange leave here as exceptions for the callers to handle.
QCoro::Task<HttpResponse> HelperClient::send(QByteArray method, QByteArray route, QByteArray body,
                                             Millis limit, bool json) {
  HttpRequest request;
  request.method = std::move(method);
  request.target = std::move(route);
  request.headers.append(
      std::pair<QByteArray, QByteArray>(kHelperAuthHeader, readHelperAuthKey().toUtf8()));
  if (json)
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
  request.body = std::move(body);
  // Arguments of a coroutine call are built outside the co_await expression: GCC 12 destroys
  // such temporaries twice when they sit inside it.
  PipeRequestOptions options{limit, nullptr};
  auto exchange = pipe_.fetch(std::move(request), std::move(options));
  co_return co_await std::move(exchange);
}

// Runs ping, auth and version in turn and stops at the first failure, leaving a short code in
// lastHandshakeReason_; only full success clears it. Each step has its own 2 s limit, so a slow
// helper can take about 6 s.
QCoro::Task<bool> HelperClient::probeHelper() {
  using namespace std::chrono_literals;
  try {
    auto pingCall = send("GET", "/ping", {}, 2000ms);
    const HttpResponse ping = co_await std::move(pingCall);
    // Must come before the reject check, or a 403 from another server could be taken for the
    // helper's own refusal.
    if (isForeignHelperReply(ping)) {
      lastHandshakeReason_ = QStringLiteral("foreign_reply");
      logInfo(QStringLiteral("[helper] 答话的不是 TUN 组件 ") + describeHelperResponse(ping));
      co_return false;
    }
    if (auto reason = helperRejectReason(ping)) {
      lastHandshakeReason_ = QStringLiteral("peer_") + *reason;
      logInfo(QStringLiteral("[helper] TUN 组件拒绝了本程序的连接: ") + *reason);
      co_return false;
    }
    if (ping.status != 200) {
      lastHandshakeReason_ = QStringLiteral("http_") + QString::number(ping.status);
      // A 403 without a usable reason is recorded as "http_403" but not logged.
      if (ping.status != 403)
        logInfo(QStringLiteral("[helper] ping 得到异常应答 ") + describeHelperResponse(ping));
      co_return false;
    }
    // Byte for byte: an answer with a trailing line break is another build's.
    if (ping.body != expectedDigest_.toUtf8() || expectedDigest_.isEmpty()) {
      // An empty expected digest also ends here; without that test it would equal an empty ping
      // body and pass.
      lastHandshakeReason_ = QStringLiteral("token_mismatch");
      co_return false;
    }
    auto authCall = send("POST", "/auth", {}, 2000ms);
    const HttpResponse auth = co_await std::move(authCall);
    if (auth.status != 200) {
      lastHandshakeReason_ = QStringLiteral("auth_") + QString::number(auth.status);
      co_return false;
    }
    auto versionCall = send("GET", "/version", {}, 2000ms);
    const HttpResponse version = co_await std::move(versionCall);
    // Unlike the digest, the version may carry surrounding whitespace. A status other than 200 is
    // also recorded as version_mismatch.
    if (version.status == 200 && version.body.trimmed() == kHelperProtocolVersion) {
      lastHandshakeReason_.reset();
      co_return true;
    }
    lastHandshakeReason_ = QStringLiteral("version_mismatch");
    co_return false;
  } catch (const ControllerError& e) {
    // Only a failed connection counts as no listener; a timeout becomes "error".
    lastHandshakeReason_ = e.kind() == ControllerError::Kind::connectionError
                               ? QStringLiteral("no_listener")
                               : QStringLiteral("error");
  } catch (...) {
    lastHandshakeReason_ = QStringLiteral("error");
  }
  co_return false;
}

// Succeeds only on status 200 with an empty body; text in a 200 reply is the reason for failure.
QCoro::Task<bool> HelperClient::requestHelperStart(const QStringList& coreArguments, bool confine) {
  using namespace std::chrono_literals;
  // Cleared first so that a success leaves no text from an earlier attempt.
  lastStartError_.clear();
  QJsonObject body{{QStringLiteral("path"), pathText(locations_.coreExecutablePath())},
                   {QStringLiteral("arg"), QString()},
                   {QStringLiteral("args"), QJsonArray::fromStringList(coreArguments)}};
  // The key is left out when confinement is off, not sent as false.
  if (confine) body.insert(QStringLiteral("confine"), true);
  try {
    auto call =
        send("POST", "/start", QJsonDocument(body).toJson(QJsonDocument::Compact), 10000ms, true);
    const HttpResponse reply = co_await std::move(call);
    // Cut after decoding, so the limit cannot split a UTF-8 sequence.
    const QString text = QString::fromUtf8(reply.body).left(300);
    if (reply.status == 200) {
      if (text.isEmpty()) co_return true;
      lastStartError_ = text;
      co_return false;
    }
    // Other 2xx codes fail as well: a 204 with an empty body gives "HTTP 204: ".
    if (reply.status >= 200 && reply.status < 300) {
      lastStartError_ =
          QStringLiteral("HTTP ") + QString::number(reply.status) + QStringLiteral(": ") + text;
      co_return false;
    }
    // Outside 2xx is a failure of the HTTP layer itself.
    lastStartError_ = QStringLiteral("HTTP status ") + QString::number(reply.status);
  } catch (const ControllerError& e) {
    // A timeout does not show that the core was not started, only that no answer came within 10 s.
    lastStartError_ =
        e.kind() == ControllerError::Kind::receiveTimeout ? QStringLiteral("timeout") : e.message();
  } catch (const std::exception& e) {
    lastStartError_ = QString::fromUtf8(e.what());
  }
  co_return false;
}

QCoro::Task<bool> HelperClient::stopHelperCore() {
  using namespace std::chrono_literals;
  try {
    auto call = send("POST", "/stop", {}, 2000ms);
    const HttpResponse reply = co_await std::move(call);
    // Any text in the reply counts as failure, and unlike in requestHelperStart it is not kept.
    co_return reply.status == 200 && reply.body.isEmpty();
  } catch (...) {
  }
  co_return false;
}

// An empty result can mean no log lines, a refused request or a failed exchange.
QCoro::Task<QString> HelperClient::fetchHelperLogs() {
  using namespace std::chrono_literals;
  try {
    auto call = send("GET", "/logs", {}, 2000ms);
    const HttpResponse reply = co_await std::move(call);
    if (reply.status == 200) co_return lastHelperLogLines(QString::fromUtf8(reply.body));
  } catch (...) {
  }
  co_return QString();
}

QCoro::Task<WindowsHelperServiceStatus> HelperClient::queryHelperPresence() {
  if (co_await probeHelper()) co_return WindowsHelperServiceStatus::running;
  // The client may have been closed while the probe was suspended; none then says nothing about
  // the service.
  if (closing_) co_return WindowsHelperServiceStatus::none;
  try {
    const CommandOutput out = co_await services_->scQuery(locations_.serviceName);
    // Decides by the state line, not the exit code. The line break keeps the end of one stream
    // from running into the start of the other.
    if (hasServiceStateLine(out.standardOutput + u'\n' + out.standardError))
      co_return WindowsHelperServiceStatus::presence;
  } catch (...) {
  }
  co_return WindowsHelperServiceStatus::none;
}

// Each call runs a full probe, with a service query after a failed one, and so also updates
// lastHandshakeReason_.
QCoro::Task<bool> HelperClient::isHelperRunning() {
  co_return (co_await queryHelperPresence()) == WindowsHelperServiceStatus::running;
}

}  // namespace vusk
