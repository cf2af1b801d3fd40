/*
 * Sends panel requests through a Qt network manager and turns the outcome into either a response
 * or a typed failure. A send builds the request with its trust roots, connects handlers that
 * record what happened in a shared progress record, then waits on a gate until the reply finishes.
 * Two clock limits run one after the other, and the recorded flags are read before Qt's own error
 * code, since an abort looks the same whoever asked for it. Closing the client cancels the limits,
 * aborts the open replies and makes later sends fail as cancelled. The extra trusted roots are one
 * list shared by the whole process.
 */
#include "panel/panel_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>

#include "foundation/started_task.h"

namespace vusk::board {
namespace {

// Function-local, so the list is built on first use and does not depend on static initialisation
// order.
QList<QSslCertificate>& extraRoots() {
  static QList<QSslCertificate> roots;
  return roots;
}

// What a certificate verdict means, in the words the fallback rules look for.
QString certificateVerdictText(const QList<QSslError>& errors) {
  // Several Qt codes share one phrase. UnableToGetLocalIssuerCertificate together with
  // UnableToVerifyFirstCertificate adds the same text twice, and the duplicate removal leaves one.
  // An empty error list yields just the prefix.
  QStringList parts;
  for (const QSslError& e : errors) {
    switch (e.error()) {
      case QSslError::SelfSignedCertificate:
      case QSslError::SelfSignedCertificateInChain:
        parts << QStringLiteral("self signed certificate");
        break;
      case QSslError::CertificateExpired:
        parts << QStringLiteral("certificate has expired");
        break;
      case QSslError::HostNameMismatch:
        parts << QStringLiteral("hostname mismatch");
        break;
      case QSslError::UnableToGetLocalIssuerCertificate:
      case QSslError::UnableToGetIssuerCertificate:
      case QSslError::UnableToVerifyFirstCertificate:
      case QSslError::CertificateUntrusted:
        parts << QStringLiteral("unable to get local issuer certificate");
        break;
      default:
        parts << QStringLiteral("certificate error ") + QString::number(int(e.error()));
    }
  }
  parts.removeDuplicates();
  return QStringLiteral("HandshakeException: CERTIFICATE_VERIFY_FAILED: ") + parts.join(u',');
}

}  // namespace

// Replaces the whole list. Sends read it while building their request, so a change reaches
// existing clients from their next send, but not requests already started.
void setAdditionalTrustedRoots(const QList<QSslCertificate>& roots) { extraRoots() = roots; }
const QList<QSslCertificate>& additionalTrustedRoots() { return extraRoots(); }

PanelPlatformClient::PanelPlatformClient(Clock& clock, PlatformClientOptions options)
    : clock_(clock), options_(std::move(options)), nam_(std::make_unique<QNetworkAccessManager>()) {
  // The proxy belongs to the manager, so it applies to all sends of this client.
  if (options_.socks) {
    QNetworkProxy proxy(QNetworkProxy::Socks5Proxy, options_.socks->address.toString(),
                        static_cast<quint16>(options_.socks->port));
    if (options_.socks->username) proxy.setUser(*options_.socks->username);
    if (options_.socks->password) proxy.setPassword(*options_.socks->password);
    nam_->setProxy(proxy);
  } else {
    // Set explicitly: a manager without a proxy of its own falls back to the application-wide
    // proxy settings.
    nam_->setProxy(QNetworkProxy::NoProxy);
  }
}

PanelPlatformClient::~PanelPlatformClient() = default;

void PanelPlatformClient::close() {
  // Set before the aborts, so that a late requestSent signal puts no new limit on the clock.
  closed_ = true;
  // The limits of the requests in flight go now: the clock may not outlive this call.
  for (const Clock::TimerId timer : timers_) clock_.cancel(timer);
  // The empty set also tells a woken send that its limit is gone, so it leaves the clock alone.
  timers_.clear();
  // Abandon every request in flight; their senders see kind cancel.
  for (QNetworkReply* r : nam_->findChildren<QNetworkReply*>()) r->abort();
}

// Runs one request to its end and returns a 2xx answer, or a 304 if the caller accepts it; other
// outcomes throw HttpFailure. The connect and receive limits follow each other and do not overlap.
QCoro::Task<PanelResponse> PanelPlatformClient::send(PanelRequestPtr request, Millis connectTimeout,
                                                     Millis receiveTimeout,
                                                     bool acceptNotModified) {
  auto self = shared_from_this();  // the manager outlives this request
  if (closed_)
    throw HttpFailure(HttpFailureKind::cancel, request, QStringLiteral("client closed"),
                      CauseKind::client, QStringLiteral("client closed"));
  QUrl url(requestUrlOf(*request));
  QNetworkRequest qr(url);
  for (const auto& [name, value] : request->headers) qr.setRawHeader(name, value);
  qr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // Redirects are not followed: a 302 comes back as an answer and ends below as badResponse.
  qr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  // A configured root set replaces the system's certificates, while the process-wide extras are
  // added to them. With a configured set the extras are ignored.
  if (options_.trustedRoots)
    ssl.setCaCertificates(*options_.trustedRoots);
  else if (!extraRoots().isEmpty())
    ssl.addCaCertificates(extraRoots());
  qr.setSslConfiguration(ssl);

  QNetworkReply* reply = nullptr;
  // The comparison needs upper case, so "get" and "GET" behave alike. GET drops the request body;
  // methods other than GET and POST keep it.
  const QByteArray method = request->method.toUpper().toLatin1();
  if (method == "GET")
    reply = nam_->get(qr);
  else if (method == "POST")
    reply = nam_->post(qr, request->body);
  else
    reply = nam_->sendCustomRequest(qr, method, request->body);

  // Held by shared pointer because a limit on the clock can outlive this coroutine's frame.
  struct Progress {
    bool sent = false;
    bool timedOut = false;
    bool limitAborting = false;
    bool certRejected = false;
    bool postCheckRejected = false;
    QList<QSslError> sslErrors;
  };
  auto progress = std::make_shared<Progress>();
  auto gate = std::make_shared<Gate>();
  // Context of the connections below. It dies with this frame and disconnects them, so handlers
  // holding references to locals cannot run afterwards; a queued gate opening is dropped too.
  QObject ctx;
  const QString host = url.host();
  // The default port is filled in for the certificate checks: an https address without a port
  // gives them 443.
  const int port = url.port(url.scheme() == QStringLiteral("http") ? 80 : 443);
  Clock::TimerId timer = 0;
  // A limit's abort() goes on emitting after finished(), and the woken caller may let the
  // reply's manager go: the wait then ends on a later turn, not inside the abort. Otherwise it
  // ends at once, before anything else can close the finished reply.
  QObject::connect(reply, &QNetworkReply::finished, &ctx, [gate, progress, &ctx] {
    if (!progress->limitAborting) {
      gate->open();
      return;
    }
    QMetaObject::invokeMethod(&ctx, [gate] { gate->open(); }, Qt::QueuedConnection);
  });
  QObject::connect(
      reply, &QNetworkReply::sslErrors, &ctx,
      [this, reply, progress, host, port](const QList<QSslError>& errors) {
        const auto chain = reply->sslConfiguration().peerCertificateChain();
        std::optional<QSslCertificate> cert;
        // The first certificate in the chain is the server's own. The check receives an empty
        // value when the server presented none.
        if (!chain.isEmpty()) cert = chain.first();
        if (options_.badCertificateCheck && options_.badCertificateCheck(cert, host, port)) {
          // Has to be called while this signal is being handled; otherwise Qt ends the handshake
          // with an error.
          reply->ignoreSslErrors();
          return;
        }
        progress->certRejected = true;
        progress->sslErrors = errors;
      });
  QObject::connect(reply, &QNetworkReply::encrypted, &ctx, [this, reply, progress, host, port] {
    // Also covers certificates that Qt accepted by itself, and runs before the request is
    // transmitted.
    if (!options_.postHandshakeCheck) return;
    const QSslCertificate c = reply->sslConfiguration().peerCertificate();
    std::optional<QSslCertificate> cert;
    if (!c.isNull()) cert = c;
    if (!options_.postHandshakeCheck(cert, host, port)) {
      // Set before the abort, which can emit finished() and wake the waiting send at once; that
      // send must already see why.
      progress->postCheckRejected = true;
      reply->abort();
    }
  });
  // Connect limit until the request is on the wire, then the answer limit. A limit can outlive
  // the reply: a race that gives up on a probe drops its wait, and the reply goes with its
  // manager while the limit is still on the clock.
  const QPointer<QNetworkReply> guarded(reply);
  // Covers everything before the request is sent, including name lookup, proxy and TLS handshake.
  timer = clock_.schedule(connectTimeout, [guarded, progress] {
    if (progress->sent || !guarded) return;
    progress->timedOut = true;
    progress->limitAborting = true;
    guarded->abort();
  });
  timers_.insert(timer);
  QObject::connect(reply, &QNetworkReply::requestSent, &ctx,
                   [this, guarded, progress, &timer, receiveTimeout] {
                     // A repeated signal must not restart the answer limit.
                     if (progress->sent || closed_) return;
                     progress->sent = true;
                     timers_.erase(timer);
                     clock_.cancel(timer);
                     // Counted from the moment of sending and not renewed as data arrives, so it
                     // covers the body too. With a receive limit of 10000 ms and a request sent at
                     // 1200 ms, it fires at 11200 ms.
                     timer = clock_.schedule(receiveTimeout, [guarded, progress] {
                       if (!guarded) return;
                       progress->timedOut = true;
                       progress->limitAborting = true;
                       guarded->abort();
                     });
                     // The local is captured by reference, so the clean-up after the wait cancels
                     // whichever limit is current.
                     timers_.insert(timer);
                   });
  // A reply that has already finished may not signal again, and the wait would then never end.
  if (reply->isFinished()) gate->open();
  co_await Gate::wait(gate);
  // After close() the limit is gone already (and its clock may be too).
  if (timers_.erase(timer) > 0) clock_.cancel(timer);
  // Deferred because this may be running inside the reply's own finished() signal. The reply stays
  // readable below, as nothing there waits again.
  reply->deleteLater();

  const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError err = reply->error();
  auto fail = [&](HttpFailureKind kind, CauseKind ck, const QString& cause,
                  std::optional<QString> message = std::nullopt) {
    return HttpFailure(kind, request, std::move(message), ck, cause);
  };
  // Comes first because a limit's abort leaves Qt's cancelled error, and perhaps a status if the
  // head had arrived. Whether the request was sent tells which limit ran out.
  if (progress->timedOut) {
    if (progress->sent)
      throw fail(HttpFailureKind::receiveTimeout, CauseKind::none, QString(),
                 QStringLiteral("The request took longer than ") +
                     QString::number(receiveTimeout.count()) + QStringLiteral("ms to answer"));
    throw fail(HttpFailureKind::connectionTimeout, CauseKind::none, QString(),
               QStringLiteral("The connection took longer than ") +
                   QString::number(connectTimeout.count()) + QStringLiteral("ms"));
  }
  // Must precede the error switch, which would report a refused certificate as a plain connection
  // error or a cancellation.
  if (progress->certRejected || progress->postCheckRejected) {
    const QString cause = progress->postCheckRejected
                              ? QStringLiteral(
                                    "HandshakeException: CERTIFICATE_VERIFY_FAILED: "
                                    "certificate refused by the pinning check")
                              : certificateVerdictText(progress->sslErrors);
    throw fail(HttpFailureKind::badCertificate, CauseKind::tlsHandshake, cause);
  }
  // Aborted by close() after the head came: the body is gone, not empty.
  if (err == QNetworkReply::OperationCanceledError && statusAttr.isValid())
    throw fail(HttpFailureKind::cancel, CauseKind::client, QStringLiteral("request cancelled"));
  // Without a status no HTTP answer came, so Qt's error decides. A 404 also sets a Qt error, but
  // has a status and goes on to badResponse.
  if (!statusAttr.isValid()) {
    switch (err) {
      case QNetworkReply::OperationCanceledError:
        throw fail(HttpFailureKind::cancel, CauseKind::client, QStringLiteral("request cancelled"));
      case QNetworkReply::ConnectionRefusedError:
        throw fail(HttpFailureKind::connectionError, CauseKind::socket,
                   QStringLiteral("SocketException: Connection refused (") + host + u')');
      case QNetworkReply::HostNotFoundError:
        throw fail(HttpFailureKind::connectionError, CauseKind::socket,
                   QStringLiteral("SocketException: Failed host lookup: '") + host + u'\'');
      case QNetworkReply::RemoteHostClosedError:
        throw fail(HttpFailureKind::connectionError, CauseKind::socket,
                   QStringLiteral("SocketException: Connection closed by the server"));
      // Handshake failures without a certificate verdict, since those with one were thrown above.
      case QNetworkReply::SslHandshakeFailedError:
        throw fail(HttpFailureKind::connectionError, CauseKind::tlsHandshake,
                   QStringLiteral("HandshakeException: handshake failed"));
      case QNetworkReply::ProxyConnectionRefusedError:
      case QNetworkReply::ProxyConnectionClosedError:
      case QNetworkReply::ProxyNotFoundError:
      case QNetworkReply::ProxyTimeoutError:
      case QNetworkReply::ProxyAuthenticationRequiredError:
        throw fail(
            HttpFailureKind::connectionError, CauseKind::socket,
            QStringLiteral("SocketException: proxy failed (") + QString::number(int(err)) + u')');
      case QNetworkReply::TemporaryNetworkFailureError:
      case QNetworkReply::NetworkSessionFailedError:
      case QNetworkReply::UnknownNetworkError:
        throw fail(HttpFailureKind::connectionError, CauseKind::socket,
                   QStringLiteral("SocketException: Network is unreachable"));
      default:
        throw fail(
            HttpFailureKind::unknown, CauseKind::httpProtocol,
            QStringLiteral("HttpException: protocol failure (") + QString::number(int(err)) + u')');
    }
  }
  PanelResponse response;
  response.status = statusAttr.toInt();
  // Names are lower-cased so that lookups need not care how the server spelled them.
  for (const auto& [name, value] : reply->rawHeaderPairs())
    response.headers[QString::fromLatin1(name).toLower()] = QString::fromUtf8(value);
  response.body = reply->readAll().toStdString();
  const bool ok = (response.status >= 200 && response.status < 300) ||
                  (acceptNotModified && response.status == 304);
  // The response travels with the failure, so callers can still read the status, headers and body.
  if (!ok)
    throw HttpFailure(HttpFailureKind::badResponse, request,
                      QStringLiteral("HTTP ") + QString::number(response.status), CauseKind::none,
                      std::nullopt, response);
  co_return response;
}

}  // namespace vusk::board
