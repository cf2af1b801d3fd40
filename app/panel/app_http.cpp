/*
 * Chooses the proxy for ordinary Qt clients, resolves host names under a time limit, and fetches
 * images over two routes. The proxy rule is a pure function of a URL and a snapshot of inputs, and
 * the factory installed for the application takes a fresh snapshot on each query. An image fetch
 * normally starts on the ordinary client and falls back to a SOCKS5 client; a backoff mark on the
 * host reverses that order. Fetches share one cached SOCKS5 client, and the backoff table is
 * written only after a life watch shows that the fetcher still exists.
 */
#include "panel/app_http.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>

#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "net/download_backoff.h"
#include "net/network_errors.h"
#include "panel/built_in_proxy.h"
#include "panel/panel_errors.h"
#include "panel/panel_transport.h"

namespace vusk::board {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("app_http"));
  return l;
}

const QString kWebPageInsteadOfImage = QStringLiteral("要的是图片,回来的是网页");

// Asks the source again on every query, so a core that starts, stops or changes port takes effect
// without installing a new factory.
class RuleProxyFactory : public QNetworkProxyFactory {
 public:
  explicit RuleProxyFactory(AppProxyRuleSource source) : source_(std::move(source)) {}
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    AppProxyRuleInputs inputs;
    // An exception from the source must not travel up through Qt. Default inputs have coreRunning
    // false, so the rule then answers DIRECT.
    try {
      inputs = source_();
    } catch (...) {
      inputs = {};
    }
    return {proxyOfRule(appHttpProxyRule(query.url(), inputs))};
  }

 private:
  AppProxyRuleSource source_;
};

// Failures that another route may cure: the connection broke, or a web page was delivered in place
// of the picture. Kind other, such as a cancelled reply, goes straight to the caller.
bool isFallbackFailure(const ImageFetchError& e) {
  return e.kind() == ImageFetchError::Kind::connection ||
         e.kind() == ImageFetchError::Kind::webPage;
}

// A missing content type is passed as no value instead of an empty one; a header that is present
// but empty is treated the same way.
void rejectWebPage(const ImageAnswer& answer) {
  const QByteArray type = answer.header("content-type");
  if (isHtmlResponse(answer.status,
                     type.isEmpty() ? std::optional<QByteArray>() : std::optional(type)))
    throw ImageFetchError(ImageFetchError::Kind::webPage,
                          kWebPageInsteadOfImage + QStringLiteral(": ") + answer.url.toString());
}

// Waits for the whole answer of a reply whose head has arrived (or that has finished).
QCoro::Task<ImageAnswer> readAnswer(QNetworkReply* raw) {
  // Owns the reply on every way out, exceptions included. deleteLater puts the deletion off to the
  // event loop, so the reply is not destroyed inside one of its own signals.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
      raw, [](QNetworkReply* r) { r->deleteLater(); });
  // A finished reply does not emit finished again, so waiting on it would hang. The lambda shares
  // ownership of the gate.
  if (!reply->isFinished()) {
    auto gate = std::make_shared<Gate>();
    QObject::connect(reply.get(), &QNetworkReply::finished, [gate] { gate->open(); });
    co_await Gate::wait(gate);
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Aborted after the head came (its client closed): the body is gone, not empty.
  if (reply->error() == QNetworkReply::OperationCanceledError)
    throw ImageFetchError(ImageFetchError::Kind::other, reply->errorString());
  // Qt also reports HTTP errors such as 404 through error(). Those carry a status and are returned
  // as answers; only an error without a status becomes an exception here.
  if (reply->error() != QNetworkReply::NoError && !status.isValid()) {
    const auto kind = isConnectionFailure(reply->error()) ? ImageFetchError::Kind::connection
                                                          : ImageFetchError::Kind::other;
    throw ImageFetchError(kind, reply->errorString());
  }
  ImageAnswer answer;
  answer.status = status.toInt();
  answer.url = reply->url();
  for (const auto& pair : reply->rawHeaderPairs())
    answer.headers.append({pair.first.toLower(), pair.second});
  answer.body = reply->readAll();
  co_return answer;
}

