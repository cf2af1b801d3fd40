#pragma once

// The remote configuration document: its parsed records, the conversion of the two legacy
// layouts, the typed parse and the written form.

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
  bool operator==(const WebSocketInfo&) const = default;
};

struct UpdatePlatformInfo {
  QString version;
  QString url;
  bool force = false;
  std::optional<QString> sha256;
  bool operator==(const UpdatePlatformInfo&) const = default;
};

struct UpdateRichConfig {
  std::optional<QString> minVersion;
  std::optional<QString> changelog;
  QString source = QStringLiteral("oss");
  NamedList<UpdatePlatformInfo> platforms;
  bool operator==(const UpdateRichConfig&) const = default;
};

struct SubscriptionEndpoint {
  QString path;
  bool requiresToken = false;
  QString method = QStringLiteral("GET");
  QString description;
  bool isEncrypt = false;
  bool operator==(const SubscriptionEndpoint&) const = default;
};

struct SubscriptionUrlInfo {
  QString url;
  QString description;
  bool supportEncrypt = false;
  NamedList<SubscriptionEndpoint> endpoints;
  bool operator==(const SubscriptionUrlInfo&) const = default;
};

struct RemoteSubscriptionConfig {
  std::vector<SubscriptionUrlInfo> urls;
  bool enableEncrypt = true;
  QString preferredEncryptVersion = QStringLiteral("v2");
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
  bool operator==(const ParsedConfiguration&) const = default;
};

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
