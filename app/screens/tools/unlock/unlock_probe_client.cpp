/*
 * Sends the probes' HTTP requests through the core's local proxy port and handles cookies and
 * redirects itself instead of leaving them to Qt. probeGet() and probePost() check the URL and
 * enter sendProbeRequest(), which loops over exchange() one hop at a time, choosing the headers
 * and cookies afresh for every hop. The client owns the network manager, the cookie jar shared by
 * its requests and a list of open replies. Closing it aborts those replies, which wakes the
 * waiting coroutines, and makes later exchanges throw.
 */
#include "screens/tools/unlock/unlock_probe_client.h"

#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include "foundation/gate.h"

namespace vusk::screens::tools {

namespace {

// Also bounds the overshoot in exchange(): a body is cut at most one piece, 65536 bytes, past
// kProbeBodyLimit.
constexpr qint64 kReadPiece = 64 * 1024;

bool sameHost(const QUrl& a, const QUrl& b) { return a.host().toLower() == b.host().toLower(); }

// A POST is followed on 303 alone, the status that asks for a GET elsewhere. A POST answered with
// 302 goes back to the caller as it is.
bool isRedirect(const QByteArray& method, int status) {
  if (method == "GET")
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  if (method == "POST") return status == 303;
  return false;
}

// One exchange's raw outcome.
struct Exchange {
  int status = 0;
  QByteArray body;
  QList<QNetworkReply::RawHeaderPair> headers;
};

// Performs a single request without following redirects. It throws when the client is closed, when
// the head is late or when no HTTP status came; a body cut at the limit is returned as an
// ordinary, shorter answer.
QCoro::Task<Exchange> exchange(std::shared_ptr<UnlockProbeClient> client, QByteArray method,
                               QUrl url, ProbeHeaders headers, std::optional<QByteArray> body) {
  // close() aborts just the replies open at that moment, so a request started after it would run
  // on.
  if (client->closed()) throw ProbeRequestError(QStringLiteral("probe client closed"));
  QNetworkReply* raw = client->start(method, url, headers, body);
  // The coroutine can be resumed from within the reply's own finished signal, where deleting the
  // sender directly would pull it from under Qt; deleteLater() waits for the event loop.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
      raw, [](QNetworkReply* r) { r->deleteLater(); });
  struct State {
    QByteArray body;
    bool cut = false;
    bool headTimedOut = false;
    bool gotHead = false;
  };
  // Shared with the lambdas, which stay connected until the reply is really deleted and so can
  // outlast this frame.
  auto state = std::make_shared<State>();
  auto gate = std::make_shared<Gate>();
  QNetworkReply* r = reply.get();
  // Read in pieces of our own size so the cut lands just past the limit whatever the socket
  // delivered at once; the reply's buffer is bounded so a huge body never piles up unread.
  r->setReadBufferSize(kReadPiece * 4);
  auto readSome = [state, r] {
    while (!state->cut && r->bytesAvailable() > 0) {
      state->body += r->read(kReadPiece);
      if (state->body.size() > kProbeBodyLimit) {
        // Set before abort(), which may emit finished and resume the coroutine from inside this
        // loop. The flag makes the nested readSome() return at once and ends this loop without
        // another look at the reply.
        state->cut = true;
        r->abort();
      }
    }
  };
  QObject::connect(r, &QNetworkReply::metaDataChanged, r, [state] { state->gotHead = true; });
  QObject::connect(r, &QNetworkReply::readyRead, r, readSome);
  QObject::connect(r, &QNetworkReply::finished, r, [gate] { gate->open(); });
  Clock& clock = client->clock();
  const Clock::TimerId headTimer = clock.schedule(kProbeConnectLimit, [state, r, gate] {
    // The limit covers the wait for the head alone; once that has arrived, a slow body is not cut
    // off here.
    if (state->gotHead || gate->isOpen()) return;
    state->headTimedOut = true;
    r->abort();
  });
  // For a reply that has already finished, the signal that opens the gate would not come again.
  if (!r->isFinished()) co_await Gate::wait(gate);
  clock.cancel(headTimer);
  // Picks up bytes that arrived with the end of the reply and were not read by then.
  readSome();
  // Checked before the status, so the caller learns of the time limit and not of the abort it
  // caused.
  if (state->headTimedOut)
    throw ProbeRequestError(QStringLiteral("no answer within ") +
                            QString::number(kProbeConnectLimit.count() / 1000) +
                            QStringLiteral(" s"));
  const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status means no HTTP answer at all, as with a refused connection; a 404 has one and passes.
  if (!status.isValid()) throw ProbeRequestError(r->errorString());
  // Past the head, an HTTP error status is an answer like any other.
  Exchange out;
  out.status = status.toInt();
  out.body = std::move(state->body);
  out.headers = r->rawHeaderPairs();
  co_return out;
}

// Cookies whose domain does not fit the answering host are dropped. The jar gets just the domain,
// name and value, not the path or expiry.
void storeResponseCookies(ProbeCookieJar& jar, const QUrl& url,
                          const QList<QNetworkReply::RawHeaderPair>& headers) {
  for (const auto& [name, value] : headers) {
    if (name.toLower() != "set-cookie") continue;
    // Repeated Set-Cookie headers arrive joined by line breaks, which the parser splits.
    for (const QNetworkCookie& c : QNetworkCookie::parseCookies(value)) {
      const std::optional<QString> domain = cookieDomainFor(url.host(), c.domain());
      if (domain) jar.store(*domain, c.name(), c.value());
    }
  }
}

}  // namespace

