#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "models/app_state.h"

namespace vusk {

// The app-wide HTTP clients outside the controller, and the exit-IP lookup table.

// An answer that lacks its keys.
class GeoIpFormatError : public std::runtime_error {
 public:
  GeoIpFormatError() : std::runtime_error("invalid json") {}
};
// {"ip", "country_code"} / {"ip", "country"}; both texts, else GeoIpFormatError.
IpInfo parseGeoIpCountryCode(const QByteArray& body);
IpInfo parseGeoIpCountry(const QByteArray& body);

struct ExitIpService {
  QString url;
  std::function<IpInfo(const QByteArray&)> read;
};
// Four public services, asked in this order.
const std::vector<ExitIpService>& exitIpServices();

// The user agent for the platform client: every character outside printable ASCII becomes "?".
QString sanitizedUserAgent(const QString& userAgent);
// "DIRECT" for 127.0.0.1, "PROXY localhost:<port>" while connected (a mixed port is given),
// else "DIRECT".
QString proxyRuleFor(const QUrl& url, std::optional<int> connectedMixedPort);
// "PROXY localhost:<port>": the self-check's requests go through the local core's mixed port.
QString selfCheckProxyRule(int port);
QNetworkProxy proxyForRule(const QString& rule);

// One per process (made on first use).
class RequestService {
 public:
  static RequestService& instance();

  // The app's user agent, read for every request (none: "Vusk").
  void setUserAgent(std::function<QString()> userAgent) { userAgent_ = std::move(userAgent); }
  QString userAgent() const;
  // The mixed port while connected, none otherwise; read for every proxied connection.
  void setConnectedMixedPort(std::function<std::optional<int>()> provider) {
    mixedPort_ = std::move(provider);
  }

  // The general client: requests get the app's user agent.
  QNetworkAccessManager& general();
  QNetworkRequest prepareGeneral(QNetworkRequest request) const;
  // The client that follows the local proxy (60 s without progress ends a request).
  QNetworkAccessManager& proxied();
  QNetworkRequest prepareProxied(QNetworkRequest request) const;
  // A client of its own that follows the same proxy rule (one per egress lookup source, closed
  // with its request).
  std::unique_ptr<QNetworkAccessManager> newProxiedClient();

  // The helper service's last reason text (empty at first).
  QString helperLastReason;

 private:
  RequestService() = default;
  std::function<QString()> userAgent_;
  std::function<std::optional<int>()> mixedPort_;
  std::unique_ptr<QNetworkAccessManager> general_;
  std::unique_ptr<QNetworkAccessManager> proxied_;
};

}  // namespace vusk
