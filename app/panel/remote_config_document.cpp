/*
 * Turns a remote configuration document into typed records and writes those records back as JSON
 * or as short log texts. A legacy document first goes through normalizeLegacyRemoteConfig, which
 * rewrites it to the current layout; parsedConfigurationFromJson then reads that layout section by
 * section through the small read helpers. Most sections are strict, so a value of the wrong type
 * throws DocumentTypeError and ends the whole parse, while the update section is lenient and is
 * dropped or thinned out instead. The ToJson functions build the written form from the inside out,
 * each one using those for its nested records. The only state shared between calls is the atomic
 * counter behind sourceHash.
 */
#include "panel/remote_config_document.h"

#include <QTimeZone>
#include <atomic>

#include "foundation/redaction.h"
#include "panel/panel_errors.h"

namespace vusk::board {
namespace {

QString quoted(const char* key) { return u'"' + QString::fromUtf8(key) + u'"'; }

// Treats a key with a null value like a missing key, so the typed readers below give "none" for
// both. When obj is no object the answer is false too, and those readers return none instead of
// throwing.
bool present(const Json& obj, const char* key) {
  return obj.is_object() && obj.contains(key) && !obj.at(key).is_null();
}

// Three outcomes that callers rely on: missing or null gives none, a text gives its value (an
// empty text stays a value), and anything else throws with the key's name in the message.
std::optional<QString> typedText(const Json& obj, const char* key) {
  if (!present(obj, key)) return std::nullopt;
  const Json& v = obj.at(key);
  if (!v.is_string()) throw DocumentTypeError(quoted(key) + QStringLiteral(" must be a text"));
  return qstr(v.get<std::string>());
}
QString typedTextOr(const Json& obj, const char* key, const QString& def) {
  return typedText(obj, key).value_or(def);
}
std::optional<int> typedInt(const Json& obj, const char* key) {
  if (!present(obj, key)) return std::nullopt;
  const Json& v = obj.at(key);
  // Only JSON integers pass: 8080 is accepted, while 8080.5, 8080.0 and "8080" throw.
  if (!v.is_number_integer())
    throw DocumentTypeError(quoted(key) + QStringLiteral(" must be an integer"));
  return static_cast<int>(v.get<std::int64_t>());
}
std::optional<bool> typedBool(const Json& obj, const char* key) {
  if (!present(obj, key)) return std::nullopt;
  const Json& v = obj.at(key);
  if (!v.is_boolean()) throw DocumentTypeError(quoted(key) + QStringLiteral(" must be a bool"));
  return v.get<bool>();
}
// Returns a copy of the nested object, so the result does not depend on the lifetime of the
// document. Callers keep the optional in the if statement, which holds the copy alive while they
// iterate over it.
std::optional<Json> typedObject(const Json& obj, const char* key) {
  if (!present(obj, key)) return std::nullopt;
  const Json& v = obj.at(key);
  if (!v.is_object()) throw DocumentTypeError(quoted(key) + QStringLiteral(" must be an object"));
  return v;
}
std::optional<Json> typedList(const Json& obj, const char* key) {
  if (!present(obj, key)) return std::nullopt;
  const Json& v = obj.at(key);
  if (!v.is_array()) throw DocumentTypeError(quoted(key) + QStringLiteral(" must be a list"));
  return v;
}
// Hands back the same reference it was given, so the check can be nested inside a reader call. The
// item must outlive the result; `list` serves only for the error message.
const Json& requireObjectItem(const Json& item, const char* list) {
  if (!item.is_object())
    throw DocumentTypeError(quoted(list) + QStringLiteral(" items must be objects"));
  return item;
}

QString isoText(const QDateTime& t) { return t.toString(Qt::ISODateWithMs); }

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Tries the text as ISO with milliseconds, then as plain ISO, and last with every space turned
// into "T". Blank or unreadable text gives none rather than an exception, so callers choose their
// own fallback.
std::optional<QDateTime> parseDateTime(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
  if (!d.isValid()) {
    QString s = t;
    s.replace(u' ', u'T');
    d = QDateTime::fromString(s, Qt::ISODateWithMs);
  }
  if (!d.isValid()) return std::nullopt;
  return d;
}

ConfigEntry readEntry(const Json& o) {
  ConfigEntry e;
  e.url = typedTextOr(o, "url", {});
  e.description = typedTextOr(o, "description", {});
  e.metadata = typedObject(o, "metadata");
  return e;
}

// A missing protocol becomes "http", but an empty one stays empty. The optional fields keep "not
// given" apart from "given as empty text", which lets proxyInfoToJson leave out exactly the keys
// that were absent.
ProxyInfo readProxy(const Json& o) {
  ProxyInfo p;
  p.url = typedTextOr(o, "url", {});
  p.description = typedTextOr(o, "description", {});
  p.metadata = typedObject(o, "metadata");
  p.protocol = typedTextOr(o, "protocol", QStringLiteral("http"));
  p.username = typedText(o, "username");
  p.password = typedText(o, "password");
  p.host = typedText(o, "host");
  p.port = typedInt(o, "port");
  p.region = typedText(o, "region");
  return p;
}

WebSocketInfo readWs(const Json& o) {
  WebSocketInfo w;
  w.url = typedTextOr(o, "url", {});
  w.description = typedTextOr(o, "description", {});
  w.metadata = typedObject(o, "metadata");
  // Absent headers leave w.headers unset, while an empty object gives a set but empty list. The
  // difference survives writing: webSocketInfoToJson emits "headers" only when the optional is
  // set.
  if (auto h = typedObject(o, "headers")) {
    NamedList<QString> headers;
    for (auto it = h->begin(); it != h->end(); ++it) {
      // A null header value throws as well; the rule that null means missing holds for named
      // fields, not for the entries of this map.
      if (!it.value().is_string())
        throw DocumentTypeError(QStringLiteral("\"headers\" values must be texts"));
      headers.emplace_back(qstr(it.key()), qstr(it.value().get<std::string>()));
    }
    w.headers = headers;
  }
  if (auto t = typedInt(o, "timeout")) w.timeout = std::chrono::milliseconds(*t);
  w.region = typedText(o, "region");
  w.supportsPing = typedBool(o, "supportsPing").value_or(true);
  return w;
}

std::optional<QString> noneWhenEmpty(QString s) {
  if (s.isEmpty()) return std::nullopt;
  return s;
}

// Reads without the typed helpers, so a value of an unexpected type is converted where possible
// rather than refused outright. An exception that still escapes from the top-level fields costs
// only the update section, because parsedConfigurationFromJson catches it.
UpdateRichConfig readUpdate(const Json& o) {
  UpdateRichConfig u;
  if (o.contains("min_version")) u.minVersion = noneWhenEmpty(trimmedTextOf(o["min_version"]));
  if (o.contains("changelog")) u.changelog = textOf(o["changelog"]);
  // Any source other than "panel", compared without regard to case, falls back to "oss": "PANEL"
  // gives "panel", while "beta" or a missing key gives "oss".
  u.source = o.contains("source") && trimmedTextOf(o["source"]).toLower() == u"panel"
                 ? QStringLiteral("panel")
                 : QStringLiteral("oss");
  if (o.contains("latest") && o["latest"].is_object()) {
    for (auto it = o["latest"].begin(); it != o["latest"].end(); ++it) {
      if (!it.value().is_object()) continue;
      // The guard sits inside the loop so that a failure ends one platform and not the section.
      // info is appended as the last step, so a half-read entry never reaches the list.
      try {
        const Json& p = it.value();
        UpdatePlatformInfo info;
        info.version = p.contains("version") ? trimmedTextOf(p["version"]) : QString();
        info.url = p.contains("url") ? trimmedTextOf(p["url"]) : QString();
        info.force = p.contains("force") && lenientBool(p["force"]);
        if (p.contains("sha256")) info.sha256 = noneWhenEmpty(trimmedTextOf(p["sha256"]));
        u.platforms.emplace_back(qstr(it.key()), info);
      } catch (const std::exception&) {
        // A platform entry that cannot be read is left out; its neighbours stay.
      }
    }
  }
  return u;
}

SubscriptionEndpoint readEndpoint(const Json& o) {
  SubscriptionEndpoint e;
  e.path = typedTextOr(o, "path", {});
  e.requiresToken = typedBool(o, "requiresToken").value_or(false);
  e.method = typedTextOr(o, "method", QStringLiteral("GET"));
  e.description = typedTextOr(o, "description", {});
  e.isEncrypt = typedBool(o, "isEncrypt").value_or(false);
  return e;
}

// The encryption defaults differ by level: without a value, enableEncrypt for the whole section is
// true, but supportEncrypt of a single URL and isEncrypt of an endpoint are false.
RemoteSubscriptionConfig readSubscription(const Json& o) {
  RemoteSubscriptionConfig s;
  if (auto urls = typedList(o, "urls")) {
    for (const Json& item : *urls) {
      const Json& u = requireObjectItem(item, "urls");
      SubscriptionUrlInfo info;
      info.url = typedTextOr(u, "url", {});
      info.description = typedTextOr(u, "description", {});
      info.supportEncrypt = typedBool(u, "supportEncrypt").value_or(false);
      // An endpoint that is no object is skipped silently, whereas a URL item that is no object
      // throws above. Wrongly typed fields inside an endpoint object still throw through
      // readEndpoint.
      if (auto eps = typedObject(u, "endpoints"))
        for (auto it = eps->begin(); it != eps->end(); ++it)
          if (it.value().is_object())
            info.endpoints.emplace_back(qstr(it.key()), readEndpoint(it.value()));
      s.urls.push_back(std::move(info));
    }
  }
  s.enableEncrypt = typedBool(o, "enableEncrypt").value_or(true);
  s.preferredEncryptVersion = typedTextOr(o, "preferredEncryptVersion", QStringLiteral("v2"));
  return s;
}

// An empty object is valid input and gives no sources, version "1.0.0", empty statistics and `now`
// as lastUpdated.
ConfigMetadata readMetadata(const Json& o, const QDateTime& now) {
  ConfigMetadata m;
  if (auto src = typedList(o, "sources")) {
    for (const Json& s : *src) {
      if (!s.is_string())
        throw DocumentTypeError(QStringLiteral("\"sources\" items must be texts"));
      m.sources << qstr(s.get<std::string>());
    }
  }
  // Set first as the fallback, then replaced only if the document's text can be read as a date. A
  // text such as "soon" therefore keeps `now`, but a lastUpdated that is a number throws.
  m.lastUpdated = now;
  if (auto lu = typedText(o, "lastUpdated"))
    if (auto d = parseDateTime(*lu)) m.lastUpdated = *d;
  m.version = typedTextOr(o, "version", QStringLiteral("1.0.0"));
  m.statistics = typedObject(o, "statistics").value_or(Json::object());
  return m;
}

// The value comes from a process-wide counter and not from the document, so parsing the same
// document again draws a new one. fetch_add returns the count before the addition, which makes the
// first result 1540483477 % 1073741823 = 466741654. The atomic lets parses on several threads draw
// without a lock, and unsigned wrap-around is well defined.
QString nextIdentityHash() {
  static std::atomic<quint64> counter{0x5bd1e995ULL};
  const quint64 n = counter.fetch_add(0x9e3779b97f4a7c15ULL);
  return QString::number(n % 1073741823ULL);
}

}  // namespace

// Matches the type exactly, case included, and stops at the first hit. The entries are copied, so
// the result stays valid when the configuration changes or goes away.
std::vector<ConfigEntry> PanelConfiguration::entriesOf(const QString& type) const {
  for (const auto& [k, v] : providers)
    if (k == type) return v;
  return {};
}

QString ConfigEntry::toString() const {
  return QStringLiteral("ConfigEntry(url: ") + redactUrl(url) + QStringLiteral(", description: ") +
         description + u')';
}

QString ProxyInfo::toString() const {
  return QStringLiteral("ProxyInfo(url: ") + redactUrl(url) + QStringLiteral(", protocol: ") +
         protocol + QStringLiteral(", host: ") + (host ? maskHost(*host) : QStringLiteral("null")) +
         QStringLiteral(", port: ") + (port ? QString::number(*port) : QStringLiteral("null")) +
         u')';
}

QString WebSocketInfo::toString() const {
  return QStringLiteral("WebSocketInfo(url: ") + redactUrl(url) + QStringLiteral(", protocol: ") +
         (isSecure() ? QStringLiteral("wss") : QStringLiteral("ws")) +
         QStringLiteral(", region: ") + region.value_or(QStringLiteral("null")) + u')';
}

QString UpdatePlatformInfo::toString() const {
  return QStringLiteral("UpdatePlatformInfo(version: ") + version + QStringLiteral(", force: ") +
         boolText(force) + QStringLiteral(", sha256: ") +
         (sha256 ? QStringLiteral("[present]") : QStringLiteral("[missing]")) + u')';
}

QString UpdateRichConfig::toString() const {
  QStringList names;
  for (const auto& [name, info] : platforms) names << name;
  return QStringLiteral("UpdateRichConfig(platforms: ") + names.join(QStringLiteral(", ")) +
         QStringLiteral(", minVersion: ") + minVersion.value_or(QStringLiteral("null")) + u')';
}

QString SubscriptionEndpoint::toString() const {
  return QStringLiteral("SubscriptionEndpoint(path: ") + path + QStringLiteral(", method: ") +
         method + QStringLiteral(", encrypt: ") + boolText(isEncrypt) + u')';
}

QString SubscriptionUrlInfo::toString() const {
  return QStringLiteral("SubscriptionUrlInfo(url: ") + redactUrl(url) +
         QStringLiteral(", encrypt: ") + boolText(supportEncrypt) +
         QStringLiteral(", endpoints: ") + QString::number(endpoints.size()) + u')';
}

QString RemoteSubscriptionConfig::toString() const {
  return QStringLiteral("SubscriptionInfo(urls: ") + QString::number(urls.size()) +
         QStringLiteral(", encrypt: ") + boolText(enableEncrypt) + u')';
}

QString PanelConfiguration::toString() const {
  QStringList names;
  for (const auto& [name, entries] : providers) names << name;
  return QStringLiteral("PanelConfiguration(currentProvider: ") + currentProvider +
         QStringLiteral(", providers: ") + names.join(QStringLiteral(", ")) + u')';
}

// An update section without a minimum version prints "none" just like a missing section, and a
// missing subscription counts as 0 URLs, so this text cannot tell those cases apart.
QString ParsedConfiguration::toString() const {
  const QString minVersion =
      update && update->minVersion ? *update->minVersion : QStringLiteral("none");
  return QStringLiteral("ParsedConfiguration(panels: ") + panels.toString() +
         QStringLiteral(", proxies: ") + QString::number(proxies.size()) +
         QStringLiteral(", ws: ") + QString::number(ws.size()) + QStringLiteral(", update: ") +
         minVersion + QStringLiteral(", subscription: ") +
         QString::number(subscription ? subscription->urls.size() : 0) + u')';
}

// The count covers the current provider only. It is 0 when that provider has no list, even if
// other providers have entries.
QString panelServiceText(const ParsedConfiguration& c) {
  return QStringLiteral("PanelService(provider: ") + c.panels.currentProvider +
         QStringLiteral(", panels: ") +
         QString::number(c.panels.entriesOf(c.panels.currentProvider).size()) + u')';
}

// Protocols keep the order of their first appearance and are compared with case: http, socks5,
// http gives "http, socks5", while "HTTP" next to "http" is listed separately.
QString proxyServiceText(const ParsedConfiguration& c) {
  QStringList protocols;
  for (const auto& p : c.proxies)
    if (!protocols.contains(p.protocol)) protocols << p.protocol;
  return QStringLiteral("ProxyService(proxies: ") + QString::number(c.proxies.size()) +
         QStringLiteral(", protocols: ") + protocols.join(QStringLiteral(", ")) + u')';
}

QString webSocketServiceText(const ParsedConfiguration& c) {
  qsizetype secure = 0;
  for (const auto& w : c.ws)
    if (w.isSecure()) ++secure;
  return QStringLiteral("WebSocketService(webSockets: ") + QString::number(c.ws.size()) +
         QStringLiteral(", secure: ") + QString::number(secure) + QStringLiteral(", insecure: ") +
         QString::number(c.ws.size() - secure) + u')';
}

// The fields are listed by hand, so a new field that comes from the document must be added here.
// The defaulted operator== is no substitute, since it also compares parsedAt and sourceHash, which
// each parse sets anew.
bool ParsedConfiguration::sameContent(const ParsedConfiguration& o) const {
  return panelType == o.panelType && panels == o.panels && proxies == o.proxies && ws == o.ws &&
         update == o.update && subscription == o.subscription && metadata == o.metadata;
}

// The layouts are tested in a fixed order and the first match wins: "domains", then any key of the
// current layout, then "panel_urls". A document with none of them gives none. The result is only
// rearranged here; the types inside the sections are checked later by parsedConfigurationFromJson.
std::optional<Json> normalizeLegacyRemoteConfig(const Json& document) {
  if (!document.is_object()) return std::nullopt;
  if (document.contains("domains")) {
    const Json& d = document["domains"];
    std::vector<Json> values;
    // A null "domains" counts as an empty list and still yields a configuration, with an empty
    // entry list under its panel type.
    if (d.is_array()) {
      for (const Json& v : d) values.push_back(v);
    } else if (!d.is_null()) {
      throw DocumentTypeError(QStringLiteral("\"domains\" must be a list"));
    }
    const QStringList list = normalizePanelDomains(values);
    // The type stays "xboard" when "panel_type" is missing, null or empty; only a non-empty text
    // replaces it.
    QString type = QStringLiteral("xboard");
    if (document.contains("panel_type")) {
      const Json& t = document["panel_type"];
      if (t.is_string()) {
        if (!t.get<std::string>().empty()) type = qstr(t.get<std::string>());
      } else if (!t.is_null()) {
        throw DocumentTypeError(QStringLiteral("\"panel_type\" must be a text"));
      }
    }
    Json entries = Json::array();
    for (const QString& a : list)
      entries.push_back(Json{{"url", sstr(a)}, {"description", sstr(a)}});
    Json result = Json::object();
    result["panelType"] = sstr(type);
    result["panels"] = Json{{sstr(type), entries}};
    // Carries over the remaining keys, such as "update" or "ws", unchanged. It runs after the
    // built keys are set, so a document that also has its own "panels" or "panelType" ends up with
    // those values.
    for (auto it = document.begin(); it != document.end(); ++it) {
      if (it.key() == "domains" || it.key() == "panel_type") continue;
      result[it.key()] = it.value();
    }
    return result;
  }
  // One of these keys is enough, even with a null value, and the document is returned as it is.
  // "update" is not among them, so a document holding nothing but "update" yields none.
  for (const char* k : {"panels", "proxy", "ws", "onlineSupport", "subscription"})
    if (document.contains(k)) return document;
  if (document.contains("panel_urls")) {
    const Json& p = document["panel_urls"];
    // Unlike a null "domains", a null "panel_urls" means that there is no remote configuration at
    // all.
    if (p.is_null()) return std::nullopt;
    if (!p.is_array()) throw DocumentTypeError(QStringLiteral("\"panel_urls\" must be a list"));
    Json entries = Json::array();
    for (const Json& v : p) {
      const std::string t = sstr(textOf(v));
      entries.push_back(Json{{"url", t}, {"description", t}});
    }
    Json result = Json::object();
    // The type is fixed in this layout; a "panel_type" in the document is not read.
    result["panelType"] = "xboard";
    result["panels"] = Json{{"xboard", entries}};
    // Only the keys named here are carried over and others are dropped, in contrast to the
    // "domains" layout, which keeps everything. A further key for this layout has to be added to
    // the list.
    for (const char* k : {"announcement", "maintenance", "update", "contact", "features",
                          "config_version", "ticket"})
      if (document.contains(k)) result[k] = document[k];
    return result;
  }
  return std::nullopt;
}

// Expects the current layout and does not call normalizeLegacyRemoteConfig itself. A throw from a
// strict section leaves the caller without any result, never with a partial one.
ParsedConfiguration parsedConfigurationFromJson(const Json& document,
                                                const QString& defaultPanelType,
                                                const QDateTime& now) {
  if (!document.is_object())
    throw DocumentTypeError(QStringLiteral("the document must be an object"));
  ParsedConfiguration c;
  const QString a = typedTextOr(document, "panelType", {});
  const QString b = typedTextOr(document, "panel_type", {});
  // "panelType" wins over "panel_type", and an empty text counts as missing. Both keys have been
  // type-checked by now, so a numeric "panel_type" throws even when "panelType" would have been
  // used.
  c.panelType = !a.isEmpty() ? a : !b.isEmpty() ? b : defaultPanelType;
  if (auto panels = typedObject(document, "panels")) {
    for (auto it = panels->begin(); it != panels->end(); ++it) {
      // A provider whose value is no list is skipped, but inside a list an item that is no object
      // throws.
      if (!it.value().is_array()) continue;
      std::vector<ConfigEntry> entries;
      for (const Json& item : it.value())
        entries.push_back(readEntry(requireObjectItem(item, "panels")));
      c.panels.providers.emplace_back(qstr(it.key()), std::move(entries));
    }
  }
  // Set without checking that providers has such a key; entriesOf then returns an empty list for
  // it.
  c.panels.currentProvider = c.panelType;
  if (auto list = typedList(document, "proxy"))
    for (const Json& item : *list) c.proxies.push_back(readProxy(requireObjectItem(item, "proxy")));
  if (auto list = typedList(document, "ws"))
    for (const Json& item : *list) c.ws.push_back(readWs(requireObjectItem(item, "ws")));
  // Tested by hand instead of with typedObject, because an update section of the wrong type is to
  // be ignored here and typedObject would throw.
  if (document.contains("update") && document["update"].is_object()) {
    try {
      c.update = readUpdate(document["update"]);
    } catch (const std::exception&) {
      c.update.reset();
    }
  }
  if (auto s = typedObject(document, "subscription")) c.subscription = readSubscription(*s);
  c.parsedAt = now;
  c.sourceHash = nextIdentityHash();
  // Missing metadata is read as an empty object, so the defaults in readMetadata apply. It gets
  // the same `now` as parsedAt, so a fallback lastUpdated equals the parse time.
  c.metadata = readMetadata(typedObject(document, "metadata").value_or(Json::object()), now);
  return c;
}

// Rewrites a readable date to the one form that isoText produces: "2024-01-02T03:04:05Z" becomes
// "2024-01-02T03:04:05.000Z".
std::optional<QString> tryParseDateTime(const QString& text) {
  auto d = parseDateTime(text);
  if (!d) return std::nullopt;
  return isoText(*d);
}

bool jsonDeepEqual(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    // With equal sizes, finding each key of a in b is enough: keys are unique within an object, so
    // b cannot hold an extra one.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !jsonDeepEqual(it.value(), *other)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!jsonDeepEqual(a[i], b[i])) return false;
    return true;
  }
  // Numbers are compared as doubles, so 1 equals 1.0 whatever their JSON number types. Integers
  // beyond 2^53 are rounded on the way, and 9007199254740993 compares equal to 9007199254740992.
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  return a == b;
}

