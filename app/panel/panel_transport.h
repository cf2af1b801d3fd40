#pragma once

// The platform HTTP client under the panel clients: Qt Network with its own connect and
// answer limits on the injected clock, never the system proxy, an optional SOCKS5 route, and
// certificate hooks. Transport problems come out as HttpFailure with a kind and a cause text
// built from what Qt reports (certificate verdicts, socket errors), not from its wording.

#include <QList>
#include <QSslCertificate>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "panel/panel_http.h"
#include "panel/simple_http_client.h"

class QNetworkAccessManager;

namespace vusk::board {

// Decides on a certificate: (certificate or none, host, port) -> accept.
using CertificateCheck =
    std::function<bool(const std::optional<QSslCertificate>&, const QString&, int)>;

struct PlatformClientOptions {
  std::optional<SocksSettings> socks;    // every connection through this SOCKS5 proxy
  CertificateCheck badCertificateCheck;  // certificates the platform rejected; none: refuse
  CertificateCheck postHandshakeCheck;   // every accepted handshake; none: accept
  // Trust exactly these roots instead of the platform's (a custom CA); none: the platform's.
  std::optional<QList<QSslCertificate>> trustedRoots;
};

class PanelPlatformClient : public std::enable_shared_from_this<PanelPlatformClient> {
 public:
  PanelPlatformClient(Clock& clock, PlatformClientOptions options);
  ~PanelPlatformClient();

  // Sends the request; answers outside 2xx (and 304 unless `acceptNotModified`) fail with
  // kind badResponse carrying the answer. The body is kept as text.
  QCoro::Task<PanelResponse> send(PanelRequestPtr request, Millis connectTimeout,
                                  Millis receiveTimeout, bool acceptNotModified = false);
  // Abandons every open connection; later sends fail with kind cancel.
  void close();
  bool isClosed() const { return closed_; }
  const PlatformClientOptions& options() const { return options_; }

 private:
  Clock& clock_;
  PlatformClientOptions options_;
  std::unique_ptr<QNetworkAccessManager> nam_;
  bool closed_ = false;
  std::set<Clock::TimerId> timers_;  // the limits of the requests in flight
};

// Roots trusted in addition to the system's (the stand-in's test CA); empty in production.
void setAdditionalTrustedRoots(const QList<QSslCertificate>& roots);
const QList<QSslCertificate>& additionalTrustedRoots();

}  // namespace vusk::board