// The arguments are references, so the caller must keep them alive until the task ends; sendDirect
// and sendThrough do so by awaiting it in their own frames. A GET time-out is rethrown as a
// connection failure, which makes it eligible for the fallback.
QCoro::Task<ImageAnswer> sendOn(QNetworkAccessManager& client, const ImageRequestSpec& spec,
                                Clock& clock) {
  if (spec.method.toUpper() == "GET") {
    QNetworkReply* reply = nullptr;
    try {
      reply = co_await fetchImageWithTimeout(client, toNetworkRequest(spec), clock);
    } catch (const ImageRequestTimeout& e) {
      throw ImageFetchError(ImageFetchError::Kind::connection, QString::fromUtf8(e.what()));
    }
    co_return co_await readAnswer(reply);
  }
  QNetworkReply* reply = client.sendCustomRequest(toNetworkRequest(spec), spec.method, spec.body);
  co_return co_await readAnswer(reply);
}

}  // namespace

// ---- proxy rule -------------------------------------------------------------------------------

QString appHttpProxyRule(const QUrl& url, const AppProxyRuleInputs& inputs) {
  // Tested before the core's state, so this address stays direct even while the core runs. Only
  // the literal text matches; "localhost" does not.
  if (url.host() == QStringLiteral("127.0.0.1")) return QStringLiteral("DIRECT");
  if (!inputs.coreRunning) return QStringLiteral("DIRECT");
  // The replacement port wins when there is one: configured 7890 with replacement 7891 gives
  // "PROXY localhost:7891". A port outside 1 to 65535, such as the default 0, gives DIRECT.
  const int port = inputs.replacementMixedPort.value_or(inputs.configuredMixedPort);
  if (port < 1 || port > 65535) return QStringLiteral("DIRECT");
  return QStringLiteral("PROXY localhost:") + QString::number(port);
}

QNetworkProxy proxyOfRule(const QString& rule) {
  const QString r = rule.trimmed();
  if (!r.startsWith(QStringLiteral("PROXY "))) return QNetworkProxy(QNetworkProxy::NoProxy);
  const QString target = r.mid(6).trimmed();
  // The port is what follows the last colon: "PROXY localhost:7891" splits into localhost and
  // 7891. Without a colon, or with nothing before it, ok stays false and the result is no proxy.
  const int colon = target.lastIndexOf(u':');
  bool ok = false;
  const int port = colon > 0 ? target.mid(colon + 1).toInt(&ok) : 0;
  if (!ok || port < 1 || port > 65535) return QNetworkProxy(QNetworkProxy::NoProxy);
  return QNetworkProxy(QNetworkProxy::HttpProxy, target.left(colon), quint16(port));
}

// Qt deletes the previously installed factory when another one, or null, is set.
void installAppHttpProxyRule(AppProxyRuleSource source) {
  if (!source) {
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    return;
  }
  // Qt takes ownership of the factory.
  QNetworkProxyFactory::setApplicationProxyFactory(new RuleProxyFactory(std::move(source)));
}

// ---- host lookup ------------------------------------------------------------------------------