// Sets the pattern for the writers: plain fields are always written, optional ones only when set.
// An omitted key reads back as none, so absence survives a round trip.
Json configEntryToJson(const ConfigEntry& e) {
  Json j = Json::object();
  j["url"] = sstr(e.url);
  j["description"] = sstr(e.description);
  if (e.metadata) j["metadata"] = *e.metadata;
  return j;
}

// Unlike toString(), this form contains the username and password in plain text and the full URL,
// so its output does not belong in a log.
Json proxyInfoToJson(const ProxyInfo& p) {
  Json j = Json::object();
  j["url"] = sstr(p.url);
  j["description"] = sstr(p.description);
  if (p.metadata) j["metadata"] = *p.metadata;
  j["protocol"] = sstr(p.protocol);
  if (p.username) j["username"] = sstr(*p.username);
  if (p.password) j["password"] = sstr(*p.password);
  if (p.host) j["host"] = sstr(*p.host);
  if (p.port) j["port"] = *p.port;
  if (p.region) j["region"] = sstr(*p.region);
  return j;
}

Json webSocketInfoToJson(const WebSocketInfo& w) {
  Json j = Json::object();
  j["url"] = sstr(w.url);
  j["description"] = sstr(w.description);
  if (w.metadata) j["metadata"] = *w.metadata;
  if (w.headers) {
    Json h = Json::object();
    // Writing into an object keeps one value per name. Should the list hold a name twice, the
    // later value replaces the earlier.
    for (const auto& [k, v] : *w.headers) h[sstr(k)] = sstr(v);
    j["headers"] = h;
  }
  // Written as a plain count of milliseconds, the unit readWs assumes when it reads the key.
  if (w.timeout) j["timeout"] = static_cast<std::int64_t>(w.timeout->count());
  if (w.region) j["region"] = sstr(*w.region);
  j["supportsPing"] = w.supportsPing;
  return j;
}

