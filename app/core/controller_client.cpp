/*
 * Sends requests to the core's REST controller and turns the replies into JSON objects, text,
 * numbers or success flags. The endpoint methods build a request with rq and pass it to send,
 * which writes the bytes for both transports, arms cancellation and limits, and lets routed pick
 * TCP or the pipe. While the route is undecided, routed tries TCP first and reports outcomes to
 * the selector, whose decision then holds for later requests. Coroutines can resume after the
 * client is destroyed, so those that return to its members copy alive_ before waiting and test it
 * afterwards.
 */
#include "core/controller_client.h"

#include <QJsonArray>
#include <QNetworkProxy>
#include <QUrl>
#include <QWebSocket>

namespace vusk {

namespace {

// Encoding names and values keeps a '&' or '=' inside them from splitting a pair: host "a&b" with
// port "80" gives host=a%26b&port=80. The caller adds the '?'.
QString encodeQuery(const QList<std::pair<QString, QString>>& query) {
  QString out;
  for (const auto& [k, v] : query) {
    if (!out.isEmpty()) out += u'&';
    out += QString::fromLatin1(QUrl::toPercentEncoding(k)) + u'=' +
           QString::fromLatin1(QUrl::toPercentEncoding(v));
  }
  return out;
}

QByteArray jsonBytes(const QJsonObject& o) {
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Built outside the coroutines: GCC 12 cannot take text literals in designated initialisers there.
ControllerRequest rq(const char* method, QString path,
                     QList<std::pair<QString, QString>> query = {}, QByteArray body = {},
                     std::optional<Millis> receive = std::nullopt,
                     std::optional<Millis> overall = std::nullopt) {
  ControllerRequest r;
  r.method = QString::fromLatin1(method);
  r.path = std::move(path);
  r.query = std::move(query);
  r.body = std::move(body);
  // None lets send take the client's own receive limit; an overall limit of none starts no timer
  // at all.
  r.receiveTimeout = receive;
  r.overallTimeout = overall;
  return r;
}

// Covers both ways a request can lose its client: sent after close, or resumed after the client
// was destroyed.
ControllerError cancelledError() {
  return ControllerError(ControllerError::Kind::cancelled,
                         QStringLiteral("controller client closed"));
}

}  // namespace

QJsonObject ControllerReply::object() const {
  // Broken JSON and arrays give an empty object too, so callers look up keys without a check and
  // get the defaults.
  const auto doc = QJsonDocument::fromJson(body);
  return doc.isObject() ? doc.object() : QJsonObject();
}

void ControllerTransportSelector::decide(ControlRoute route) {
  // The first decision is final. Several requests can be out while the route is undecided, and one
  // that ends later must not overturn it or call onDecided_ again.
  if (route_ != ControlRoute::undecided) return;
  route_ = route;
  // The route is already set here, so code run from the callback reads the new one. The reason is
  // the kind of the last TCP failure and goes only with the pipe.
  if (onDecided_)
    onDecided_(route, route == ControlRoute::pipe ? tcpFailureKind_ : std::optional<QString>());
}

void ControllerTransportSelector::notePipeSuccessAfterTcpFailure() {
  if (route_ != ControlRoute::undecided) return;
  // Two successes are needed, but not in a row: success, pipe failure, success also counts to 2. A
  // TCP success in between settles the route on TCP instead.
  if (++pipeSuccesses_ >= 2) decide(ControlRoute::pipe);
}

ControllerClient::ControllerClient(Clock& clock, ControllerClientOptions options)
    : clock_(clock), options_(std::move(options)) {
  // Without a selector route() stays tcp, so viaPipe, which dereferences pipeName, is reached only
  // when a non-empty name was given.
  if (options_.pipeName && !options_.pipeName->isEmpty())
    selector_ = std::make_unique<ControllerTransportSelector>(*options_.pipeName,
                                                              options_.onTransportDecided);
}

// The flag must fall before close(): cancelling can resume waiting requests, and they have to find
// it false and keep off the members.
ControllerClient::~ControllerClient() {
  *alive_ = false;
  close();
}

ControlRoute ControllerClient::route() const {
  return selector_ ? selector_->route() : ControlRoute::tcp;
}

// closed_ is set before the signal fires, so a request sent by code that the cancel resumes is
// refused. With the shared read let go, a later fetchProxies starts its own, fails at once and
// returns an empty object.
void ControllerClient::close() {
  closed_ = true;
  proxiesRead_.reset();
  closeSignal_->cancel();
}

RawHeaders ControllerClient::defaultHeaders() const {
  RawHeaders h;
  if (!options_.secret.isEmpty())
    h.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + options_.secret});
  return h;
}

