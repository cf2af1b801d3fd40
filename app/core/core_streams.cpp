/*
 * Keeps JSON streams open to the core's controller, over a websocket or the core's pipe, and hands
 * each parsed object to a callback. CoreStreams takes the endpoint from the current client in
 * restartStreams(), which has to run before a log or memory stream can open. Log payloads also
 * pass through TunSelfHeal, which re-applies the configuration a few times before it disconnects.
 * Callbacks may arrive late or from inside the object they would destroy, so they check a shared
 * alive flag, and teardown is often posted to the event loop.
 */
#include "core/core_streams.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QWebSocket>

#include "core/controller_client.h"
#include "foundation/logger.h"
#include "net/http_exchange.h"
#include "net/raw_http.h"

namespace vusk {

namespace {
// Runs fn from the event loop, outside the callback that asks for it (not a delay: no clock).
void postToLoop(std::function<void()> fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}
}  // namespace

StreamEndpoint StreamEndpoint::of(const ControllerClient& client) {
  StreamEndpoint e;
  e.host = client.host();
  e.port = client.port();
  // The secret is recovered from the client's own header: "Bearer abc" gives "abc", 7 being the
  // length of the prefix. Under another scheme it stays empty, and the streams then send no
  // Authorization header.
  for (const auto& [k, v] : client.defaultHeaders())
    if (k.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0 &&
        v.startsWith(QLatin1String("Bearer ")))
      e.secret = v.mid(7);
  if (client.route() == ControlRoute::pipe) e.pipeName = client.pipeName();
  return e;
}

ControllerStream::ControllerStream(Clock& clock, StreamEndpoint endpoint, QString pathAndQuery,
                                   OnMessage onMessage, OnClosed onClosed)
    : clock_(clock),
      endpoint_(std::move(endpoint)),
      path_(std::move(pathAndQuery)),
      onMessage_(std::move(onMessage)),
      onClosed_(std::move(onClosed)) {}

ControllerStream::~ControllerStream() {
  *alive_ = false;
  if (retry_) clock_.cancel(*retry_);
  dropConnection();
}

void ControllerStream::listen() {
  if (cancelled_ || closed_ || socket_ || pipe_) return;
  connect();
}

void ControllerStream::cancel() {
  cancelled_ = true;
  if (retry_) clock_.cancel(*retry_);
  retry_.reset();
  dropConnection();
}

// May run inside one of the socket's own signals, so the socket is released and deleted later
// instead of at once. Its signals are disconnected before abort(), which would otherwise report
// the end again. The line buffer is emptied so that half a line of this connection is not joined
// to the first line of the next.
void ControllerStream::dropConnection() {
  if (socket_) {
    QWebSocket* s = socket_.release();
    s->disconnect();
    s->abort();
    s->deleteLater();
  }
  if (pipe_) {
    pipe_->cancel();
    pipe_.reset();
  }
  lineBuffer_.clear();
}

void ControllerStream::connect() {
  retry_.reset();
  ++connects_;
  ended_ = false;
  auto alive = alive_;
  if (!endpoint_.pipeName) {
    socket_ = std::make_unique<QWebSocket>();
    // Without this the socket would follow the application's proxy setting instead of connecting
    // straight to the controller.
    socket_->setProxy(QNetworkProxy::NoProxy);
    QWebSocket* s = socket_.get();
    QObject::connect(s, &QWebSocket::textMessageReceived, s, [this, alive](const QString& text) {
      if (*alive) handleMessage(text.toUtf8());
    });
    QObject::connect(s, &QWebSocket::binaryMessageReceived, s, [this, alive](const QByteArray& b) {
      if (*alive) handleMessage(b);
    });
    // The comparison with socket_ ignores a late signal from a socket that has already been
    // replaced.
    QObject::connect(s, &QWebSocket::disconnected, s, [this, alive, s] {
      if (*alive && socket_.get() == s) connectionEnded(s->errorString());
    });
    // A refused connection may report only the error; the end is handled once either way.
    QObject::connect(s, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), s,
                     [this, alive, s](QAbstractSocket::SocketError) {
                       if (!*alive || socket_.get() != s) return;
                       // The text is read now because the socket may be gone when the posted call
                       // runs; there, s is only compared, not dereferenced. If disconnected was
                       // handled in between, socket_ has changed and the call does nothing.
                       const QString why = s->errorString();
                       postToLoop([this, alive, s, why] {
                         if (*alive && socket_.get() == s && !ended_) connectionEnded(why);
                       });
                     });
    QNetworkRequest request(QUrl(QStringLiteral("ws://") + endpoint_.host + u':' +
                                 QString::number(endpoint_.port) + path_));
    if (!endpoint_.secret.isEmpty())
      request.setRawHeader("Authorization", "Bearer " + endpoint_.secret.toUtf8());
    s->open(request);
    return;
  }
  RawHeaders headers;
  if (!endpoint_.secret.isEmpty())
    headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + endpoint_.secret});
  QByteArray bytes;
  try {
    bytes = writeRawHttpRequest(headers, QStringLiteral("GET"), path_);
  } catch (const std::exception& e) {
    // A request that cannot be written counts as a failed connection and goes through the same
    // retries. It is posted so that connectionEnded() does not run inside connect().
    postToLoop([this, alive, why = QString::fromUtf8(e.what())] {
      if (*alive) connectionEnded(why);
    });
    return;
  }
  RawHttpResponseReader::Callbacks cb;
  auto status = std::make_shared<int>(0);
  cb.onHead = [this, alive, status](const RawHttpHead& head) {
    if (!*alive) return;
    *status = head.status;
    if (head.status != 200) {
      const QString why = QStringLiteral("stream http ") + QString::number(head.status);
      // Leave the reader's callback before the exchange is dropped.
      postToLoop([this, alive, why] {
        if (*alive && !ended_) connectionEnded(why);
      });
    }
  };
  cb.onBody = [this, alive, status](const QByteArray& piece) {
    if (!*alive || *status != 200) return;
    lineBuffer_ += piece;
    qsizetype nl;
    // Pieces need not match lines. With {"up":1}\n{"up" followed by :2}\n, the first piece yields
    // one message and leaves {"up" in the buffer, and the second completes it.
    while ((nl = lineBuffer_.indexOf('\n')) >= 0) {
      QByteArray line = lineBuffer_.left(nl);
      lineBuffer_.remove(0, nl + 1);
      if (line.endsWith('\r')) line.chop(1);
      // The round trip through QString replaces invalid UTF-8 bytes, which the JSON parser would
      // otherwise reject along with the whole line.
      handleMessage(QString::fromUtf8(line).toUtf8());
      // The message callback may have destroyed or cancelled this stream, so the buffer must not
      // be read again before this check.
      if (!*alive || cancelled_) return;
    }
  };
  cb.onEnd = [this, alive] {
    if (!*alive) return;
    // A last line without a newline is still delivered. After a status other than 200 the buffer
    // is empty, since onBody stored nothing.
    if (!lineBuffer_.isEmpty()) handleMessage(QString::fromUtf8(lineBuffer_).toUtf8());
    lineBuffer_.clear();
    postToLoop([this, alive] {
      if (*alive && !ended_) connectionEnded(std::nullopt);
    });
  };
  cb.onError = [this, alive](const QString& why) {
    if (!*alive) return;
    postToLoop([this, alive, why] {
      if (*alive && !ended_) connectionEnded(why);
    });
  };
  pipe_ = std::make_unique<PipeHttpStream>(*endpoint_.pipeName, bytes, std::move(cb));
}

