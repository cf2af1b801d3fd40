#pragma once

// The remote configuration delivered by a remote-configuration source, its entries and views,
// and the small result and state records of the panel connection.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "models/enums.h"
#include "models/node_line.h"
#include "models/record.h"
#include "models/remote_config.h"

namespace vusk {

// Entries of the remote configuration compare as entries: by url and description only.
struct ProxyInfo {
  std::string url;
  std::string description;
  std::optional<Json> metadata;
  std::string protocol = "http";
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> host;
  std::optional<std::int64_t> port;
  std::optional<std::string> region;
  ConfigEntry entry() const { return {url, description, metadata}; }
  static std::string textForm(const ProxyInfo& p);
  static constexpr bool kXorHash = true;
  static constexpr std::string_view kName = "ProxyInfo";
  static constexpr auto fields() {
    using R = ProxyInfo;
    return std::tuple{field("url", &R::url),
                      field("description", &R::description),
                      field("metadata", &R::metadata, kNoEquality),
                      field("protocol", &R::protocol, kNoEquality),
                      field("username", &R::username, kNoEquality),
                      field("password", &R::password, kNoEquality),
                      field("host", &R::host, kNoEquality),
                      field("port", &R::port, kNoEquality),
                      field("region", &R::region, kNoEquality)};
  }
};

struct WebSocketInfo {
  std::string url;
  std::string description;
  std::optional<Json> metadata;
  std::optional<TextMap<std::string>> headers;
  std::optional<Duration> timeout;
  std::optional<std::string> region;
  bool supportsPing = true;
  bool isSecure() const { return url.starts_with("wss://"); }
  static std::string textForm(const WebSocketInfo& w);
  static constexpr bool kXorHash = true;
  static constexpr std::string_view kName = "WebSocketInfo";
  static constexpr auto fields() {
    using R = WebSocketInfo;
    return std::tuple{field("url", &R::url),
                      field("description", &R::description),
                      field("metadata", &R::metadata, kNoEquality),
                      field("headers", &R::headers, kNoEquality | kSecret),
                      field("timeout", &R::timeout, kNoEquality),
                      field("region", &R::region, kNoEquality),
                      field("supportsPing", &R::supportsPing, kNoEquality)};
  }
};

struct SubscriptionEndpoint {
  std::string path;
  bool requiresToken = false;
  std::string method = "GET";
  std::string description;
  bool isEncrypt = false;
  static std::string textForm(const SubscriptionEndpoint& e) {
    return "SubscriptionEndpoint(path: " + e.path + ", method: " + e.method +
           ", encrypt: " + (e.isEncrypt ? "true" : "false") + ")";
  }
  static constexpr std::string_view kName = "SubscriptionEndpoint";
  static constexpr auto fields() {
    using R = SubscriptionEndpoint;
    return std::tuple{field("path", &R::path), field("requiresToken", &R::requiresToken),
                      field("method", &R::method), field("description", &R::description),
                      field("isEncrypt", &R::isEncrypt)};
  }
};

struct SubscriptionUrlInfo {
  std::string url;
  std::string description;
  std::optional<Json> metadata;  // always none
  TextMap<SubscriptionEndpoint> endpoints;
  bool encrypt = false;
  static std::string textForm(const SubscriptionUrlInfo& s);
  static constexpr bool kXorHash = true;
  static constexpr std::string_view kName = "SubscriptionUrlInfo";
  static constexpr auto fields() {
    using R = SubscriptionUrlInfo;
    return std::tuple{field("url", &R::url), field("description", &R::description),
                      field("metadata", &R::metadata, kNoEquality),
                      field("endpoints", &R::endpoints, kNoEquality),
                      field("encrypt", "supportEncrypt", &R::encrypt, kNoEquality)};
  }
};

struct RemoteSubscriptionConfig {
  std::vector<SubscriptionUrlInfo> urls;
  bool enableEncrypt = true;
  std::string preferredEncryptVersion = "v2";
  static std::string textForm(const RemoteSubscriptionConfig& s) {
    return "SubscriptionInfo(urls: " + std::to_string(s.urls.size()) +
           ", encrypt: " + (s.enableEncrypt ? "true" : "false") + ")";
  }
  static constexpr std::string_view kName = "RemoteSubscriptionConfig";
  static constexpr auto fields() {
    using R = RemoteSubscriptionConfig;
    return std::tuple{field("urls", &R::urls), field("enableEncrypt", &R::enableEncrypt),
                      field("preferredEncryptVersion", &R::preferredEncryptVersion)};
  }
};

// The newest build for one platform. The text form never shows the download URL.
struct UpdatePlatformInfo {
  std::string version;
  std::string url;
  bool force = false;
  std::optional<std::string> sha256;
  static std::string textForm(const UpdatePlatformInfo& u) {
    return "UpdatePlatformInfo(version: " + u.version + ", force: " + (u.force ? "true" : "false") +
           ", sha256: " + (u.sha256 ? "[present]" : "[missing]") + ")";
  }
  static constexpr std::string_view kName = "UpdatePlatformInfo";
  static constexpr auto fields() {
    using R = UpdatePlatformInfo;
    return std::tuple{field("version", &R::version), field("url", &R::url),
                      field("force", &R::force), field("sha256", &R::sha256)};
  }
};

struct UpdateRichConfig {
  std::optional<std::string> minVersion;
  std::optional<std::string> changelog;
  TextMap<UpdatePlatformInfo> latest;
  std::string source = "oss";  // "panel" or "oss"
  static std::string textForm(const UpdateRichConfig& u);
  static constexpr std::string_view kName = "UpdateRichConfig";
  static constexpr auto fields() {
    using R = UpdateRichConfig;
    return std::tuple{field("minVersion", &R::minVersion), field("changelog", &R::changelog),
                      field("latest", &R::latest), field("source", &R::source)};
  }
};

struct ConfigMetadata {
  std::vector<std::string> sources;
  Timestamp lastUpdated;
  std::string version = "1.0.0";
  Json statistics = Json::object();
  static constexpr std::string_view kName = "ConfigMetadata";
  static constexpr auto fields() {
    using R = ConfigMetadata;
    return std::tuple{field("sources", &R::sources), field("lastUpdated", &R::lastUpdated),
                      field("version", &R::version), field("statistics", &R::statistics)};
  }
};

struct PanelConfiguration {
  TextMap<std::vector<ConfigEntry>> providers;
  std::optional<std::string> currentProvider;
  static std::string textForm(const PanelConfiguration& p);
  static constexpr std::string_view kName = "PanelConfiguration";
  static constexpr auto fields() {
    return std::tuple{field("providers", &PanelConfiguration::providers),
                      field("currentProvider", &PanelConfiguration::currentProvider)};
  }
};

struct ParsedConfiguration {
  std::optional<std::string> panelType;
  PanelConfiguration panels;
  std::vector<ProxyInfo> proxies;
  std::vector<WebSocketInfo> ws;
  std::optional<UpdateRichConfig> update;
  std::optional<RemoteSubscriptionConfig> subscription;
  Timestamp parsedAt;
  std::string sourceId;
  ConfigMetadata metadata;
  static std::string textForm(const ParsedConfiguration& c);
  static constexpr std::string_view kName = "ParsedConfiguration";
  static constexpr auto fields() {
    using R = ParsedConfiguration;
    return std::tuple{field("panelType", &R::panelType), field("panels", &R::panels),
                      field("proxies", &R::proxies),     field("ws", &R::ws),
                      field("update", &R::update),       field("subscription", &R::subscription),
                      field("parsedAt", &R::parsedAt),   field("sourceId", &R::sourceId),
                      field("metadata", &R::metadata)};
  }
};

// Reads one decoded remote configuration. `fallbackPanelType` is used when neither "panelType"
// nor "panel_type" is a non-empty text; `now` stamps parsedAt (and a missing lastUpdated).
// A wrong kind anywhere but in "update" fails with JsonReadError; a bad update section is
// dropped, a bad platform entry skipped.
ParsedConfiguration parsedConfigurationFromJson(const Json& json,
                                                const std::optional<std::string>& fallbackPanelType,
                                                const Timestamp& now, std::string sourceId);
ProxyInfo proxyInfoFromJson(const Json& json);
WebSocketInfo webSocketInfoFromJson(const Json& json);
UpdateRichConfig updateRichConfigFromJson(const Json& json);
UpdatePlatformInfo updatePlatformInfoFromJson(const Json& json);
RemoteSubscriptionConfig remoteSubscriptionConfigFromJson(const Json& json);

// Read-only views over a remote configuration, with text forms for logs.
std::string panelServiceText(const ParsedConfiguration& c);
std::string proxyServiceText(const ParsedConfiguration& c);
std::string webSocketServiceText(const ParsedConfiguration& c);

// A host as logs may show it: first and last characters around "***".
std::string maskHostForText(std::string_view host);

struct DomainRacingResult {
  std::string domain;
  bool viaProxy = false;
  std::optional<std::string> proxy;
  std::int64_t responseTime = 0;
  static std::string textForm(const DomainRacingResult& r);
  static constexpr std::string_view kName = "DomainRacingResult";
  static constexpr auto fields() {
    using R = DomainRacingResult;
    return std::tuple{field("domain", &R::domain), field("viaProxy", &R::viaProxy),
                      field("proxy", &R::proxy), field("responseTime", &R::responseTime)};
  }
};

struct DomainTestResult {
  std::string domain;
  bool success = false;
  std::int64_t responseTime = 0;
  std::optional<std::string> error;
  bool viaProxy = false;
  std::optional<std::string> proxy;
  static std::string textForm(const DomainTestResult& r);
  static constexpr std::string_view kName = "DomainTestResult";
  static constexpr auto fields() {
    using R = DomainTestResult;
    return std::tuple{field("domain", &R::domain),
                      field("success", &R::success),
                      field("responseTime", &R::responseTime),
                      field("error", &R::error),
                      field("viaProxy", &R::viaProxy),
                      field("proxy", &R::proxy)};
  }
};

struct UnlockResult {
  UnlockService service = UnlockService::netflix;
  UnlockStatus status = UnlockStatus::unchecked;
  std::optional<std::string> region;
  std::optional<UnlockReason> reason;
  std::optional<std::string> detail;
  static std::string textForm(const UnlockResult& r);
  static constexpr std::string_view kName = "UnlockResult";
  static constexpr auto fields() {
    using R = UnlockResult;
    return std::tuple{field("service", &R::service), field("status", &R::status),
                      field("region", &R::region), field("reason", &R::reason),
                      field("detail", &R::detail)};
  }
};

struct InitializationState {
  InitializationStatus status = InitializationStatus::idle;
  std::optional<std::string> currentDomain;
  std::optional<std::string> errorMessage;
  std::optional<std::int64_t> latency;
  std::optional<Timestamp> lastChecked;
  std::optional<std::string> currentStepDescription;
  static constexpr std::string_view kName = "InitializationState";
  static constexpr auto fields() {
    using R = InitializationState;
    return std::tuple{field("status", &R::status),
                      field("currentDomain", &R::currentDomain),
                      field("errorMessage", &R::errorMessage),
                      field("latency", &R::latency),
                      field("lastChecked", &R::lastChecked),
                      field("currentStepDescription", &R::currentStepDescription)};
  }
};

struct DomainStatusState {
  DomainStatus status = DomainStatus::checking;
  std::optional<std::string> currentDomain;
  std::optional<std::string> error;
  std::optional<Timestamp> lastChecked;
  std::optional<std::int64_t> latency;
  std::vector<std::string> availableDomains;
  bool isReady() const { return status == DomainStatus::success && currentDomain.has_value(); }
  static std::string textForm(const DomainStatusState& s);
  static constexpr std::string_view kName = "DomainStatusState";
  static constexpr auto fields() {
    using R = DomainStatusState;
    return std::tuple{
        field("status", &R::status),   field("currentDomain", &R::currentDomain),
        field("error", &R::error),     field("lastChecked", &R::lastChecked),
        field("latency", &R::latency), field("availableDomains", &R::availableDomains)};
  }
};

// The panel SDK's HTTP settings. The text form names four fields only.
struct HttpConfig {
  std::optional<std::string> userAgent;
  bool enableCertificatePinning = false;
  std::optional<std::string> certificatePath;
  bool ignoreCertificateHostname = false;
  std::optional<std::string> proxyUrl;
  std::optional<std::string> fallbackProxyUrl;
  std::chrono::seconds connectTimeout{10};
  std::chrono::seconds receiveTimeout{30};
  std::chrono::seconds sendTimeout{30};
  static std::string textForm(const HttpConfig& h);
  static constexpr std::string_view kName = "HttpConfig";
  static constexpr auto fields() {
    using R = HttpConfig;
    return std::tuple{field("userAgent", &R::userAgent),
                      field("enableCertificatePinning", &R::enableCertificatePinning),
                      field("certificatePath", &R::certificatePath),
                      field("ignoreCertificateHostname", &R::ignoreCertificateHostname),
                      field("proxyUrl", &R::proxyUrl),
                      field("fallbackProxyUrl", &R::fallbackProxyUrl)};
  }
};

}  // namespace vusk