// The keys are stored in lower case, so the name must be given that way. A missing header and an
// empty one both give an empty string.
QString ProbeResponse::header(const QByteArray& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? QString() : QString::fromUtf8(it->second);
}

// A cookie is identified by domain and name: storing a=1 and then a=2 under one domain leaves a=2
// in the old position. The same name under another domain is kept separately.
void ProbeCookieJar::store(const QString& domain, const QByteArray& name, const QByteArray& value) {
  for (auto& [d, cookies] : domains_) {
    if (d != domain) continue;
    for (auto& [n, v] : cookies) {
      if (n == name) {
        v = value;
        return;
      }
    }
    cookies.emplace_back(name, value);
    return;
  }
  domains_.push_back({domain, {{name, value}}});
}

std::vector<QByteArray> ProbeCookieJar::cookiesFor(const QString& host) const {
  const QString h = host.toLower();
  std::vector<QByteArray> out;
  for (const auto& [d, cookies] : domains_) {
    if (h != d && !h.endsWith(u'.' + d)) continue;
    for (const auto& [n, v] : cookies) out.push_back(n + '=' + v);
  }
  return out;
}

// Keeps the clock by address, so the clock must outlive the client.
UnlockProbeClient::UnlockProbeClient(int mixedPort, Clock& clock,
                                     std::optional<QList<QSslCertificate>> trustedRoots)
    : port_(mixedPort),
      clock_(&clock),
      roots_(std::move(trustedRoots)),
      nam_(std::make_unique<QNetworkAccessManager>()) {
  // A proxy of its own: the application-wide proxy factory never sees these requests.
  nam_->setProxy(
      QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(mixedPort)));
  // sendProbeRequest() follows redirects itself, because cookies set by an intermediate answer
  // have to reach the jar before the next hop.
  nam_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  nam_->setStrictTransportSecurityEnabled(false);
  // exchange() owns each reply and still reads from it after it has finished.
  nam_->setAutoDeleteReplies(false);
}

UnlockProbeClient::~UnlockProbeClient() { close(); }

void UnlockProbeClient::close() {
  // Goes first, because a request resumed by an abort below may try to send again and must find
  // the client closed. Repeated calls are harmless, as the list is empty by then.
  closed_ = true;
  // Aborting finishes a reply at once, which may resume its request; work on a copy.
  std::vector<QPointer<QNetworkReply>> open = std::move(open_);
  open_.clear();
  for (const QPointer<QNetworkReply>& r : open)
    if (r && !r->isFinished()) r->abort();
}

// Does not look at closed_ itself; exchange() does that beforehand. The caller owns the returned
// reply, and open_ merely tracks it through a pointer that turns null on deletion.
QNetworkReply* UnlockProbeClient::start(const QByteArray& method, const QUrl& url,
                                        const ProbeHeaders& headers,
                                        const std::optional<QByteArray>& body) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  // Cookies come from the run's jar only.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  // Every probe has to see the service's present answer, so nothing is read from or written to a
  // cache.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  bool agentGiven = false;
  for (const auto& [name, value] : headers) {
    if (name.toLower() == "user-agent") agentGiven = true;
    request.setRawHeader(name, value);
  }
  if (!agentGiven) request.setRawHeader("User-Agent", kUnlockUserAgent);
  // The replacement roots apply to this request's configuration and leave the application-wide
  // default as it was.
  if (roots_) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(*roots_);
    request.setSslConfiguration(ssl);
  }
  QNetworkReply* reply = body && !body->isEmpty() ? nam_->sendCustomRequest(request, method, *body)
                                                  : nam_->sendCustomRequest(request, method);
  // Drops entries for replies already deleted, so the list does not grow over a long run.
  std::erase_if(open_, [](const QPointer<QNetworkReply>& r) { return r.isNull(); });
  open_.emplace_back(reply);
  return reply;
}

std::optional<QString> cookieDomainFor(const QString& host, const QString& domainAttribute) {
  const QString h = host.toLower();
  QString d = domainAttribute.trimmed().toLower();
  if (d.isEmpty()) return h;
  // One leading dot is allowed; a second leaves an empty label, which the loop below refuses.
  if (d.startsWith(u'.')) d.remove(0, 1);
  const QStringList labels = d.split(u'.');
  if (labels.size() < 2) return std::nullopt;
  for (const QString& l : labels)
    if (l.isEmpty()) return std::nullopt;
  if (h == d || h.endsWith(u'.' + d)) return d;
  return std::nullopt;
}