QCoro::Task<QList<QHostAddress>> lookupHost(QString host, Clock& clock, Millis limit,
                                            QAbstractSocket::NetworkLayerProtocol type) {
  QHostAddress literal;
  if (literal.setAddress(host)) co_return QList<QHostAddress>{literal};
  struct State {
    bool done = false;
    QHostInfo info;
  };
  // Shared with the callback instead of living in this frame, so the callback never writes into a
  // coroutine that has already ended.
  auto state = std::make_shared<State>();
  auto gate = std::make_shared<Gate>();
  const int id =
      QHostInfo::lookupHost(host, QCoreApplication::instance(), [state, gate](const QHostInfo& i) {
        state->done = true;
        state->info = i;
        gate->open();
      });
  const bool timedOut = co_await waitGate(gate, clock, limit);
  // The message shows whole seconds by integer division: 3000 ms reads "3 s" and 1500 ms reads "1
  // s".
  if (timedOut || !state->done) {
    QHostInfo::abortHostLookup(id);
    throw SocketError(QStringLiteral("timed out after ") + QString::number(limit.count() / 1000) +
                      QStringLiteral(" s"));
  }
  if (state->info.error() != QHostInfo::NoError) throw SocketError(state->info.errorString());
  // Filtering can leave the list empty, for example when IPv4 is asked for and the host has only
  // IPv6 addresses. That is not an error here.
  QList<QHostAddress> out;
  for (const QHostAddress& a : state->info.addresses())
    if (type == QAbstractSocket::AnyIPProtocol || a.protocol() == type) out << a;
  co_return out;
}

QHostAddress pickIpv4First(const QList<QHostAddress>& addresses) {
  for (const QHostAddress& a : addresses)
    if (a.protocol() == QAbstractSocket::IPv4Protocol) return a;
  return addresses.isEmpty() ? QHostAddress() : addresses.front();
}

// ---- image fetch ------------------------------------------------------------------------------

QByteArray ImageAnswer::header(const QByteArray& name) const {
  // Only the wanted name needs lower-casing, because readAnswer stores the keys in lower case. The
  // first of repeated headers wins, and a missing header looks the same as an empty one.
  const QByteArray wanted = name.toLower();
  for (const auto& [k, v] : headers)
    if (k == wanted) return v;
  return {};
}

// Holds the started build and not its result, so fetches that arrive while it is still running
// wait for the same one.
struct ImageFetcher::CachedClient {
  QString url;
  StartedPtr<std::shared_ptr<QNetworkAccessManager>> build;
};

// clock_ reads deps_ and not the parameter, which has been moved from by then. This relies on
// deps_ being declared before clock_.
ImageFetcher::ImageFetcher(ImageFetchDeps deps)
    : deps_(std::move(deps)), clock_(deps_.clock ? *deps_.clock : systemClock()) {}

ImageFetcher::~ImageFetcher() = default;

DownloadBackoff& ImageFetcher::backoff() const {
  return deps_.backoff ? *deps_.backoff : downloadBackoff();
}

// The proxy host is resolved first and Qt is given the numeric address. A proxy set on the manager
// itself takes precedence over the application's factory, so these requests do not follow the
// ordinary rule.
QCoro::Task<std::shared_ptr<QNetworkAccessManager>> buildSocksImageClient(QString url,
                                                                          Clock& clock) {
  const BuiltInProxyAddress parsed = parseBuiltInProxyUrl(url);
  const QHostAddress address = co_await resolveProxyHost(parsed.host, clock);
  auto client = std::make_shared<QNetworkAccessManager>();
  QNetworkProxy proxy(QNetworkProxy::Socks5Proxy, address.toString(), quint16(parsed.port),
                      parsed.username.value_or(QString()), parsed.password.value_or(QString()));
  client->setProxy(proxy);
  co_return client;
}

// A null client means that there is no inbound, which callers treat as "direct only"; a failed
// build throws instead.
QCoro::Task<std::shared_ptr<QNetworkAccessManager>> ImageFetcher::imageProxyClient() {
  std::optional<QString> url;
  const LifeWatch life = life_.watch();
  if (deps_.inboundProxyUrl) url = co_await deps_.inboundProxyUrl();
  if (!life) throw OwnerGoneError();
  if (!url || url->isEmpty()) co_return std::shared_ptr<QNetworkAccessManager>();
  // The local copy keeps the entry alive across the wait and lets the handler below see whether
  // another URL has replaced it meanwhile.
  auto cached = cached_;
  if (!cached || cached->url != *url) {
    cached = std::make_shared<CachedClient>();
    cached->url = *url;
    ++builds_;
    cached->build =
        startTask<std::shared_ptr<QNetworkAccessManager>>(buildSocksImageClient(*url, clock_));
    cached_ = cached;
  }
  try {
    auto client = co_await resultOf<std::shared_ptr<QNetworkAccessManager>>(cached->build);
    co_return client;
  } catch (...) {
    // A failed build is forgotten (when it is still the cached one) so the next use tries again.
    if (life && cached_ == cached) cached_.reset();
    throw;
  }
}

