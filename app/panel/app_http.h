#pragma once

// The HTTP clients of the rest of the application: the proxy rule that every ordinary client
// follows (the core's mixed port while the core runs, never for 127.0.0.1), the host lookup of
// the fallback pre-check, and the image fetch that falls back to the core's local inbound and
// remembers image hosts that only work through it.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "models/image_request.h"

class QNetworkAccessManager;

namespace vusk {
class DownloadBackoff;
}

namespace vusk::board {

// ---- proxy rule -------------------------------------------------------------------------------

struct AppProxyRuleInputs {
  bool coreRunning = false;
  int configuredMixedPort = 0;
  std::optional<int> replacementMixedPort;  // the port used because the configured one was taken
};
using AppProxyRuleSource = std::function<AppProxyRuleInputs()>;

// "DIRECT" or "PROXY localhost:<port>".
QString appHttpProxyRule(const QUrl& url, const AppProxyRuleInputs& inputs);
// The rule as Qt's proxy ("DIRECT" and anything unreadable: no proxy).
QNetworkProxy proxyOfRule(const QString& rule);
// Every client created without a proxy of its own follows the rule from now on (panel clients,
// downloads, probes and the direct fetch set their own). None removes the override.
void installAppHttpProxyRule(AppProxyRuleSource source);

// ---- host lookup ------------------------------------------------------------------------------

// The addresses of `host` (a literal gives itself) within `limit`; throws SocketError on a failed
// (also an unknown name) or timed-out lookup. A lookup that answers without addresses gives an
// empty list.
QCoro::Task<QList<QHostAddress>> lookupHost(
    QString host, Clock& clock, Millis limit = Millis(3000),
    QAbstractSocket::NetworkLayerProtocol type = QAbstractSocket::AnyIPProtocol);
// The first IPv4 address, else the first address (the list must not be empty).
QHostAddress pickIpv4First(const QList<QHostAddress>& addresses);

// ---- image fetch ------------------------------------------------------------------------------

struct ImageAnswer {
  int status = 0;
  QUrl url;  // after redirects
  QList<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QByteArray header(const QByteArray& name) const;
};

class ImageFetchError : public std::runtime_error {
 public:
  enum class Kind {
    connection,  // socket, client, TLS handshake or time-out: the connection itself failed
    webPage,     // a web page came back where a picture was expected
    other,
  };
  ImageFetchError(Kind kind, const QString& message)
      : std::runtime_error(message.toStdString()), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

struct ImageFetchDeps {
  Clock* clock = nullptr;
  QNetworkAccessManager* inner = nullptr;  // the ordinary client (follows the app's proxy rule)
  DownloadBackoff* backoff = nullptr;      // none: the process table
  // The core's authenticated local inbound (apiInboundProxyUrl); none or empty: direct only.
  std::function<QCoro::Task<std::optional<QString>>()> inboundProxyUrl;
};

class ImageFetcher {
 public:
  explicit ImageFetcher(ImageFetchDeps deps);
  ~ImageFetcher();

  QCoro::Task<ImageAnswer> fetchImageWithFallback(ImageRequestSpec request);
  // The client through the inbound, built once per inbound URL and shared by concurrent fetches.
  QCoro::Task<std::shared_ptr<QNetworkAccessManager>> imageProxyClient();
  int proxyClientBuilds() const { return builds_; }

 private:
  DownloadBackoff& backoff() const;
  QCoro::Task<ImageAnswer> sendDirect(ImageRequestSpec request);
  QCoro::Task<ImageAnswer> sendThrough(std::shared_ptr<QNetworkAccessManager> client,
                                       ImageRequestSpec request);

  ImageFetchDeps deps_;
  Clock& clock_;
  struct CachedClient;
  std::shared_ptr<CachedClient> cached_;
  int builds_ = 0;
  Lifetime life_;
};

// A client whose every connection passes through the SOCKS5 proxy of `url` (credentials taken
// from it), TLS on top verified with the platform's roots.
QCoro::Task<std::shared_ptr<QNetworkAccessManager>> buildSocksImageClient(QString url,
                                                                          Clock& clock);

}  // namespace vusk::board