// Compares with the first URL, not the previous hop, so credentials withheld from a foreign host
// are sent again if the chain returns to the original one.
ProbeHeaders headersForRedirect(const ProbeHeaders& headers, const QUrl& original,
                                const QUrl& current) {
  if (sameHost(original, current)) return headers;
  ProbeHeaders out;
  for (const auto& h : headers) {
    const QByteArray n = h.first.toLower();
    if (n == "authorization" || n == "cookie") continue;
    out.push_back(h);
  }
  return out;
}

bool isAllowedRedirect(const QUrl& from, const QUrl& to) {
  const QString scheme = to.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return false;
  // Moving up from http to https is fine; a step down from https is not.
  return !(from.scheme().toLower() == u"https" && scheme == u"http");
}

QCoro::Task<ProbeResponse> sendProbeRequest(std::shared_ptr<UnlockProbeClient> client,
                                            QByteArray method, QUrl url, ProbeHeaders headers,
                                            std::optional<QString> body,
                                            std::optional<QString> contentType,
                                            bool followRedirects) {
  const QUrl original = url;
  QUrl current = url;
  int hops = 0;
  for (;;) {
    ProbeHeaders sent = headersForRedirect(headers, original, current);
    const std::vector<QByteArray> jarCookies = client->jar().cookiesFor(current.host());
    if (!jarCookies.empty()) {
      // Jar cookies replace the caller's cookie header and are not merged with it. While the jar
      // has nothing for the host, the caller's header is sent, unless the redirect rule dropped
      // it.
      std::erase_if(sent, [](const auto& h) { return h.first.toLower() == "cookie"; });
      QByteArray joined;
      for (const QByteArray& c : jarCookies) {
        if (!joined.isEmpty()) joined += "; ";
        joined += c;
      }
      sent.emplace_back("cookie", joined);
    }
    std::optional<QByteArray> payload;
    if (body) {
      // Comes last, so it overrides a content type among the caller's headers when start() sets
      // them in order.
      sent.emplace_back("content-type", contentType.value_or(QString()).trimmed().toUtf8());
      payload = body->toUtf8();
    }
    QCoro::Task<Exchange> sending = exchange(client, method, current, sent, payload);
    Exchange answer = co_await std::move(sending);
    // Done before the redirect is judged, so that the next hop already carries the cookies this
    // answer set.
    storeResponseCookies(client->jar(), current, answer.headers);

    QByteArray location;
    bool hasLocation = false;
    // Runs whether or not redirects are followed, so an ambiguous Location fails the request in
    // either case.
    for (const auto& [n, v] : answer.headers) {
      if (n.toLower() != "location") continue;
      // The HTTP stack hands over one value of a repeated Location; values it joins arrive
      // separated by ", ", which no URL holds unencoded.
      if (hasLocation || v.contains(", "))
        throw ProbeRequestError(QStringLiteral("More than one value for header location"));
      hasLocation = true;
      location = v;
    }
    // At the hop limit the redirect answer itself is returned, not an error.
    bool follow = followRedirects && isRedirect(method, answer.status) && hasLocation &&
                  hops < kProbeMaxRedirects;
    QUrl next;
    if (follow) {
      next = current.resolved(QUrl::fromEncoded(location.trimmed()));
      follow = next.isValid() && isAllowedRedirect(current, next);
    }
    if (!follow) {
      ProbeResponse out;
      out.statusCode = answer.status;
      out.body = QString::fromUtf8(answer.body);
      // Names that differ only in case share one slot, their values joined by commas; line breaks
      // from Qt's own joining become commas too.
      for (const auto& [n, v] : answer.headers) {
        QByteArray& slot = out.headers[n.toLower()];
        QByteArray value = v;
        value.replace('\n', ',');
        slot = slot.isEmpty() ? value : slot + ',' + value;
      }
      out.finalUrl = current;
      co_return out;
    }
    current = next;
    // A 303 turns a POST into a GET without its body, and with it goes the content type added
    // above.
    if (answer.status != 307 && answer.status != 308) {
      method = "GET";
      body.reset();
    }
    ++hops;
  }
}

QCoro::Task<ProbeResponse> probeGet(std::shared_ptr<UnlockProbeClient> client, QString url,
                                    ProbeHeaders headers, bool followRedirects) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty())
    throw ProbeRequestError(QStringLiteral("bad URL: ") + url);
  QCoro::Task<ProbeResponse> sending =
      sendProbeRequest(std::move(client), "GET", parsed, std::move(headers), std::nullopt,
                       std::nullopt, followRedirects);
  co_return co_await std::move(sending);
}

QCoro::Task<ProbeResponse> probePost(std::shared_ptr<UnlockProbeClient> client, QString url,
                                     QString body, QString contentType, ProbeHeaders headers) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty())
    throw ProbeRequestError(QStringLiteral("bad URL: ") + url);
  QCoro::Task<ProbeResponse> sending =
      sendProbeRequest(std::move(client), "POST", parsed, std::move(headers), std::move(body),
                       std::move(contentType), true);
  co_return co_await std::move(sending);
}

void closeProbeClient(const std::shared_ptr<UnlockProbeClient>& client) {
  if (client) client->close();
}

}  // namespace vusk::screens::tools