Json subscriptionEndpointToJson(const SubscriptionEndpoint& e) {
  return Json{{"path", sstr(e.path)},
              {"requiresToken", e.requiresToken},
              {"method", sstr(e.method)},
              {"description", sstr(e.description)},
              {"isEncrypt", e.isEncrypt}};
}

// "endpoints" is written even when empty, while metadata follows the rule for optional fields.
Json subscriptionUrlInfoToJson(const SubscriptionUrlInfo& s) {
  Json j = Json::object();
  j["url"] = sstr(s.url);
  j["description"] = sstr(s.description);
  if (s.metadata) j["metadata"] = *s.metadata;
  Json eps = Json::object();
  for (const auto& [k, v] : s.endpoints) eps[sstr(k)] = subscriptionEndpointToJson(v);
  j["endpoints"] = eps;
  j["supportEncrypt"] = s.supportEncrypt;
  return j;
}

Json updatePlatformInfoToJson(const UpdatePlatformInfo& p) {
  Json j = Json::object();
  j["version"] = sstr(p.version);
  j["url"] = sstr(p.url);
  j["force"] = p.force;
  if (p.sha256) j["sha256"] = sstr(*p.sha256);
  return j;
}

Json updateRichConfigToJson(const UpdateRichConfig& u) {
  Json j = Json::object();
  if (u.minVersion) j["min_version"] = sstr(*u.minVersion);
  if (u.changelog) j["changelog"] = sstr(*u.changelog);
  // "oss" is left out because readUpdate restores it when the key is missing. The two defaults
  // must stay the same, or a written configuration would read back with another source.
  if (u.source != u"oss") j["source"] = sstr(u.source);
  Json latest = Json::object();
  for (const auto& [k, v] : u.platforms) latest[sstr(k)] = updatePlatformInfoToJson(v);
  j["latest"] = latest;
  return j;
}

