#pragma once

// The remote configuration document: its parsed records, the conversion of the two legacy
// layouts, the typed parse and the written form. The text forms are for logs: URLs in them are
// redacted, hosts masked, and a proxy's credentials or a download URL never appear.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "panel/panel_domains.h"

namespace vusk::board {

template <class V>
using NamedList = std::vector<std::pair<QString, V>>;  // keeps the document's key order

struct ConfigEntry {
  QString url;
  QString description;
  std::optional<Json> metadata;
  QString toString() const;  // "ConfigEntry(url: …, description: …)"
  bool operator==(const ConfigEntry&) const = default;
};

struct ProxyInfo {
  QString url;
  QString description;
  std::optional<Json> metadata;
  QString protocol = QStringLiteral("http");
  std::optional<QString> username;
  std::optional<QString> password;
  std::optional<QString> host;
  std::optional<int> port;
  std::optional<QString> region;
  QString toString() const;  // url, protocol, masked host and port only
  bool operator==(const ProxyInfo&) const = default;
};

struct WebSocketInfo {
  QString url;
  QString description;
  std::optional<Json> metadata;
  std::optional<NamedList<QString>> headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<QString> region;
  bool supportsPing = true;
  // The URL starts with "wss://" (exactly, case counts).
  bool isSecure() const { return url.startsWith(QStringLiteral("wss://")); }
  QString toString() const;  // url, "wss" or "ws", region
  bool operator==(const WebSocketInfo&) const = default;
};

struct UpdatePlatformInfo {
  QString version;
  QString url;
  bool force = false;
  std::optional<QString> sha256;
  QString toString() const;  // version, force, sha256 as "[present]" or "[missing]"; no URL
  bool operator==(const UpdatePlatformInfo&) const = default;
};

struct UpdateRichConfig {
  std::optional<QString> minVersion;
  std::optional<QString> changelog;
  QString source = QStringLiteral("oss");
  NamedList<UpdatePlatformInfo> platforms;
  QString toString() const;  // platform names, minVersion
  bool operator==(const UpdateRichConfig&) const = default;
};

struct SubscriptionEndpoint {
  QString path;
  bool requiresToken = false;
  QString method = QStringLiteral("GET");
  QString description;
  bool isEncrypt = false;
  QString toString() const;  // path, method, isEncrypt
  bool operator==(const SubscriptionEndpoint&) const = default;
};

struct SubscriptionUrlInfo {
  QString url;
  QString description;
  std::optional<Json> metadata;  // an entry's field that the document never sets here
  bool supportEncrypt = false;
  NamedList<SubscriptionEndpoint> endpoints;
  QString toString() const;  // url, supportEncrypt, number of endpoints
  bool operator==(const SubscriptionUrlInfo&) const = default;
};

struct RemoteSubscriptionConfig {
  std::vector<SubscriptionUrlInfo> urls;
  bool enableEncrypt = true;
  QString preferredEncryptVersion = QStringLiteral("v2");
  QString toString() const;  // "SubscriptionInfo(urls: n, encrypt: …)"
  bool operator==(const RemoteSubscriptionConfig&) const = default;
};

struct ConfigMetadata {
  QStringList sources;
  QDateTime lastUpdated;
  QString version = QStringLiteral("1.0.0");
  Json statistics = Json::object();
  bool operator==(const ConfigMetadata&) const = default;
};

struct PanelConfiguration {
  NamedList<std::vector<ConfigEntry>> providers;
  QString currentProvider;
  // The entries of one panel type (empty when it has none).
  std::vector<ConfigEntry> entriesOf(const QString& type) const;
  QString toString() const;  // current provider, provider names
  bool operator==(const PanelConfiguration&) const = default;
};

struct RecommendedApp {
  QString name;
  QString logo;
  QString url;
  bool operator==(const RecommendedApp&) const = default;
};

struct ParsedConfiguration {
  QString panelType;
  PanelConfiguration panels;
  std::vector<ProxyInfo> proxies;
  std::vector<WebSocketInfo> ws;
  std::optional<UpdateRichConfig> update;
  std::optional<RemoteSubscriptionConfig> subscription;
  QDateTime parsedAt;
  QString sourceHash;
  ConfigMetadata metadata;

  // Equal in everything that comes from the document (parse time and identity left out).
  bool sameContent(const ParsedConfiguration& o) const;
  // Panels, the numbers of proxies and web sockets, the update's minimum version ("none"
  // without one) and the number of subscription URLs.
  QString toString() const;
  bool operator==(const ParsedConfiguration&) const = default;
};

// --- read-only views, as logs name them ---
// "PanelService(provider: p, panels: n)": the current provider and its number of entries.
QString panelServiceText(const ParsedConfiguration& c);
// "ProxyService(proxies: n, protocols: a, b)": the distinct protocols in order.
QString proxyServiceText(const ParsedConfiguration& c);
// "WebSocketService(webSockets: n, secure: s, insecure: i)".
QString webSocketServiceText(const ParsedConfiguration& c);

// --- conversion and parse ---
// None when the object is no remote configuration; throws DocumentTypeError when a legacy key
// has the wrong type.
std::optional<Json> normalizeLegacyRemoteConfig(const Json& document);
// Throws DocumentTypeError on a typed value of the wrong type. `now` becomes parsedAt.
ParsedConfiguration parsedConfigurationFromJson(const Json& document,
                                                const QString& defaultPanelType,
                                                const QDateTime& now);
std::optional<QString> tryParseDateTime(const QString& text);
// Objects compared key by key regardless of order, lists element by element.
bool jsonDeepEqual(const Json& a, const Json& b);

// --- written form ---
Json configEntryToJson(const ConfigEntry& e);
Json proxyInfoToJson(const ProxyInfo& p);
Json webSocketInfoToJson(const WebSocketInfo& w);
Json subscriptionEndpointToJson(const SubscriptionEndpoint& e);
Json subscriptionUrlInfoToJson(const SubscriptionUrlInfo& s);
Json updatePlatformInfoToJson(const UpdatePlatformInfo& p);
Json updateRichConfigToJson(const UpdateRichConfig& u);
Json panelConfigurationToJson(const PanelConfiguration& p);
Json remoteSubscriptionConfigToJson(const RemoteSubscriptionConfig& s);
Json configMetadataToJson(const ConfigMetadata& m);
Json parsedConfigurationToJson(const ParsedConfiguration& c);

// --- holder keys of the document ---
// "recommend_apps": throws DocumentTypeError when a present name, logo or url is no text.
std::vector<RecommendedApp> parseRecommendedApps(const Json& value);
QStringList parseCustomerServiceOrder(const Json& value);
NamedList<QString> parseGeoXUrls(const Json& value);

}  // namespace vusk::board
