#include "models/remote_configuration.h"

#include <QString>

#include <algorithm>
#include <set>

#include "models/panel_json.h"

namespace vusk {

namespace {

const Json* member(const Json& j, const char* key) {
  const auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

template <class V>
void readKey(const Json& j, const char* key, V& out) {
  if (const Json* v = member(j, key)) {
    try {
      jsonRead(*v, out, {});
    } catch (const JsonReadError& e) {
      throw JsonReadError(std::string(key) + (e.path().empty() ? "" : "." + e.path()), e.reason());
    }
  }
}

void requireObject(const Json& j) {
  if (!j.is_object()) detail::throwKind("an object", j);
}

std::string trimmedText(const Json& v) {
  return QString::fromStdString(panel::jsonValueText(v)).trimmed().toStdString();
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

template <class T, class F>
std::vector<T> readList(const Json& j, const char* key, F read) {
  std::vector<T> out;
  const Json* list = member(j, key);
  if (!list) return out;
  if (!list->is_array()) throw JsonReadError(key, "expected a list");
  for (std::size_t i = 0; i < list->size(); ++i) {
    try {
      out.push_back(read((*list)[i]));
    } catch (const JsonReadError& e) {
      throw JsonReadError(std::string(key) + "[" + std::to_string(i) + "]" +
                              (e.path().empty() ? "" : "." + e.path()),
                          e.reason());
    }
  }
  return out;
}

ConfigEntry configEntryFromJson(const Json& j) {
  requireObject(j);
  ConfigEntry e;
  readKey(j, "url", e.url);
  readKey(j, "description", e.description);
  if (const Json* m = member(j, "metadata")) {
    if (!m->is_object()) throw JsonReadError("metadata", "expected an object");
    e.metadata = *m;
  }
  return e;
}

SubscriptionEndpoint endpointFromJson(const Json& j) {
  SubscriptionEndpoint e;
  readKey(j, "path", e.path);
  readKey(j, "requiresToken", e.requiresToken);
  readKey(j, "method", e.method);
  readKey(j, "description", e.description);
  readKey(j, "isEncrypt", e.isEncrypt);
  return e;
}

SubscriptionUrlInfo subscriptionUrlInfoFromJson(const Json& j) {
  requireObject(j);
  SubscriptionUrlInfo s;
  readKey(j, "url", s.url);
  readKey(j, "description", s.description);
  if (const Json* endpoints = member(j, "endpoints")) {
    if (!endpoints->is_object()) throw JsonReadError("endpoints", "expected an object");
    for (const auto& [name, value] : endpoints->items())
      if (value.is_object()) s.endpoints.emplace(name, endpointFromJson(value));
  }
  readKey(j, "supportEncrypt", s.encrypt);
  return s;
}

}  // namespace

std::string maskHostForText(std::string_view host) {
  if (host.empty()) return {};
  const std::string masked = maskUrlForText("x://" + std::string(host));
  return masked.size() > 4 ? masked.substr(4) : masked;
}

ProxyInfo proxyInfoFromJson(const Json& j) {
  const ConfigEntry e = configEntryFromJson(j);
  ProxyInfo p{.url = e.url, .description = e.description, .metadata = e.metadata};
  readKey(j, "protocol", p.protocol);
  readKey(j, "username", p.username);
  readKey(j, "password", p.password);
  readKey(j, "host", p.host);
  if (const Json* port = member(j, "port")) {
    if (!port->is_number_integer()) throw JsonReadError("port", "expected an integer");
    p.port = detail::toInt64(*port);
  }
  readKey(j, "region", p.region);
  return p;
}

std::string ProxyInfo::textForm(const ProxyInfo& p) {
  return "ProxyInfo(url: " + maskUrlForText(p.url) + ", protocol: " + p.protocol +
         ", host: " + (p.host ? maskHostForText(*p.host) : std::string("null")) +
         ", port: " + (p.port ? std::to_string(*p.port) : std::string("null")) + ")";
}

WebSocketInfo webSocketInfoFromJson(const Json& j) {
  const ConfigEntry e = configEntryFromJson(j);
  WebSocketInfo w{.url = e.url, .description = e.description, .metadata = e.metadata};
  if (member(j, "headers")) {
    TextMap<std::string> headers;
    readKey(j, "headers", headers);
    w.headers = headers;
  }
  if (const Json* t = member(j, "timeout")) {
    if (!t->is_number_integer()) throw JsonReadError("timeout", "expected an integer");
    w.timeout = std::chrono::milliseconds(detail::toInt64(*t));
  }
  readKey(j, "region", w.region);
  readKey(j, "supportsPing", w.supportsPing);
  return w;
}

std::string WebSocketInfo::textForm(const WebSocketInfo& w) {
  return "WebSocketInfo(url: " + maskUrlForText(w.url) +
         ", protocol: " + (w.isSecure() ? "wss" : "ws") + ", region: " + w.region.value_or("null") +
         ")";
}

std::string SubscriptionUrlInfo::textForm(const SubscriptionUrlInfo& s) {
  return "SubscriptionUrlInfo(url: " + maskUrlForText(s.url) +
         ", encrypt: " + (s.encrypt ? "true" : "false") +
         ", endpoints: " + std::to_string(s.endpoints.size()) + ")";
}

RemoteSubscriptionConfig remoteSubscriptionConfigFromJson(const Json& j) {
  requireObject(j);
  RemoteSubscriptionConfig s;
  s.urls = readList<SubscriptionUrlInfo>(j, "urls", subscriptionUrlInfoFromJson);
  readKey(j, "enableEncrypt", s.enableEncrypt);
  readKey(j, "preferredEncryptVersion", s.preferredEncryptVersion);
  return s;
}

UpdatePlatformInfo updatePlatformInfoFromJson(const Json& j) {
  requireObject(j);
  UpdatePlatformInfo u;
  if (const Json* v = member(j, "version")) u.version = trimmedText(*v);
  if (const Json* v = member(j, "url")) u.url = trimmedText(*v);
  if (const Json* f = member(j, "force")) {
    if (f->is_boolean())
      u.force = f->get<bool>();
    else if (f->is_number())
      u.force = f->get<double>() != 0;
    else {
      const std::string t = lower(trimmedText(*f));
      u.force = t == "true" || t == "1" || t == "yes";
    }
  }
  if (const Json* v = member(j, "sha256")) {
    const std::string s = trimmedText(*v);
    if (!s.empty()) u.sha256 = s;
  }
  return u;
}

UpdateRichConfig updateRichConfigFromJson(const Json& j) {
  requireObject(j);
  UpdateRichConfig u;
  if (const Json* v = member(j, "min_version")) {
    const std::string s = trimmedText(*v);
    if (!s.empty()) u.minVersion = s;
  }
  if (const Json* v = member(j, "changelog")) u.changelog = panel::jsonValueText(*v);
  if (const Json* latest = member(j, "latest")) {
    if (!latest->is_object()) throw JsonReadError("latest", "expected an object");
    for (const auto& [platform, value] : latest->items()) {
      if (!value.is_object()) continue;
      try {
        u.latest.insert_or_assign(platform, updatePlatformInfoFromJson(value));
      } catch (const std::exception&) {
        // A platform entry that cannot be read is skipped.
      }
    }
  }
  if (const Json* v = member(j, "source"))
    u.source = lower(trimmedText(*v)) == "panel" ? "panel" : "oss";
  return u;
}

std::string UpdateRichConfig::textForm(const UpdateRichConfig& u) {
  std::string platforms;
  for (const auto& [name, info] : u.latest) platforms += (platforms.empty() ? "" : ", ") + name;
  return "UpdateRichConfig(platforms: " + platforms +
         ", minVersion: " + u.minVersion.value_or("null") + ")";
}

std::string PanelConfiguration::textForm(const PanelConfiguration& p) {
  std::string names;
  for (const auto& [name, entries] : p.providers) names += (names.empty() ? "" : ", ") + name;
  return "PanelConfiguration(currentProvider: " + p.currentProvider.value_or("null") +
         ", providers: " + names + ")";
}

ParsedConfiguration parsedConfigurationFromJson(const Json& json,
                                                const std::optional<std::string>& fallbackPanelType,
                                                const Timestamp& now, std::string sourceId) {
  requireObject(json);
  ParsedConfiguration c;
  for (const char* key : {"panelType", "panel_type"}) {
    const Json* v = member(json, key);
    if (v && v->is_string() && !v->get<std::string>().empty()) {
      c.panelType = v->get<std::string>();
      break;
    }
  }
  if (!c.panelType) c.panelType = fallbackPanelType;
  if (const Json* panels = member(json, "panels")) {
    if (!panels->is_object()) throw JsonReadError("panels", "expected an object");
    for (const auto& [type, value] : panels->items()) {
      if (!value.is_array()) continue;
      std::vector<ConfigEntry> entries;
      for (std::size_t i = 0; i < value.size(); ++i) {
        try {
          entries.push_back(configEntryFromJson(value[i]));
        } catch (const JsonReadError& e) {
          throw JsonReadError("panels." + type + "[" + std::to_string(i) + "]", e.reason());
        }
      }
      c.panels.providers.insert_or_assign(type, std::move(entries));
    }
  }
  c.panels.currentProvider = c.panelType;
  c.proxies = readList<ProxyInfo>(json, "proxy", proxyInfoFromJson);
  c.ws = readList<WebSocketInfo>(json, "ws", webSocketInfoFromJson);
  if (const Json* update = member(json, "update"); update && update->is_object()) {
    try {
      c.update = updateRichConfigFromJson(*update);
    } catch (const std::exception&) {
      c.update.reset();  // a bad update section only drops the update information
    }
  }
  if (const Json* sub = member(json, "subscription")) {
    if (!sub->is_object()) throw JsonReadError("subscription", "expected an object");
    try {
      c.subscription = remoteSubscriptionConfigFromJson(*sub);
    } catch (const JsonReadError& e) {
      throw JsonReadError("subscription" + (e.path().empty() ? "" : "." + e.path()), e.reason());
    }
  }
  c.parsedAt = now;
  c.sourceId = std::move(sourceId);
  c.metadata.lastUpdated = now;
  if (const Json* meta = member(json, "metadata")) {
    if (!meta->is_object()) throw JsonReadError("metadata", "expected an object");
    readKey(*meta, "sources", c.metadata.sources);
    if (const Json* t = member(*meta, "lastUpdated"); t && t->is_string()) {
      const QDateTime parsed =
          QDateTime::fromString(QString::fromStdString(t->get<std::string>()), Qt::ISODateWithMs);
      if (parsed.isValid()) c.metadata.lastUpdated = parsed;
    }
    readKey(*meta, "version", c.metadata.version);
    if (const Json* stats = member(*meta, "statistics")) {
      if (!stats->is_object()) throw JsonReadError("metadata.statistics", "expected an object");
      c.metadata.statistics = *stats;
    }
  }
  return c;
}

std::string ParsedConfiguration::textForm(const ParsedConfiguration& c) {
  return "ParsedConfiguration(panels: " + PanelConfiguration::textForm(c.panels) +
         ", proxies: " + std::to_string(c.proxies.size()) + ", ws: " + std::to_string(c.ws.size()) +
         ", update: " +
         (c.update && c.update->minVersion ? *c.update->minVersion : std::string("none")) +
         ", subscription: " + std::to_string(c.subscription ? c.subscription->urls.size() : 0) +
         ")";
}

std::string panelServiceText(const ParsedConfiguration& c) {
  std::size_t panels = 0;
  if (c.panels.currentProvider) {
    if (auto it = c.panels.providers.find(*c.panels.currentProvider);
        it != c.panels.providers.end())
      panels = it->second.size();
  }
  return "PanelService(provider: " + c.panels.currentProvider.value_or("null") +
         ", panels: " + std::to_string(panels) + ")";
}

std::string proxyServiceText(const ParsedConfiguration& c) {
  std::vector<std::string> protocols;
  for (const auto& p : c.proxies)
    if (std::find(protocols.begin(), protocols.end(), p.protocol) == protocols.end())
      protocols.push_back(p.protocol);
  std::string joined;
  for (const auto& p : protocols) joined += (joined.empty() ? "" : ", ") + p;
  return "ProxyService(proxies: " + std::to_string(c.proxies.size()) + ", protocols: " + joined +
         ")";
}

std::string webSocketServiceText(const ParsedConfiguration& c) {
  const auto secure =
      std::count_if(c.ws.begin(), c.ws.end(), [](const auto& w) { return w.isSecure(); });
  return "WebSocketService(webSockets: " + std::to_string(c.ws.size()) +
         ", secure: " + std::to_string(secure) +
         ", insecure: " + std::to_string(static_cast<long>(c.ws.size()) - secure) + ")";
}

namespace {
std::string route(bool viaProxy, const std::optional<std::string>& proxy) {
  return viaProxy ? " [代理: " + proxy.value_or("null") + "]" : std::string(" [直连]");
}
}  // namespace

std::string DomainRacingResult::textForm(const DomainRacingResult& r) {
  return "DomainRacingResult(domain: " + maskHostForText(r.domain) + route(r.viaProxy, r.proxy) +
         ", responseTime: " + std::to_string(r.responseTime) + "ms)";
}

std::string DomainTestResult::textForm(const DomainTestResult& r) {
  std::string out = "DomainTestResult(domain: " + maskHostForText(r.domain) +
                    route(r.viaProxy, r.proxy) + ", success: " + (r.success ? "true" : "false");
  if (!r.success && r.error) out += ", error: " + *r.error;
  return out + ", responseTime: " + std::to_string(r.responseTime) + "ms)";
}

std::string UnlockResult::textForm(const UnlockResult& r) {
  return "UnlockResult(" + std::string(enumName(r.service)) + ", " +
         std::string(enumName(r.status)) + ", region=" + r.region.value_or("null") +
         ", reason=" + (r.reason ? std::string(enumName(*r.reason)) : std::string("null")) +
         ", detail=" + r.detail.value_or("null") + ")";
}

std::string DomainStatusState::textForm(const DomainStatusState& s) {
  return "DomainStatusState(status: " + enumTextForm(s.status) + ", currentDomain: " +
         (s.currentDomain ? maskHostForText(*s.currentDomain) : std::string("null")) +
         ", isReady: " + (s.isReady() ? "true" : "false") +
         ", availableDomains: " + std::to_string(s.availableDomains.size()) +
         ", hasError: " + (s.error ? "true" : "false") + ")";
}

std::string HttpConfig::textForm(const HttpConfig& h) {
  return "HttpConfig(userAgent: " + h.userAgent.value_or("null") +
         ", enableCertificatePinning: " + (h.enableCertificatePinning ? "true" : "false") +
         ", ignoreCertificateHostname: " + (h.ignoreCertificateHostname ? "true" : "false") +
         ", proxyUrl: " + (h.proxyUrl ? maskUrlForText(*h.proxyUrl) : std::string("null")) + ")";
}

}  // namespace vusk