// pathAndQuery is joined on unchanged, so it must begin with a slash and have its names and values
// encoded already.
QNetworkRequest ControllerClient::streamRequest(const QString& pathAndQuery) const {
  QNetworkRequest r(QUrl(QStringLiteral("ws://") + options_.host + u':' +
                         QString::number(options_.port) + pathAndQuery));
  for (const auto& [k, v] : defaultHeaders()) r.setRawHeader(k.toLatin1(), v.toLatin1());
  return r;
}

std::unique_ptr<QWebSocket> ControllerClient::newStreamSocket() const {
  auto ws = std::make_unique<QWebSocket>();
  // A QWebSocket otherwise follows the application's default proxy, which must not stand between
  // the client and the core.
  ws->setProxy(QNetworkProxy::NoProxy);
  return ws;
}

// The slash is encoded as well: a node named "HK/1" becomes HK%2F1 and stays one path segment.
QString ControllerClient::encodeSegment(const QString& name) {
  return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QCoro::Task<RawHttpResponse> ControllerClient::viaTcp(const QByteArray& bytes, Millis receive,
                                                      std::shared_ptr<CancelSignal> cancel) {
  co_return co_await tcpExchange(clock_, options_.host, static_cast<quint16>(options_.port), bytes,
                                 ExchangeLimits{options_.connectTimeout, receive}, cancel);
}

// With the default limits this makes 10 s + 3 s = 13 s for opening the pipe and the whole
// exchange.
QCoro::Task<RawHttpResponse> ControllerClient::viaPipe(const QByteArray& bytes, Millis receive,
                                                       std::shared_ptr<CancelSignal> cancel) {
  // The pipe has no separate connection step: its limit covers opening it too.
  co_return co_await pipeExchange(clock_, *options_.pipeName, bytes,
                                  receive + options_.connectTimeout, cancel);
}

// The byte arrays are taken by value because viaTcp and viaPipe hold references to them across
// their waits. On an undecided route a request can use up both transports' limits, by default 13 s
// on TCP and then 13 s on the pipe, unless its overall limit cancels it first.
QCoro::Task<RawHttpResponse> ControllerClient::routed(QString method, QByteArray tcpBytes,
                                                      QByteArray pipeBytes, Millis receive,
                                                      std::shared_ptr<CancelSignal> cancel) {
  auto alive = alive_;
  const ControlRoute r = route();
  if (r == ControlRoute::tcp) co_return co_await viaTcp(tcpBytes, receive, cancel);
  if (r == ControlRoute::pipe) co_return co_await viaPipe(pipeBytes, receive, cancel);
  std::optional<ControllerError> tcpError;
  try {
    RawHttpResponse reply = co_await viaTcp(tcpBytes, receive, cancel);
    if (!*alive) throw cancelledError();
    // Any HTTP reply settles the route, even an error status: the core was reached, and send
    // judges the status later.
    selector_->decide(ControlRoute::tcp);
    co_return reply;
  } catch (const ControllerError& e) {
    if (!*alive) throw cancelledError();
    // Only these failures let the pipe be tried. A GET whose reply timed out can be asked again,
    // but the core may already have carried out a PUT, PATCH, POST or DELETE, so that time-out is
    // passed on rather than sent twice. A cancelled request is passed on as well.
    const bool unreachable =
        e.kind() == ControllerError::Kind::connectionError ||
        e.kind() == ControllerError::Kind::connectionTimeout ||
        (e.kind() == ControllerError::Kind::receiveTimeout && method == u"GET");
    if (!unreachable) throw;
    // co_await is not allowed inside a catch handler, so the error is kept and the pipe is tried
    // after it.
    tcpError = e;
  }
  // Noted before the pipe is tried, because a second pipe success calls decide, which hands this
  // kind on as the reason.
  selector_->noteTcpFailure(tcpError->kindName());
  try {
    RawHttpResponse reply = co_await viaPipe(pipeBytes, receive, cancel);
    if (!*alive) throw cancelledError();
    selector_->notePipeSuccessAfterTcpFailure();
    co_return reply;
  } catch (const ControllerError& pe) {
    if (!*alive) throw cancelledError();
    selector_->notePipeFailure(pe.kind() == ControllerError::Kind::connectionError ? pe.message()
                                                                                   : pe.kindName());
  }
  // Both ways failed: the caller gets the TCP error, and the pipe's stays readable through
  // lastPipeError.
  throw *tcpError;
}

QCoro::Task<ControllerReply> ControllerClient::send(ControllerRequest request) {
  if (closed_) throw cancelledError();
  auto alive = alive_;
  const QString method = request.method.toUpper();
  // A change may move what a read out now reports: the reads asked for from here on go anew.
  if (method != u"GET") proxiesRead_.reset();
  QString target = request.path.isEmpty() ? QStringLiteral("/") : request.path;
  if (!request.query.isEmpty()) target += u'?' + encodeQuery(request.query);
  RawHeaders headers = defaultHeaders();
  if (!request.body.isEmpty())
    headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
  // Both forms are written up front, since an undecided route may need the second after the first
  // fails. Only the TCP form is given the host and port.
  const QByteArray tcpBytes = writeRawHttpRequest(
      headers, method, target, request.body, options_.host + u':' + QString::number(options_.port));
  const QByteArray pipeBytes = writeRawHttpRequest(headers, method, target, request.body);

  // Each request has its own signal, so its overall limit ends it alone, while close() reaches it
  // through the listener.
  auto cancel = std::make_shared<CancelSignal>();
  const auto closeId = closeSignal_->addCancelListener([cancel] { cancel->cancel(); });
  auto overallFired = std::make_shared<bool>(false);
  std::optional<Clock::TimerId> overallTimer;
  if (request.overallTimeout)
    overallTimer = clock_.schedule(*request.overallTimeout, [cancel, overallFired] {
      *overallFired = true;
      cancel->cancel();
    });
  // closeSignal_ lives as long as the client and would otherwise gather one listener per request,
  // and a timer left running would fire for a finished one. clock_ is reached through the client,
  // so this may run only while alive is true.
  auto cleanup = [&, closeSignal = closeSignal_] {
    closeSignal->removeCancelListener(closeId);
    if (overallTimer) clock_.cancel(*overallTimer);
  };
  RawHttpResponse raw;
  try {
    raw = co_await routed(method, tcpBytes, pipeBytes,
                          request.receiveTimeout.value_or(options_.receiveTimeout), cancel);
  } catch (const ControllerError& e) {
    if (*alive) cleanup();
    // A cancel from close() leaves overallFired false and stays a cancelled error. An error of
    // another kind keeps its kind even if the timer has fired.
    if (*overallFired && e.kind() == ControllerError::Kind::cancelled) throw OverallTimeoutError();
    throw;
  }
  if (!*alive) throw cancelledError();
  cleanup();
  ControllerReply reply{raw.head.status, raw.body, raw.head};
  // The error carries status and body because callers need them: testDelay looks for 503, and
  // ruleMatch and dnsQuery hand the body on.
  if (reply.status < 200 || reply.status > 299)
    throw ControllerError(ControllerError::Kind::badResponse,
                          QStringLiteral("HTTP ") + QString::number(reply.status), reply.status,
                          reply.body);
  co_return reply;
}

QCoro::Task<bool> ControllerClient::succeeds(ControllerRequest request) {
  try {
    co_await send(std::move(request));
    co_return true;
  } catch (...) {
    co_return false;
  }
}

// --- endpoints ---

QCoro::Task<std::optional<QString>> ControllerClient::fetchCoreVersion(
    std::optional<Millis> limit) {
  auto alive = alive_;
  // The reply gets at most 1 s and the whole probe the connect limit on top, both capped by limit.
  // With a 3 s connect limit, no limit gives 1 s and 4 s, a limit of 2 s gives 1 s and 2 s, and
  // 500 ms gives 500 ms for both.
  Millis l{1000};
  if (limit && *limit < l) l = *limit;
  // The probe never outlasts the caller's window.
  Millis overall = l + options_.connectTimeout;
  if (limit && *limit < overall) overall = *limit;
  try {
    const ControllerReply r =
        co_await send(rq("GET", QStringLiteral("/version"), {}, {}, l, overall));
    if (!*alive) co_return std::nullopt;
    // Any 2xx reply clears the error, even one without a version text. That case returns none with
    // no error, which tells it from a failed request.
    lastProbeError_.reset();
    const auto doc = QJsonDocument::fromJson(r.body);
    if (doc.isObject() && doc.object().value(QStringLiteral("version")).isString())
      co_return doc.object().value(QStringLiteral("version")).toString();
    co_return std::nullopt;
  } catch (...) {
    if (*alive) lastProbeError_ = classifyControllerError(std::current_exception());
    co_return std::nullopt;
  }
}

QCoro::Task<QJsonObject> ControllerClient::fetchProxies() {
  if (proxiesRead_) {
    // Copied, because proxiesRead_ may be reset or replaced during the wait; the copy still leads
    // to the answer it joined.
    const AsyncSlot<QJsonObject> shared = *proxiesRead_;
    QJsonObject proxies = co_await shared;
    co_return proxies;
  }
  // The joined reads end with this one however it ends: a read that never answers (its
  // coroutine destroyed) leaves them the failure's empty map.
  struct Share {
    AsyncSlot<QJsonObject> slot;
    ~Share() { slot.set(QJsonObject()); }
  } mine;
  proxiesRead_ = mine.slot;
  auto alive = alive_;
  QJsonObject proxies = co_await readProxies();
  // A newer read may have stored its own slot, which must stay. Example: read A is out, a PUT goes
  // out, read B starts; when A ends, sameAs is false and B can still be joined. Clearing comes
  // before set, so a reader woken by the answer that asks again gets a fresh read.
  if (*alive && proxiesRead_ && proxiesRead_->sameAs(mine.slot)) proxiesRead_.reset();
  mine.slot.set(proxies);
  co_return proxies;
}

// Turns every failure into an empty map, so fetchProxies still reaches the step that answers the
// joined reads.
QCoro::Task<QJsonObject> ControllerClient::readProxies() {
  try {
    const auto r = co_await send(rq("GET", QStringLiteral("/proxies")));
    co_return r.object().value(QStringLiteral("proxies")).toObject();
  } catch (...) {
    co_return QJsonObject();
  }
}

QCoro::Task<std::optional<QJsonObject>> ControllerClient::fetchProxy(const QString& name) {
  try {
    const auto r = co_await send(rq("GET", QStringLiteral("/proxies/") + encodeSegment(name)));
    co_return r.object();
  } catch (...) {
    co_return std::nullopt;
  }
}

// Nothing is caught here, so a failed switch reaches the caller as an exception. Being a PUT, it
// also makes send drop the shared /proxies read.
QCoro::Task<int> ControllerClient::putProxySelection(const QString& group, const QString& node) {
  QJsonObject body;
  body.insert(QStringLiteral("name"), node);
  const auto r = co_await send(
      rq("PUT", QStringLiteral("/proxies/") + encodeSegment(group), {}, jsonBytes(body)));
  co_return r.status;
}

// name and url are references read again after the wait, so the caller must keep both until the
// task ends. The request gets 2 s more than the core's test, for example 7000 ms for 5000. The
// same figure is the overall limit, so connecting and a fallback to the pipe come out of it too.
QCoro::Task<QString> ControllerClient::testDelay(const QString& name, const QString& url,
                                                 int timeoutMs) {
  int value = -1;
  try {
    QList<std::pair<QString, QString>> query;
    query.append({QStringLiteral("url"), url});
    query.append({QStringLiteral("timeout"), QString::number(timeoutMs)});
    const auto r = co_await send(
        rq("GET", QStringLiteral("/proxies/") + encodeSegment(name) + QStringLiteral("/delay"),
           query, {}, Millis(timeoutMs + 2000), Millis(timeoutMs + 2000)));
    const auto d = r.object().value(QStringLiteral("delay"));
    if (d.isDouble()) value = d.toInt();
  } catch (const ControllerError& e) {
    value = e.kind() == ControllerError::Kind::badResponse && e.status() == 503 ? -2 : -1;
  } catch (...) {
    value = -1;
  }
  QJsonObject out;
  out.insert(QStringLiteral("name"), name);
  out.insert(QStringLiteral("url"), url);
  out.insert(QStringLiteral("value"), value);
  co_return QString::fromUtf8(jsonBytes(out));
}

// The overall limit also covers connecting and a fallback to the pipe, which a receive limit alone
// would not.
QCoro::Task<std::optional<QByteArray>> ControllerClient::fetchGroupWeights(const QString& name) {
  try {
    const auto r = co_await send(
        rq("GET", QStringLiteral("/group/") + encodeSegment(name) + QStringLiteral("/weights"), {},
           {}, std::nullopt, Millis(3000)));
    co_return r.body;
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<QJsonObject> ControllerClient::fetchProxyProviders() {
  try {
    const auto r = co_await send(rq("GET", QStringLiteral("/providers/proxies")));
    co_return r.object().value(QStringLiteral("providers")).toObject();
  } catch (...) {
    co_return QJsonObject();
  }
}

QCoro::Task<bool> ControllerClient::healthCheckProvider(const QString& name) {
  co_return co_await succeeds(rq("GET", QStringLiteral("/providers/proxies/") +
                                            encodeSegment(name) + QStringLiteral("/healthcheck")));
}

QCoro::Task<void> ControllerClient::patchConfigs(const QJsonObject& patch) {
  co_await send(rq("PATCH", QStringLiteral("/configs"), {}, jsonBytes(patch)));
}

// timedOut is written after the wait, so it must stay valid until the task ends. When it is set,
// the core may still have taken the configuration. A connection time-out leaves it false.
QCoro::Task<bool> ControllerClient::reloadConfigs(const QString& payload, bool* timedOut) {
  if (timedOut) *timedOut = false;
  try {
    QJsonObject body;
    body.insert(QStringLiteral("payload"), payload);
    QList<std::pair<QString, QString>> query;
    query.append({QStringLiteral("force"), QStringLiteral("true")});
    co_await send(rq("PUT", QStringLiteral("/configs"), query, jsonBytes(body)));
    co_return true;
  } catch (const ControllerError& e) {
    if (timedOut && e.kind() == ControllerError::Kind::receiveTimeout) *timedOut = true;
  } catch (const OverallTimeoutError&) {
    if (timedOut) *timedOut = true;
  } catch (...) {
  }
  co_return false;
}

QCoro::Task<std::optional<QJsonObject>> ControllerClient::fetchConfigs() {
  try {
    const auto r = co_await send(rq("GET", QStringLiteral("/configs")));
    co_return r.object();
  } catch (...) {
    co_return std::nullopt;
  }
}

// Only the receive limit is raised; connecting keeps its usual limit, and no overall timer runs.
QCoro::Task<std::optional<QString>> ControllerClient::updateGeoData() {
  try {
    co_await send(rq("POST", QStringLiteral("/configs/geo"), {}, {}, Millis(180000)));
    co_return std::nullopt;
  } catch (const std::exception& e) {
    co_return QString::fromUtf8(e.what());
  }
}

// The body is passed on unparsed. The fallback text keeps the expected key, so a reader finds an
// empty list.
QCoro::Task<QString> ControllerClient::fetchConnections() {
  try {
    const auto r = co_await send(rq("GET", QStringLiteral("/connections")));
    co_return QString::fromUtf8(r.body);
  } catch (...) {
    co_return QStringLiteral("{\"connections\":[]}");
  }
}

QCoro::Task<std::pair<qint64, qint64>> ControllerClient::fetchTrafficTotals() {
  try {
    const auto o = (co_await send(rq("GET", QStringLiteral("/connections")))).object();
    // JSON numbers are read as doubles, exact for whole numbers up to 2^53. A missing total reads
    // as 0.
    co_return std::pair<qint64, qint64>{
        static_cast<qint64>(o.value(QStringLiteral("uploadTotal")).toDouble()),
        static_cast<qint64>(o.value(QStringLiteral("downloadTotal")).toDouble())};
  } catch (...) {
    co_return std::pair<qint64, qint64>{0, 0};
  }
}

QCoro::Task<bool> ControllerClient::closeAllConnections() {
  co_return co_await succeeds(rq("DELETE", QStringLiteral("/connections")));
}

QCoro::Task<bool> ControllerClient::closeConnection(const QString& id) {
  co_return co_await succeeds(rq("DELETE", QStringLiteral("/connections/") + encodeSegment(id)));
}

QCoro::Task<bool> ControllerClient::flushDnsCache() {
  co_return co_await succeeds(rq("POST", QStringLiteral("/cache/dns/flush")));
}

QCoro::Task<bool> ControllerClient::flushFakeIpCache() {
  co_return co_await succeeds(rq("POST", QStringLiteral("/cache/fakeip/flush")));
}

QCoro::Task<QString> ControllerClient::fetchRules() {
  try {
    const auto r = co_await send(rq("GET", QStringLiteral("/rules")));
    co_return QString::fromUtf8(r.body);
  } catch (...) {
    co_return QStringLiteral("{\"rules\":[]}");
  }
}

QCoro::Task<ControllerClient::RuleMatch> ControllerClient::ruleMatch(const QString& host,
                                                                     int port) {
  RuleMatch out;
  try {
    QList<std::pair<QString, QString>> query;
    query.append({QStringLiteral("host"), host});
    query.append({QStringLiteral("port"), QString::number(port)});
    // The overall limit is the shorter one, so a missing reply ends the call at 12 s, before the
    // receive limit runs out.
    const auto r = co_await send(
        rq("GET", QStringLiteral("/vusk/rule-match"), query, {}, Millis(14000), Millis(12000)));
    out.status = r.status;
    out.body = r.body;
  } catch (const ControllerError& e) {
    // An HTTP error is still an answer: status and body are filled and error stays none. Without a
    // reply, status stays 0.
    if (e.kind() == ControllerError::Kind::badResponse) {
      out.status = e.status();
      out.body = e.body();
    } else {
      out.error = e.message();
    }
  } catch (const std::exception& e) {
    out.error = QString::fromUtf8(e.what());
  }
  co_return out;
}

QCoro::Task<std::optional<QString>> ControllerClient::fetchDiagnostics() {
  try {
    const auto r =
        co_await send(rq("GET", QStringLiteral("/vusk/diag"), {}, {}, std::nullopt, Millis(5000)));
    const QString text = QString::fromUtf8(r.body);
    if (text.isEmpty()) co_return std::nullopt;
    co_return text;
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<QString> ControllerClient::dnsQuery(const QString& name, const QString& type) {
  try {
    QList<std::pair<QString, QString>> query;
    query.append({QStringLiteral("name"), name});
    query.append({QStringLiteral("type"), type});
    const auto r = co_await send(rq("GET", QStringLiteral("/dns/query"), query));
    co_return QString::fromUtf8(r.body);
  } catch (const ControllerError& e) {
    if (e.kind() == ControllerError::Kind::badResponse && !e.body().isEmpty())
      co_return QString::fromUtf8(e.body());
  } catch (...) {
  }
  co_return QString();
}

}  // namespace vusk