Json panelConfigurationToJson(const PanelConfiguration& p) {
  Json j = Json::object();
  for (const auto& [type, entries] : p.providers) {
    Json list = Json::array();
    for (const auto& e : entries) list.push_back(configEntryToJson(e));
    j[sstr(type)] = list;
  }
  return j;
}

Json remoteSubscriptionConfigToJson(const RemoteSubscriptionConfig& s) {
  Json urls = Json::array();
  for (const auto& u : s.urls) urls.push_back(subscriptionUrlInfoToJson(u));
  Json j = Json::object();
  j["urls"] = urls;
  j["enableEncrypt"] = s.enableEncrypt;
  j["preferredEncryptVersion"] = sstr(s.preferredEncryptVersion);
  return j;
}

Json configMetadataToJson(const ConfigMetadata& m) {
  Json sources = Json::array();
  for (const QString& s : m.sources) sources.push_back(sstr(s));
  Json j = Json::object();
  j["sources"] = sources;
  j["lastUpdated"] = sstr(isoText(m.lastUpdated));
  j["version"] = sstr(m.version);
  j["statistics"] = m.statistics;
  return j;
}

// The keys follow the document, not the member names: proxies are written as "proxy". "parsedAt"
// and "sourceHash" are there for information, since parsedConfigurationFromJson does not read them
// back but sets both anew.
Json parsedConfigurationToJson(const ParsedConfiguration& c) {
  Json j = Json::object();
  j["panels"] = panelConfigurationToJson(c.panels);
  Json proxies = Json::array();
  for (const auto& p : c.proxies) proxies.push_back(proxyInfoToJson(p));
  j["proxy"] = proxies;
  Json ws = Json::array();
  for (const auto& w : c.ws) ws.push_back(webSocketInfoToJson(w));
  j["ws"] = ws;
  if (c.update) j["update"] = updateRichConfigToJson(*c.update);
  if (c.subscription) j["subscription"] = remoteSubscriptionConfigToJson(*c.subscription);
  j["parsedAt"] = sstr(isoText(c.parsedAt));
  j["sourceHash"] = sstr(c.sourceHash);
  j["metadata"] = configMetadataToJson(c.metadata);
  return j;
}

