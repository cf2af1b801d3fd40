/*
 * Copies this module's QString-based structs into the std::string-based records of namespace vusk,
 * one overload for the parsed remote configuration and one for the settings. Each overload fills a
 * fresh record part by part, converting texts and moving finished list items into place. Optional
 * parts that are absent in the source stay unset in the result. The copy is written out by hand,
 * so a field added to both sides stays at its default until a line is added here.
 */
#include "panel/model_records.h"

namespace vusk::board {
namespace {

// Keeps unset apart from empty: a set but empty text comes back as a set empty string.
std::optional<std::string> opt(const std::optional<QString>& s) {
  if (!s) return std::nullopt;
  return s->toStdString();
}

// The unqualified ConfigEntry is this module's own, the qualified one the shared record.
vusk::ConfigEntry entry(const ConfigEntry& e) {
  return {sstr(e.url), sstr(e.description), e.metadata};
}

}  // namespace

vusk::ParsedConfiguration toModelRecord(const ParsedConfiguration& c) {
  vusk::ParsedConfiguration m;
  m.panelType = sstr(c.panelType);
  for (const auto& [type, entries] : c.panels.providers) {
    std::vector<vusk::ConfigEntry> list;
    for (const auto& e : entries) list.push_back(entry(e));
    m.panels.providers.insert_or_assign(sstr(type), std::move(list));
  }
  m.panels.currentProvider = sstr(c.panels.currentProvider);
  for (const auto& p : c.proxies) {
    vusk::ProxyInfo x;
    x.url = sstr(p.url);
    x.description = sstr(p.description);
    x.metadata = p.metadata;
    x.protocol = sstr(p.protocol);
    x.username = opt(p.username);
    x.password = opt(p.password);
    x.host = opt(p.host);
    // Without a port the record keeps its default.
    if (p.port) x.port = *p.port;
    x.region = opt(p.region);
    m.proxies.push_back(std::move(x));
  }
  for (const auto& w : c.ws) {
    vusk::WebSocketInfo x;
    x.url = sstr(w.url);
    x.description = sstr(w.description);
    x.metadata = w.metadata;
    // A present but empty header map stays present; only an absent one is left unset.
    if (w.headers) {
      TextMap<std::string> h;
      for (const auto& [k, v] : *w.headers) h.insert_or_assign(sstr(k), sstr(v));
      x.headers = std::move(h);
    }
    // The explicit cast allows a coarser target unit, where the remainder is cut toward zero.
    if (w.timeout) x.timeout = std::chrono::duration_cast<Duration>(*w.timeout);
    x.region = opt(w.region);
    x.supportsPing = w.supportsPing;
    m.ws.push_back(std::move(x));
  }
  if (c.update) {
    vusk::UpdateRichConfig u;
    u.minVersion = opt(c.update->minVersion);
    u.changelog = opt(c.update->changelog);
    u.source = sstr(c.update->source);
    for (const auto& [k, p] : c.update->platforms)
      u.latest.insert_or_assign(
          sstr(k), vusk::UpdatePlatformInfo{sstr(p.version), sstr(p.url), p.force, opt(p.sha256)});
    m.update = std::move(u);
  }
  // An absent subscription stays unset, so readers can tell it from one that has no URLs.
  if (c.subscription) {
    vusk::RemoteSubscriptionConfig s;
    for (const auto& u : c.subscription->urls) {
      vusk::SubscriptionUrlInfo x;
      x.url = sstr(u.url);
      x.description = sstr(u.description);
      x.encrypt = u.supportEncrypt;
      // The endpoint is filled by position: swapping its two flags, or two of its texts, would
      // still compile.
      for (const auto& [k, e] : u.endpoints)
        x.endpoints.insert_or_assign(
            sstr(k), vusk::SubscriptionEndpoint{sstr(e.path), e.requiresToken, sstr(e.method),
                                                sstr(e.description), e.isEncrypt});
      s.urls.push_back(std::move(x));
    }
    s.enableEncrypt = c.subscription->enableEncrypt;
    s.preferredEncryptVersion = sstr(c.subscription->preferredEncryptVersion);
    m.subscription = std::move(s);
  }
  m.parsedAt = c.parsedAt;
  m.sourceId = sstr(c.sourceHash);
  for (const QString& s : c.metadata.sources) m.metadata.sources.push_back(sstr(s));
  m.metadata.lastUpdated = c.metadata.lastUpdated;
  m.metadata.version = sstr(c.metadata.version);
  m.metadata.statistics = c.metadata.statistics;
  return m;
}

// A source's own timeout is copied as it is; an unset one is not replaced here by the shared
// remoteConfig.timeout.
vusk::ConfigSettings toModelRecord(const ConfigSettings& s) {
  vusk::ConfigSettings m;
  m.provider = sstr(s.provider);
  m.apiPrefix = sstr(s.apiPrefix);
  for (const auto& src : s.remoteConfig.sources) {
    vusk::RemoteConfigSource x;
    x.name = sstr(src.name);
    x.url = sstr(src.url);
    if (src.headers) {
      TextMap<std::string> h;
      for (const auto& [k, v] : *src.headers) h.insert_or_assign(sstr(k), sstr(v));
      x.headers = std::move(h);
    }
    x.timeout = src.timeout;
    m.remoteConfig.sources.push_back(std::move(x));
  }
  m.remoteConfig.maxRetries = s.remoteConfig.maxRetries;
  m.remoteConfig.timeout = s.remoteConfig.timeout;
  m.remoteConfig.retryDelay = s.remoteConfig.retryDelay;
  m.subscription.preferEncrypt = s.subscription.preferEncrypt;
  m.log.enabled = s.log.enabled;
  m.log.level = sstr(s.log.level);
  m.log.prefix = sstr(s.log.prefix);
  return m;
}

}  // namespace vusk::board