// Blank text, malformed JSON and values that are not objects are skipped without resetting
// attempts_. A connection that opens but delivers nothing usable therefore still moves towards the
// limit.
void ControllerStream::handleMessage(const QByteArray& text) {
  if (text.trimmed().isEmpty()) return;
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return;
  attempts_ = 0;
  if (onMessage_) onMessage_(doc.object());
}

// Handles the end of a connection once, whichever signal or callback reports it first. Even a
// regular end without an error counts as an attempt.
void ControllerStream::connectionEnded(const std::optional<QString>& error) {
  if (ended_) return;
  ended_ = true;
  lastError_ = error;
  dropConnection();
  if (cancelled_ || closed_) return;
  ++attempts_;
  // Ten failures in a row wait 1, 2, 3, 4 and then six times 5 s, 40 s in all; the eleventh closes
  // the stream. onClosed_ is called only here, not after cancel().
  if (attempts_ > kMaxAttempts) {
    closed_ = true;
    if (onClosed_) onClosed_();
    return;
  }
  const Millis wait = std::min(Millis(1000) * attempts_, Millis(5000));
  auto alive = alive_;
  retry_ = clock_.schedule(wait, [this, alive] {
    if (!*alive || cancelled_ || closed_) return;
    connect();
  });
}

// ---------------------------------------------------------------------------------------------

CoreTrafficSample trafficSampleFromJson(const QJsonObject& o) {
  CoreTrafficSample s;
  s.up = o.value(QStringLiteral("up")).toDouble(0);
  s.down = o.value(QStringLiteral("down")).toDouble(0);
  // The totals stay unset when missing or not numeric, so that an absent total differs from a
  // total of 0; the rates fall back to 0.
  if (o.value(QStringLiteral("upTotal")).isDouble())
    s.upTotal = o.value(QStringLiteral("upTotal")).toDouble();
  if (o.value(QStringLiteral("downTotal")).isDouble())
    s.downTotal = o.value(QStringLiteral("downTotal")).toDouble();
  return s;
}

