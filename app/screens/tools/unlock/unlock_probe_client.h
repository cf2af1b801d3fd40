#pragma once

// The unlock check's own HTTP client: every request goes through the running core's mixed port
// (https through its tunnel), redirects are followed by hand so that credentials never cross to
// another host or down to plain http, and the run's cookies live in a jar of its own. None of
// the application's HTTP client rules (proxy choice, user agent, time-outs) apply to it.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

class QNetworkReply;

namespace vusk::screens::tools {

inline constexpr const char* kUnlockUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/122.0.0.0 Safari/537.36";
inline constexpr qsizetype kProbeBodyLimit = 4 * 1024 * 1024;
inline constexpr int kProbeMaxRedirects = 10;
inline constexpr Millis kProbeConnectLimit{8000};

// A request that could not be completed (connection, proxy, TLS, time-out, a closed client, a
// reply the client refuses).
class ProbeRequestError : public std::runtime_error {
 public:
  explicit ProbeRequestError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct ProbeResponse {
  int statusCode = 0;
  QString body;
  // Lower-cased names; repeated headers joined by ",".
  std::map<QByteArray, QByteArray> headers;
  QUrl finalUrl;
  QString header(const QByteArray& lowerName) const;
};

// Header name (as given) and value, in the order they are to be sent.
using ProbeHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// Domain (lower-case) -> cookie name -> value, in the order first stored.
class ProbeCookieJar {
 public:
  void store(const QString& domain, const QByteArray& name, const QByteArray& value);
  // "name=value" pairs of every domain that is the host or a parent of it.
  std::vector<QByteArray> cookiesFor(const QString& host) const;
  const std::vector<std::pair<QString, std::vector<std::pair<QByteArray, QByteArray>>>>& domains()
      const {
    return domains_;
  }

 private:
  std::vector<std::pair<QString, std::vector<std::pair<QByteArray, QByteArray>>>> domains_;
};

class UnlockProbeClient {
 public:
  // `trustedRoots` replaces the system's roots (a test CA); none keeps the system's.
  UnlockProbeClient(int mixedPort, Clock& clock,
                    std::optional<QList<QSslCertificate>> trustedRoots = std::nullopt);
  ~UnlockProbeClient();
  UnlockProbeClient(const UnlockProbeClient&) = delete;
  UnlockProbeClient& operator=(const UnlockProbeClient&) = delete;

  int mixedPort() const { return port_; }
  Clock& clock() const { return *clock_; }
  ProbeCookieJar& jar() { return jar_; }
  bool closed() const { return closed_; }
  // Aborts every request still open; later requests fail at once.
  void close();

  // Sends one request (no redirect handling); the reply is tracked until it ends.
  QNetworkReply* start(const QByteArray& method, const QUrl& url, const ProbeHeaders& headers,
                       const std::optional<QByteArray>& body);

 private:
  int port_;
  Clock* clock_;
  std::optional<QList<QSslCertificate>> roots_;
  std::unique_ptr<QNetworkAccessManager> nam_;
  ProbeCookieJar jar_;
  std::vector<QPointer<QNetworkReply>> open_;
  bool closed_ = false;
};

// The jar domain of a cookie set by `host`: the host when the cookie names no domain, else the
// named domain (one leading dot removed) when it has two labels or more and is the host or a
// parent of it; none drops the cookie.
std::optional<QString> cookieDomainFor(const QString& host, const QString& domainAttribute);
// The given headers, without authorization and cookie when the hop left the original host.
ProbeHeaders headersForRedirect(const ProbeHeaders& headers, const QUrl& original,
                                const QUrl& current);
// http or https, and never from https down to http.
bool isAllowedRedirect(const QUrl& from, const QUrl& to);

QCoro::Task<ProbeResponse> sendProbeRequest(std::shared_ptr<UnlockProbeClient> client,
                                            QByteArray method, QUrl url, ProbeHeaders headers,
                                            std::optional<QString> body,
                                            std::optional<QString> contentType,
                                            bool followRedirects);
QCoro::Task<ProbeResponse> probeGet(std::shared_ptr<UnlockProbeClient> client, QString url,
                                    ProbeHeaders headers = {}, bool followRedirects = true);
// A POST with the given request headers, following redirects (303 only).
QCoro::Task<ProbeResponse> probePost(std::shared_ptr<UnlockProbeClient> client, QString url,
                                     QString body, QString contentType, ProbeHeaders headers);
void closeProbeClient(const std::shared_ptr<UnlockProbeClient>& client);

}  // namespace vusk::screens::tools