QCoro::Task<ImageAnswer> ImageFetcher::sendDirect(ImageRequestSpec request) {
  ImageAnswer answer = co_await sendOn(*deps_.inner, request, clock_);
  rejectWebPage(answer);
  co_return answer;
}

// Holding the client by value keeps the manager, and with it the running reply, alive even if the
// cache moves on to another one.
QCoro::Task<ImageAnswer> ImageFetcher::sendThrough(std::shared_ptr<QNetworkAccessManager> client,
                                                   ImageRequestSpec request) {
  ImageAnswer answer = co_await sendOn(*client, request, clock_);
  rejectWebPage(answer);
  co_return answer;
}

QCoro::Task<ImageAnswer> ImageFetcher::fetchImageWithFallback(ImageRequestSpec request) {
  const bool isGet = request.method.toUpper() == "GET";
  // Only a plain GET can be sent twice; anything else gets one direct attempt.
  const std::optional<ImageRequestSpec> copy =
      isGet ? copyGetRequest(request) : std::optional<ImageRequestSpec>();
  // Two backoff entries can send the proxy first: the plain host's and the image one with its
  // "img|" prefix. This function changes only the image entry.
  const QString host = downloadHostKey(request.url.toString()).value_or(request.url.host());
  const QString imageKey = QStringLiteral("img|") + host;
  ImageRequestSpec direct = request;
  bool proxyTried = false;
  const LifeWatch life = life_.watch();

  if (copy &&
      (backoff().isDownloadBackedOff(imageKey) || backoff().isDownloadBackedOff(host, false))) {
    std::shared_ptr<QNetworkAccessManager> client;
    // Failing to get a client is not fatal. proxyTried stays false, so a failed direct attempt may
    // still try the proxy afterwards.
    try {
      client = co_await imageProxyClient();
    } catch (const std::exception& e) {
      log().warn(QStringLiteral("图片代理通道不可用,改走直连: ") + QString::fromUtf8(e.what()));
    }
    if (!life) throw OwnerGoneError();
    if (client) {
      proxyTried = true;
      try {
        ImageAnswer answer = co_await sendThrough(client, request);
        co_return answer;
      } catch (const ImageFetchError& e) {
        if (!isFallbackFailure(e)) throw;
      }
      if (!life) throw OwnerGoneError();
      // The proxy did not help, so the image mark is dropped and the direct attempt follows with
      // the spare copy of the request.
      backoff().clearDownloadBackoff(imageKey);
      direct = *copy;
    }
  }

  std::optional<ImageFetchError> failure;
  try {
    ImageAnswer answer = co_await sendDirect(direct);
    if (!life) throw OwnerGoneError();
    backoff().clearDownloadBackoff(imageKey);
    co_return answer;
  } catch (const ImageFetchError& e) {
    // Rethrows when no second route remains: the request is not a GET, the proxy has already been
    // tried, or another route would not help.
    if (!copy || proxyTried || !isFallbackFailure(e)) throw;
    // Kept for later because co_await is not allowed inside a catch handler. It is also what the
    // caller gets when there is no inbound.
    failure = e;
  }
  if (!life) throw OwnerGoneError();
  auto client = co_await imageProxyClient();
  if (!client) throw *failure;
  ImageAnswer answer = co_await sendThrough(client, *copy);
  if (!life) throw OwnerGoneError();
  // Marked only after the proxy delivered what the direct route could not. If both routes fail,
  // nothing is recorded.
  backoff().recordDownloadFailure(imageKey);
  co_return answer;
}

}  // namespace vusk::board