CoreLogEvent coreLogEventFromJson(const QJsonObject& o) {
  CoreLogEvent e;
  const auto t = o.value(QStringLiteral("type"));
  // A missing or null type keeps the default level "info", and a numeric value becomes its text,
  // such as 3 to "3".
  if (!t.isUndefined() && !t.isNull())
    e.level = t.isString() ? t.toString() : t.toVariant().toString();
  const auto p = o.value(QStringLiteral("payload"));
  if (!p.isUndefined() && !p.isNull())
    e.payload = p.isString() ? p.toString() : p.toVariant().toString();
  return e;
}

// Errors at 0, 12 and 24 s each trigger a re-apply; one at 36 s finds count_ at 3, reports and
// disconnects. Payloads naming a taken route or another VPN are only logged, and neither count nor
// start the 10 s pause.
void TunSelfHeal::onLogPayload(const QString& payload) {
  if (!hooks_.active || !hooks_.active()) return;
  if (!payload.contains(QLatin1String("Start TUN listening error")) &&
      !payload.contains(QLatin1String("TUN is off:")))
    return;
  if (payload.contains(QLatin1String("already taken")) ||
      (payload.contains(QLatin1String("TUN is off")) &&
       payload.contains(QLatin1String("another VPN")))) {
    logInfo(QStringLiteral("[tun-selfheal] 路由被别的 VPN 占用,不自愈"));
    return;
  }
  const Millis now = clock_.monotonic();
  // An error ignored here does not move last_, so a steady flood still gets through once every 10
  // s. A gap of more than 60 s starts the count afresh.
  if (last_ && now - *last_ < Millis(10000)) return;
  if (!last_ || now - *last_ > Millis(60000)) count_ = 0;
  last_ = now;
  if (count_ < kMaxReapplies) {
    ++count_;
    logInfo(QStringLiteral(
                "[tun-selfheal] 捕获 \"Start TUN listening error\" → 全量重应用(第 %1/%2 次)")
                .arg(count_)
                .arg(kMaxReapplies));
    if (hooks_.fullReapply) hooks_.fullReapply();
    return;
  }
  logInfo(QStringLiteral("[tun-selfheal] 连续 3 次重应用仍报错 → 停止自愈,静默回退断开态"));
  if (hooks_.report)
    hooks_.report(QStringLiteral("tun_zero_speed"), QStringLiteral("selfheal_exhausted x3"));
  // The next failure gets three re-applies again, but last_ stays, so errors in the following 10 s
  // are still ignored.
  count_ = 0;
  if (hooks_.disconnectQuietly) hooks_.disconnectQuietly();
}

// ---------------------------------------------------------------------------------------------

CoreStreams::CoreStreams(Clock& clock, CoreStreamHooks hooks, TunSelfHeal* selfHeal)
    : clock_(clock), hooks_(std::move(hooks)), selfHeal_(selfHeal) {}

CoreStreams::~CoreStreams() {
  *alive_ = false;
  if (restartTimer_) clock_.cancel(*restartTimer_);
}

// Leaves restartTimer_ alone: a restart that is already scheduled still fires and asks for a
// client again.
void CoreStreams::cancelAll() {
  for (auto* s : {&traffic_, &logs_, &memory_}) {
    if (*s) (*s)->cancel();
    s->reset();
  }
}

// Without a client the present streams are left as they are. Otherwise all are dropped and the
// endpoint is read anew, as the host, port, secret or route may differ. Memory is not reopened
// here; that waits for the next requestMemory().
void CoreStreams::restartStreams() {
  ControllerClient* client = hooks_.client ? hooks_.client() : nullptr;
  if (!client) return;
  ++restarts_;
  cancelAll();
  endpoint_ = StreamEndpoint::of(*client);
  auto alive = alive_;
  traffic_ = std::make_unique<ControllerStream>(
      clock_, *endpoint_, QStringLiteral("/traffic"),
      [this, alive](const QJsonObject& o) {
        if (!*alive) return;
        lastTraffic_ = trafficSampleFromJson(o);
        lastTrafficAt_ = clock_.monotonic();
        if (hooks_.onTraffic) hooks_.onTraffic(*lastTraffic_);
        // No timer watches the memory stream: each traffic message checks whether the last request
        // is more than 10 s old. While no traffic arrives, an unused memory stream stays open.
        if (memory_ && (!memoryAskedAt_ || clock_.monotonic() - *memoryAskedAt_ > kMemoryIdle)) {
          memory_->cancel();
          // Dropped outside the stream's own callback. It stays owned here until then, so a
          // drop that never runs (the loop ended first) does not leak it.
          retired_.push_back(std::move(memory_));
          postToLoop([this, alive] {
            if (*alive) retired_.clear();
          });
          lastMemory_.reset();
        }
      },
      [this, alive] {
        // Only schedules the restart, because restartStreams() destroys this stream, which is
        // still inside its own callback.
        if (*alive) scheduleStreamRestart();
      });
  traffic_->listen();
  startCoreLogStream();
}