// A value that is no list gives an empty result, and items that are no objects are skipped.
std::vector<RecommendedApp> parseRecommendedApps(const Json& value) {
  std::vector<RecommendedApp> out;
  if (!value.is_array()) return out;
  for (const Json& item : value) {
    if (!item.is_object()) continue;
    RecommendedApp app;
    app.name = typedTextOr(item, "name", {}).trimmed();
    app.logo = typedTextOr(item, "logo", {}).trimmed();
    app.url = typedTextOr(item, "url", {}).trimmed();
    // Name and URL must be non-empty after trimming; the logo may be empty. Order and duplicates
    // are kept as given.
    if (!app.name.isEmpty() && !app.url.isEmpty()) out.push_back(app);
  }
  return out;
}

// Never throws for a wrong type; unusable items just drop out. [" Chat ", 5, ""] gives ["chat"],
// and repeated names stay repeated.
QStringList parseCustomerServiceOrder(const Json& value) {
  QStringList out;
  if (!value.is_array()) return out;
  for (const Json& item : value) {
    if (!item.is_string()) continue;
    const QString t = qstr(item.get<std::string>()).trimmed().toLower();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// Values are trimmed and dropped when blank or no text, while keys are taken over unchanged: {"a":
// " x ", "b": "", "c": 1} leaves only the pair a and "x".
NamedList<QString> parseGeoXUrls(const Json& value) {
  NamedList<QString> out;
  if (!value.is_object()) return out;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!it.value().is_string()) continue;
    const QString v = qstr(it.value().get<std::string>()).trimmed();
    if (!v.isEmpty()) out.emplace_back(qstr(it.key()), v);
  }
  return out;
}

}  // namespace vusk::board
