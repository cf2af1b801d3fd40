#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "models/enums.h"
#include "net/async_slot.h"
#include "net/controller_error.h"
#include "net/http_exchange.h"

class QWebSocket;

namespace vusk {

// One controller request. Names in `path` segments must already be percent-encoded
// (encodeSegment); query values are encoded here.
struct ControllerRequest {
  QString method = QStringLiteral("GET");
  QString path;
  QList<std::pair<QString, QString>> query;
  QByteArray body;  // sent as JSON when not empty
  // The limit for the rest of the request after connecting (10 s when none).
  std::optional<Millis> receiveTimeout;
  // A limit around the whole request; running out fails with OverallTimeoutError.
  std::optional<Millis> overallTimeout;
};

struct ControllerReply {
  int status = 0;
  QByteArray body;
  RawHttpHead head;
  // The body as a JSON object (empty when it is not one).
  QJsonObject object() const;
};

// Where the client's requests go. Without a pipe name always tcp; with one, undecided until
// the first requests settle it, then fixed for the client's life.
class ControllerTransportSelector {
 public:
  using Decided = std::function<void(ControlRoute route, const std::optional<QString>& reason)>;
  ControllerTransportSelector(QString pipeName, Decided onDecided)
      : pipeName_(std::move(pipeName)), onDecided_(std::move(onDecided)) {}

  ControlRoute route() const { return route_; }
  const QString& pipeName() const { return pipeName_; }
  int pipeSuccessesWhileUndecided() const { return pipeSuccesses_; }
  const std::optional<QString>& lastPipeError() const { return lastPipeError_; }
  const std::optional<QString>& tcpFailureKind() const { return tcpFailureKind_; }

  // The rule's steps, used by the client around one request.
  void decide(ControlRoute route);
  void notePipeSuccessAfterTcpFailure();
  void noteTcpFailure(const QString& kindName) { tcpFailureKind_ = kindName; }
  void notePipeFailure(const QString& text) { lastPipeError_ = text; }

 private:
  QString pipeName_;
  Decided onDecided_;
  ControlRoute route_ = ControlRoute::undecided;
  int pipeSuccesses_ = 0;
  std::optional<QString> lastPipeError_;
  std::optional<QString> tcpFailureKind_;
};

struct ControllerClientOptions {
  QString host = QStringLiteral("127.0.0.1");
  int port = 0;
  QString secret;
  std::optional<QString> pipeName;
  ControllerTransportSelector::Decided onTransportDecided;
  Millis connectTimeout{3000};
  Millis receiveTimeout{10000};
};

// The client of one started core's REST controller: bearer secret, loopback TCP without any
// proxy, and the fallback to the core's pipe when TCP proves unreachable. Every endpoint the
// client uses has a method below; reads made for screens and timers give their neutral answer
// on failure, the node switch and the configuration PATCH pass their error on.
class ControllerClient {
 public:
  ControllerClient(Clock& clock, ControllerClientOptions options);
  ~ControllerClient();
  ControllerClient(const ControllerClient&) = delete;
  ControllerClient& operator=(const ControllerClient&) = delete;

  const QString& host() const { return options_.host; }
  int port() const { return options_.port; }
  const std::optional<QString>& pipeName() const { return options_.pipeName; }
  bool hasSecret() const { return !options_.secret.isEmpty(); }
  ControlRoute route() const;
  const ControllerTransportSelector* selector() const { return selector_.get(); }
  // The kind of the last failed version probe; none after a good one.
  const std::optional<QString>& lastProbeError() const { return lastProbeError_; }
  bool closed() const { return closed_; }

  // Drops requests in flight; every later request fails at once (cancelled).
  void close();

  // Sends one request along the route; a status outside 200-299 fails with badResponse.
  QCoro::Task<ControllerReply> send(ControllerRequest request);

  // The headers every request carries ("Authorization: Bearer <secret>" when there is one).
  RawHeaders defaultHeaders() const;
  // A stream request (ws://127.0.0.1:<port><path>) with the same header.
  QNetworkRequest streamRequest(const QString& pathAndQuery) const;
  // A websocket that never goes through a proxy, not yet opened.
  std::unique_ptr<QWebSocket> newStreamSocket() const;