// A repeated call replaces the timer, so the 3 s run from the latest one. The client is asked for
// again when the timer fires, since the core may have gone by then.
void CoreStreams::scheduleStreamRestart() {
  if (!hooks_.client || !hooks_.client()) return;
  if (restartTimer_) clock_.cancel(*restartTimer_);
  auto alive = alive_;
  restartTimer_ = clock_.schedule(kRestartDelay, [this, alive] {
    if (!*alive) return;
    restartTimer_.reset();
    if (hooks_.client && hooks_.client()) restartStreams();
  });
}

// Any given level other than "debug" becomes "info"; without one the app setting decides, and a
// missing hook also means "info".
QString CoreStreams::levelFor(std::optional<QString> level) const {
  if (level)
    return *level == QLatin1String("debug") ? QStringLiteral("debug") : QStringLiteral("info");
  return hooks_.appLogLevelIsDebug && hooks_.appLogLevelIsDebug() ? QStringLiteral("debug")
                                                                  : QStringLiteral("info");
}

void CoreStreams::startCoreLogStream(std::optional<QString> level) {
  // An open stream keeps its level, so changing it goes through reopenLogStreamAt(), which clears
  // logs_ first.
  if (logs_ || !endpoint_) return;
  logLevel_ = levelFor(std::move(level));
  auto alive = alive_;
  logs_ = std::make_unique<ControllerStream>(
      clock_, *endpoint_, QStringLiteral("/logs?level=") + logLevel_,
      [this, alive](const QJsonObject& o) {
        if (!*alive) return;
        const CoreLogEvent e = coreLogEventFromJson(o);
        if (selfHeal_) selfHeal_->onLogPayload(e.payload);
        if (hooks_.onLogEvent) hooks_.onLogEvent(e);
        if (forward_ && hooks_.postEvent) {
          QJsonObject data{{QStringLiteral("LogLevel"), e.level},
                           {QStringLiteral("Payload"), e.payload}};
          hooks_.postEvent(QJsonObject{{QStringLiteral("type"), QStringLiteral("log")},
                                       {QStringLiteral("data"), data}});
        }
      });
  logs_->listen();
}

void CoreStreams::onLogLevelSettingChanged() { reopenLogStreamAt(levelFor(std::nullopt)); }

void CoreStreams::switchCoreLogStreamLevel(LogLevel level) {
  reopenLogStreamAt(level == LogLevel::debug ? QStringLiteral("debug") : QStringLiteral("info"));
}

void CoreStreams::reopenLogStreamAt(const QString& level) {
  if (level == logLevel_ || !logs_) return;
  logs_->cancel();
  logs_.reset();
  startCoreLogStream(level);
}

void CoreStreams::requestMemory() {
  // Noted before the early return, so that a request also extends the life of a memory stream that
  // is already open.
  memoryAskedAt_ = clock_.monotonic();
  if (memory_ || !endpoint_) return;
  auto alive = alive_;
  memory_ = std::make_unique<ControllerStream>(clock_, *endpoint_, QStringLiteral("/memory"),
                                               [this, alive](const QJsonObject& o) {
                                                 if (!*alive) return;
                                                 lastMemory_ = o;
                                                 if (hooks_.onMemory) hooks_.onMemory(o);
                                               });
  memory_->listen();
}

// ---------------------------------------------------------------------------------------------

QJsonObject mergeIntoInstanceConfig(const QJsonObject& config, const QJsonObject& patch) {
  QJsonObject out = config;
  for (auto it = patch.begin(); it != patch.end(); ++it) out.insert(it.key(), it.value());
  return out;
}

QJsonObject tunBlockWithEnable(const QJsonValue& stored, const QJsonObject& patch, bool enable) {
  QJsonObject out = stored.isObject() ? stored.toObject() : QJsonObject();
  for (auto it = patch.begin(); it != patch.end(); ++it) out.insert(it.key(), it.value());
  // Set last, so the flag wins over an "enable" in the stored block or the patch.
  out.insert(QStringLiteral("enable"), enable);
  return out;
}

}  // namespace vusk
