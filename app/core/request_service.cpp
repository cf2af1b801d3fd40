/*
 * Chooses the proxy each outgoing HTTP request takes, hands out the Qt network managers that
 * follow that choice, and reads exit-IP answers. A proxied manager asks its factory at each query;
 * the factory reads the current mixed port, turns it into a rule text and that text into a
 * QNetworkProxy. The headers are not set by the managers: a caller passes its request through the
 * matching prepare method before sending it.
 */
#include "core/request_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxyFactory>

namespace vusk {

namespace {

// Broken JSON gives a null document, which fails the same object test as an array, and a missing
// key reads as undefined, which is no string, so these all end in GeoIpFormatError. An empty
// string passes.
IpInfo parseWith(const QByteArray& body, const QString& countryKey) {
  const auto doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) throw GeoIpFormatError();
  const auto ip = doc.object().value(QStringLiteral("ip"));
  const auto country = doc.object().value(countryKey);
  if (!ip.isString() || !country.isString()) throw GeoIpFormatError();
  return {ip.toString().toStdString(), country.toString().toStdString()};
}

class RuleProxyFactory final : public QNetworkProxyFactory {
 public:
  explicit RuleProxyFactory(std::function<std::optional<int>()> port) : port_(std::move(port)) {}
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    // The port is read again at each query, so connecting or disconnecting changes the route of an
    // existing client.
    return {proxyForRule(proxyRuleFor(query.url(), port_ ? port_() : std::nullopt))};
  }

 private:
  std::function<std::optional<int>()> port_;
};

}  // namespace

IpInfo parseGeoIpCountryCode(const QByteArray& body) {
  return parseWith(body, QStringLiteral("country_code"));
}
IpInfo parseGeoIpCountry(const QByteArray& body) {
  return parseWith(body, QStringLiteral("country"));
}

const std::vector<ExitIpService>& exitIpServices() {
  // Each address is paired with the reader for its country key, so a new entry must name the
  // reader that fits its answer.
  static const std::vector<ExitIpService> services = {
      {QStringLiteral("https://ipapi.co/json/"), parseGeoIpCountryCode},
      {QStringLiteral("https://ipwho.is/"), parseGeoIpCountryCode},
      {QStringLiteral("https://api.ip.sb/geoip"), parseGeoIpCountryCode},
      {QStringLiteral("https://api.country.is/"), parseGeoIpCountry},
  };
  return services;
}

QString sanitizedUserAgent(const QString& userAgent) {
  QString out;
  out.reserve(userAgent.size());
  // This works on UTF-16 units, so a character beyond U+FFFF becomes two question marks.
  for (QChar c : userAgent) out += (c.unicode() >= 0x20 && c.unicode() < 0x7F) ? c : QChar(u'?');
  return out;
}

QString proxyRuleFor(const QUrl& url, std::optional<int> connectedMixedPort) {
  // Only this literal host bypasses the proxy; "localhost" follows the port rule below.
  if (url.host() == u"127.0.0.1") return QStringLiteral("DIRECT");
  if (connectedMixedPort && *connectedMixedPort > 0) return selfCheckProxyRule(*connectedMixedPort);
  return QStringLiteral("DIRECT");
}

QString selfCheckProxyRule(int port) {
  return QStringLiteral("PROXY localhost:") + QString::number(port);
}

QNetworkProxy proxyForRule(const QString& rule) {
  if (rule.startsWith(QStringLiteral("PROXY "))) {
    const QString hostPort = rule.mid(6);
    // For "PROXY localhost:7890" the colon is at 9 and the port reads 7890. A missing host, colon
    // or number falls through to no proxy.
    const qsizetype colon = hostPort.lastIndexOf(u':');
    bool ok = false;
    const int port = hostPort.mid(colon + 1).toInt(&ok);
    if (colon > 0 && ok)
      return QNetworkProxy(QNetworkProxy::HttpProxy, hostPort.left(colon),
                           static_cast<quint16>(port));
  }
  return QNetworkProxy(QNetworkProxy::NoProxy);
}

RequestService& RequestService::instance() {
  static RequestService service;
  return service;
}

QString RequestService::userAgent() const {
  return userAgent_ ? userAgent_() : QStringLiteral("Vusk");
}

QNetworkAccessManager& RequestService::general() {
  if (!general_) general_ = std::make_unique<QNetworkAccessManager>();
  return *general_;
}

QNetworkRequest RequestService::prepareGeneral(QNetworkRequest request) const {
  request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
  return request;
}

QNetworkAccessManager& RequestService::proxied() {
  if (!proxied_) proxied_ = newProxiedClient();
  return *proxied_;
}

std::unique_ptr<QNetworkAccessManager> RequestService::newProxiedClient() {
  auto client = std::make_unique<QNetworkAccessManager>();
  // The manager owns the factory.
  client->setProxyFactory(
      new RuleProxyFactory([this] { return mixedPort_ ? mixedPort_() : std::nullopt; }));
  return client;
}

QNetworkRequest RequestService::prepareProxied(QNetworkRequest request) const {
  request.setHeader(QNetworkRequest::UserAgentHeader, sanitizedUserAgent(userAgent()));
  request.setTransferTimeout(60000);
  return request;
}

}  // namespace vusk