  // --- endpoints ---
  // GET /version, 1 s (or `limit` when shorter): the version text, or none (lastProbeError set).
  QCoro::Task<std::optional<QString>> fetchCoreVersion(std::optional<Millis> limit = std::nullopt);
  // GET /proxies: "proxies" (empty on error). Reads asked for while one is out share its
  // answer (a large subscription's map is megabytes, read and held once); a read asked for
  // after any other request than a GET went out starts anew, so it sees what that changed.
  QCoro::Task<QJsonObject> fetchProxies();
  // GET /proxies/<name>: one entry, none on error.
  QCoro::Task<std::optional<QJsonObject>> fetchProxy(const QString& name);
  // PUT /proxies/<group> {"name": node}: the reply's status; errors pass on.
  QCoro::Task<int> putProxySelection(const QString& group, const QString& node);
  // GET /proxies/<name>/delay: {"name","url","value"} with value -1 without "delay" or on
  // error, -2 for a 503.
  QCoro::Task<QString> testDelay(const QString& name, const QString& url, int timeoutMs);
  // GET /group/<name>/weights within 3 s: the body, none on error.
  QCoro::Task<std::optional<QByteArray>> fetchGroupWeights(const QString& name);
  // GET /providers/proxies: "providers" (empty on error).
  QCoro::Task<QJsonObject> fetchProxyProviders();
  // GET /providers/proxies/<name>/healthcheck: whether it succeeded.
  QCoro::Task<bool> healthCheckProvider(const QString& name);
  // PATCH /configs: errors pass on (405: the core runs without the configuration routes).
  QCoro::Task<void> patchConfigs(const QJsonObject& patch);
  // PUT /configs?force=true {"payload": text}: success; a time-out sets *timedOut.
  QCoro::Task<bool> reloadConfigs(const QString& payload, bool* timedOut = nullptr);
  // GET /configs: the map, none on error.
  QCoro::Task<std::optional<QJsonObject>> fetchConfigs();
  // POST /configs/geo within 180 s: none on success, else the error's text.
  QCoro::Task<std::optional<QString>> updateGeoData();
  // GET /connections: the body as JSON text ("{\"connections\":[]}" on error).
  QCoro::Task<QString> fetchConnections();
  // GET /connections: {"up","down"} totals (zeros on error).
  QCoro::Task<std::pair<qint64, qint64>> fetchTrafficTotals();
  QCoro::Task<bool> closeAllConnections();
  QCoro::Task<bool> closeConnection(const QString& id);
  QCoro::Task<bool> flushDnsCache();
  QCoro::Task<bool> flushFakeIpCache();
  // GET /rules as JSON text ("{\"rules\":[]}" on error).
  QCoro::Task<QString> fetchRules();
  struct RuleMatch {
    int status = 0;
    QByteArray body;
    std::optional<QString> error;  // the failure's text when there was no reply
  };
  // GET /vusk/rule-match?host=&port= (14 s, 12 s overall).
  QCoro::Task<RuleMatch> ruleMatch(const QString& host, int port);
  // GET /vusk/diag as text within 5 s, none when empty or failed.
  QCoro::Task<std::optional<QString>> fetchDiagnostics();
  // GET /dns/query?name=&type=: the answer as JSON text; on an HTTP error its body, else "".
  QCoro::Task<QString> dnsQuery(const QString& name, const QString& type);

  // A path segment taken from a name, percent-encoded as a URI component.
  static QString encodeSegment(const QString& name);

 private:
  QCoro::Task<RawHttpResponse> viaTcp(const QByteArray& bytes, Millis receive,
                                      std::shared_ptr<CancelSignal> cancel);
  QCoro::Task<RawHttpResponse> viaPipe(const QByteArray& bytes, Millis receive,
                                       std::shared_ptr<CancelSignal> cancel);
  QCoro::Task<RawHttpResponse> routed(QString method, QByteArray tcpBytes, QByteArray pipeBytes,
                                      Millis receive, std::shared_ptr<CancelSignal> cancel);
  QCoro::Task<bool> succeeds(ControllerRequest request);
  QCoro::Task<QJsonObject> readProxies();

  Clock& clock_;
  ControllerClientOptions options_;
  std::unique_ptr<ControllerTransportSelector> selector_;
  std::shared_ptr<CancelSignal> closeSignal_ = std::make_shared<CancelSignal>();
  std::optional<QString> lastProbeError_;
  // The GET /proxies out now, which later reads join until a change goes out.
  std::optional<AsyncSlot<QJsonObject>> proxiesRead_;
  bool closed_ = false;
  // Cleared when the client goes: requests resumed afterwards touch nothing of it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Runs one call on `client`: `fallback` when there is no client or the call fails.
template <typename T>
QCoro::Task<T> callRunningClientOr(ControllerClient* client,
                                   QCoro::Task<T> (ControllerClient::*call)(), T fallback) {
  if (!client) co_return fallback;
  try {
    QCoro::Task<T> calling = (client->*call)();
    const T result = co_await std::move(calling);
    co_return result;
  } catch (...) {
    co_return fallback;
  }
}

// Runs one yes/no call on `client`: false when there is no client or the call fails.
inline QCoro::Task<bool> callRunningClient(ControllerClient* client,
                                           QCoro::Task<bool> (ControllerClient::*call)()) {
  return callRunningClientOr(client, call, false);
}

}  // namespace vusk
