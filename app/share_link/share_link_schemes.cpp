/*
 * Turns one share link into one core proxy entry, with a parser for each scheme. The vless,
 * trojan, hysteria2 and tuic parsers cut the link with splitUserInfoLink, socks and http use
 * parseShareLinkAuthority, and ss and vmess decode Base64. Each then calls newEntry and adds its
 * keys in the order they should appear. Where a scheme has a transport, applyTransport fills it in
 * last. Failures leave by exception, so a caller gets either a finished entry or none.
 */
#include "share_link/share_link_schemes.h"

#include <cmath>
#include <limits>
#include <string>

namespace vusk::share_link {

namespace {

QString param(const ShareLinkQuery& params, const char* key) {
  return params.value(QLatin1String(key));
}

// Copies a parameter to the entry only when it is non-empty.
void copyNonEmpty(ProxyEntry& entry, const char* entryKey, const QString& value) {
  if (!value.isEmpty()) entry[entryKey] = utf8(value);
}

// "h3,h2" as a list of texts; nothing for an empty parameter.
void copyAlpnList(ProxyEntry& entry, const QString& alpn) {
  // Splitting an empty text would give a list with one empty item, so the empty case has to end
  // here.
  if (alpn.isEmpty()) return;
  auto list = nlohmann::ordered_json::array();
  for (const QString& item : alpn.split(QLatin1Char(','))) list.push_back(utf8(item));
  entry["alpn"] = std::move(list);
}

// The keys are alternative spellings of one switch. A false value under one of them does not
// cancel a true value under another.
bool anyTruthy(const ShareLinkQuery& params, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (isTruthyFlag(param(params, key))) return true;
  }
  return false;
}

// The user info, address and query of a link of the form user@host:port?query.
struct UserInfoLink {
  // Still as written in the link, escapes included; each parser decides which part of it to
  // decode.
  QString userInfo;
  // The text between the "@" and the "?". It is not split here because hysteria2 also accepts a
  // list of ports after the host.
  QString authority;
  // Without the leading "?"; empty when the link has no query.
  QString query;
};

// A body "id@host:443?type=ws" gives the user info "id", the authority "host:443" and the query
// "type=ws". A body without user info is skipped, since the four schemes that come through here
// carry their credentials there.
UserInfoLink splitUserInfoLink(const QString& link) {
  const QString body = shareLinkBody(link);
  const auto at = userInfoEnd(body);
  if (!at) skipLink("no user info");
  UserInfoLink parts;
  parts.userInfo = body.left(*at);
  // The query is looked for only behind the user info, so a "?" inside a password does not start
  // it.
  const QString rest = body.mid(*at + 1);
  const qsizetype question = rest.indexOf(QLatin1Char('?'));
  parts.authority = question < 0 ? rest : rest.left(question);
  parts.query = question < 0 ? QString() : rest.mid(question + 1);
  return parts;
}

// Name and type go in first, so they lead every entry; the callers add their keys behind them.
ProxyEntry newEntry(const QString& name, const char* type) {
  ProxyEntry entry = ProxyEntry::object();
  entry["name"] = utf8(name);
  entry["type"] = type;
  return entry;
}

// ---- vmess JSON values ----

// A JSON value in its text form: texts as they are, numbers and truth values as their JSON
// text; a missing key, null, a list or an object give the empty text.
QString jsonText(const nlohmann::json& object, const char* key) {
  // The object is const, and operator[] on a const JSON object needs the key to exist, so the
  // lookup goes through find.
  const auto it = object.find(key);
  if (it == object.end()) return {};
  const nlohmann::json& value = *it;
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  // The number 443 gives "443" and true gives "true", so callers can compare one text whichever
  // way the link wrote the value.
  if (value.is_boolean() || value.is_number()) return QString::fromStdString(value.dump());
  return {};
}

// Only the JSON value true counts. The text "true" gives false here, which is why callers also
// test the text form.
bool jsonTrue(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A JSON integer, a JSON number with a zero fraction (8443.0) or an integer text; none for
// anything else, including values that do not fit in 64 bits.
std::optional<std::int64_t> jsonInteger(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  const nlohmann::json& value = *it;
  // is_number_integer also holds for unsigned values, hence the second test. The JSON parser
  // stores -1 as signed and 443 as unsigned, so an ordinary port takes the next branch.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return std::int64_t(u);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // This is 2^63, which a double holds exactly, while the largest 64-bit signed integer is not
    // representable. The upper bound is therefore exclusive and the lower one, -2^63, inclusive.
    // The check must come before the cast, which is undefined for a value out of range.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (!std::isfinite(d) || std::trunc(d) != d || d < -kTwo63 || d >= kTwo63) return std::nullopt;
    return std::int64_t(d);
  }
  if (value.is_string()) return parseIntegerText(jsonText(object, key));
  return std::nullopt;
}

}  // namespace

// An "@" in the head tells the two forms apart, as Base64 has no such character. Both branches
// fill the same cipher, password and address, and the entry is built once below.
ProxyEntry parseSsLink(const QString& link) {
  const QString body = shareLinkBody(link);
  // The plugin query follows the address in both forms: the address part ends at the first "?".
  // Base64 has no "?", so the whole-Base64 form is decoded without it.
  const qsizetype question = body.indexOf(QLatin1Char('?'));
  const QString head = question < 0 ? body : body.left(question);

  QString cipher;
  QString password;
  HostPort address;
  // The last "@" is the separator, so a password may contain one itself.
  const qsizetype at = head.lastIndexOf(QLatin1Char('@'));
  if (at >= 0) {
    QString userInfo = head.left(at);
    // Unescaping comes before the test for ":", because an escaped colon (%3A) would otherwise
    // make plain user info look like Base64.
    if (userInfo.contains(QLatin1Char('%'))) {
      auto decoded = decodeUriComponentStrict(userInfo);
      if (!decoded) skipLink("malformed escape in the user info");
      userInfo = *decoded;
    }
    // Base64 user info, whether or not it was percent-encoded as well.
    if (!userInfo.contains(QLatin1Char(':'))) {
      auto decoded = decodeLooseBase64(userInfo);
      if (!decoded) skipLink("user info is not Base64");
      userInfo = *decoded;
    }
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    if (colon < 0) skipLink("user info without cipher and password");
    // The cut is at the first colon and the rest is the password: "aes:a:b" gives "aes" and "a:b".
    cipher = userInfo.left(colon);
    password = userInfo.mid(colon + 1);
    QString hostPart = head.mid(at + 1);
    // Links may put a "/" between the address and the plugin query, as in "host:8388/?plugin=...".
    // It has to go before the port is read.
    if (hostPart.endsWith(QLatin1Char('/'))) hostPart.chop(1);
    address = splitHostPort(hostPart);
  } else {
    const auto decoded = decodeLooseBase64(head);
    if (!decoded) skipLink("body is not Base64");
    // As above, the last "@" and the first ":" are the separators, so the password may hold both
    // characters.
    const qsizetype decodedAt = decoded->lastIndexOf(QLatin1Char('@'));
    if (decodedAt < 0) skipLink("no address");
    const QString userInfo = decoded->left(decodedAt);
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    if (colon < 0) skipLink("user info without cipher and password");
    cipher = userInfo.left(colon);
    password = userInfo.mid(colon + 1);
    address = splitHostPort(QStringView(*decoded).mid(decodedAt + 1));
  }

  // Plugin parameters: the query of the link, read before the fragment so that a node name
  // never turns into parameters.
  const qsizetype hash = link.indexOf(QLatin1Char('#'));
  const QString beforeFragment = hash < 0 ? link : link.left(hash);
  const qsizetype linkQuestion = beforeFragment.indexOf(QLatin1Char('?'));
  const ShareLinkQuery params = linkQuestion < 0
                                    ? ShareLinkQuery()
                                    : parseQueryParameters(beforeFragment.mid(linkQuestion + 1));

  ProxyEntry entry = newEntry(shareLinkName(link, QStringLiteral("SS ") + address.host), "ss");
  entry["server"] = utf8(address.host);
  entry["port"] = address.port;
  entry["cipher"] = utf8(cipher);
  entry["password"] = utf8(password);
  entry["udp"] = true;

  const QString plugin = param(params, "plugin");
  if (!plugin.isEmpty()) {
    // The first item is the plugin, the others its options. "obfs-local;obfs=http;obfs-host=a"
    // gives the plugin "obfs" with mode "http" and host "a".
    const QStringList items = plugin.split(QLatin1Char(';'));
    QString name = items.front();
    name.remove(QLatin1String("-local"));
    auto opts = ProxyEntry::object();
    for (qsizetype i = 1; i < items.size(); ++i) {
      const QString& item = items.at(i);
      const qsizetype eq = item.indexOf(QLatin1Char('='));
      // An item needs at least one character before "=", so "=x" is ignored. Only the first "="
      // separates, and "k=a=b" keeps "a=b" as its value.
      if (eq >= 1) {
        QString key = item.left(eq);
        if (key == QLatin1String("obfs")) key = QStringLiteral("mode");
        if (key == QLatin1String("obfs-host")) key = QStringLiteral("host");
        opts[utf8(key)] = utf8(item.mid(eq + 1));
      } else if (trimText(item) == QLatin1String("tls")) {
        opts["tls"] = true;
      }
    }
    // A missing mode and an empty one both become "websocket". The contains test comes first
    // because operator[] would insert a missing key.
    if (name == QLatin1String("v2ray-plugin") &&
        (!opts.contains("mode") || opts["mode"] == nlohmann::ordered_json(""))) {
      opts["mode"] = "websocket";
    }
    entry["plugin"] = utf8(name);
    if (!opts.empty()) entry["plugin-opts"] = std::move(opts);
  }
  return entry;
}

ProxyEntry parseVmessLink(const QString& link) {
  const auto decoded = decodeLooseBase64(shareLinkBody(link));
  if (!decoded) skipLink("body is not Base64");
  // The parser keeps its own stack, so deeply nested input cannot exhaust ours.
  const nlohmann::json json = nlohmann::json::parse(decoded->toStdString(), nullptr, false);
  // The parse runs without exceptions and gives a discarded value for broken text. That is not an
  // object either, so this one test covers broken JSON as well as a list or a bare number.
  if (!json.is_object()) skipLink("body is not a JSON object");

  const QString add = jsonText(json, "add");
  // No server to reach: unreadable, like a link without a host.
  if (trimText(add).isEmpty()) skipLink("no host");
  const QString ps = jsonText(json, "ps");
  const QString host = jsonText(json, "host");
  const QString path = jsonText(json, "path");
  const QString tlsText = jsonText(json, "tls");

  ProxyEntry entry = newEntry(ps.isEmpty() ? QStringLiteral("VMess ") + add : ps, "vmess");
  entry["server"] = utf8(add);
  // A missing or unreadable port falls back to 443; a number that was read goes to checkPort as it
  // is.
  entry["port"] = checkPort(jsonInteger(json, "port").value_or(443));
  entry["uuid"] = utf8(jsonText(json, "id"));
  entry["alterId"] = jsonInteger(json, "aid").value_or(0);
  const QString scy = jsonText(json, "scy");
  entry["cipher"] = scy.isEmpty() ? std::string("auto") : utf8(scy);
  entry["udp"] = true;
  // The key may hold the JSON value true or a text. "reality" also switches TLS on, but no reality
  // options are written for vmess.
  const bool tls = jsonTrue(json, "tls") || tlsText == QLatin1String("tls") ||
                   tlsText == QLatin1String("reality");
  if (tls) {
    entry["tls"] = true;
    const QString sni = jsonText(json, "sni");
    // Without an sni the host of the transport serves as server name; if both are empty the key is
    // left out.
    copyNonEmpty(entry, "servername", sni.isEmpty() ? host : sni);
  }
  if (jsonTrue(json, "allowInsecure") || jsonTrue(json, "insecure") ||
      isTruthyFlag(jsonText(json, "allowInsecure")) || isTruthyFlag(jsonText(json, "insecure"))) {
    entry["skip-cert-verify"] = true;
  }
  const QString net = jsonText(json, "net");
  // The path is passed twice: the second time it stands where vless and trojan pass serviceName,
  // as this parser reads no separate field for it.
  applyTransport(entry, net.isEmpty() ? QStringLiteral("tcp") : net, host, path, path, false,
                 jsonText(json, "type"));
  return entry;
}

ProxyEntry parseVlessLink(const QString& link) {
  const UserInfoLink parts = splitUserInfoLink(link);
  const HostPort address = splitHostPort(parts.authority);
  const ShareLinkQuery params = parseQueryParameters(parts.query);

  const QString security = param(params, "security");
  const QString pbk = param(params, "pbk");
  const bool reality = security == QLatin1String("reality");
  // Reality implies TLS, so it gets the tls and servername keys too.
  const bool tls = reality || security == QLatin1String("tls");
  QString fingerprint = param(params, "fp");
  // Reality needs a real browser fingerprint; "none" only makes sense for plain TLS.
  if (reality && !pbk.isEmpty() &&
      (fingerprint.isEmpty() || fingerprint == QLatin1String("none"))) {
    fingerprint = QStringLiteral("chrome");
  }

  ProxyEntry entry =
      newEntry(shareLinkName(link, QStringLiteral("VLESS ") + address.host), "vless");
  entry["server"] = utf8(address.host);
  entry["port"] = address.port;
  entry["uuid"] = utf8(parts.userInfo);
  entry["udp"] = true;
  copyNonEmpty(entry, "flow", param(params, "flow"));
  if (tls) {
    entry["tls"] = true;
    copyNonEmpty(entry, "servername", param(params, "sni"));
  }
  copyNonEmpty(entry, "client-fingerprint", fingerprint);
  if (anyTruthy(params, {"allowInsecure", "insecure"})) entry["skip-cert-verify"] = true;
  if (reality) {
    auto opts = ProxyEntry::object();
    copyNonEmpty(opts, "public-key", pbk);
    copyNonEmpty(opts, "short-id", param(params, "sid"));
    entry["reality-opts"] = std::move(opts);
  }
  const QString network = param(params, "type");
  // An absent type means plain tcp. Unlike trojan, the name is passed on without lowering its
  // case.
  applyTransport(entry, network.isEmpty() ? QStringLiteral("tcp") : network, param(params, "host"),
                 param(params, "path"), param(params, "serviceName"), true,
                 param(params, "headerType"), param(params, "mode"));
  return entry;
}

ProxyEntry parseTrojanLink(const QString& link) {
  const UserInfoLink parts = splitUserInfoLink(link);
  const HostPort address = splitHostPort(parts.authority);
  const ShareLinkQuery params = parseQueryParameters(parts.query);

  ProxyEntry entry =
      newEntry(shareLinkName(link, QStringLiteral("Trojan ") + address.host), "trojan");
  entry["server"] = utf8(address.host);
  entry["port"] = address.port;
  entry["password"] = utf8(decodeUriComponentLoose(parts.userInfo));
  entry["udp"] = true;
  const QString sni = param(params, "sni");
  // The peer parameter counts only when sni is empty.
  copyNonEmpty(entry, "sni", sni.isEmpty() ? param(params, "peer") : sni);
  if (anyTruthy(params, {"allowInsecure", "insecure"})) entry["skip-cert-verify"] = true;

  // Lowered before the comparisons, so "WS" and "ws" are the same transport.
  QString network = param(params, "type").toLower();
  if (network.isEmpty()) network = QStringLiteral("tcp");
  // Plain tcp needs no transport keys, so the entry is already complete.
  if (network == QLatin1String("tcp") || network == QLatin1String("raw")) return entry;
  if (network == QLatin1String("ws") || network == QLatin1String("httpupgrade") ||
      network == QLatin1String("grpc")) {
    applyTransport(entry, network, param(params, "host"), param(params, "path"),
                   param(params, "serviceName"), false);
    return entry;
  }
  // The whole link is refused here, and the error carries the lower-case name of the transport.
  throw newShareLinkError(QLatin1String(share_link_field::kTrojanTransport), network);
}

ProxyEntry parseHysteria2Link(const QString& link) {
  const UserInfoLink parts = splitUserInfoLink(link);
  QString server;
  int port = 0;
  QString ports;
  // The port list is tried first. For "host:8000-9000" the entry gets port 8000 and keeps
  // "8000-9000" under ports, so it has a single integer port in either case.
  if (const auto range = splitPortRange(parts.authority)) {
    server = range->host;
    port = checkPort(firstPortOfRange(range->ports));
    ports = range->ports;
  } else {
    const HostPort address = splitHostPort(parts.authority);
    server = address.host;
    port = address.port;
  }
  const ShareLinkQuery params = parseQueryParameters(parts.query);

  ProxyEntry entry =
      newEntry(shareLinkName(link, QStringLiteral("Hysteria2 ") + server), "hysteria2");
  entry["server"] = utf8(server);
  entry["port"] = port;
  copyNonEmpty(entry, "ports", ports);
  // A ":" in the user info stays part of the password.
  entry["password"] = utf8(decodeUriComponentLoose(parts.userInfo));
  // These parameters have the same names as the entry keys. The order of this list is their order
  // in the entry.
  for (const char* key : {"sni", "obfs", "obfs-password", "up", "down"}) {
    copyNonEmpty(entry, key, param(params, key));
  }
  if (isTruthyFlag(param(params, "insecure"))) entry["skip-cert-verify"] = true;
  copyAlpnList(entry, param(params, "alpn"));
  // A pinned certificate stays the check even when the link also skips the chain check.
  copyNonEmpty(entry, "fingerprint", param(params, "pinSHA256"));
  return entry;
}

ProxyEntry parseTuicLink(const QString& link) {
  const UserInfoLink parts = splitUserInfoLink(link);
  const HostPort address = splitHostPort(parts.authority);
  const ShareLinkQuery params = parseQueryParameters(parts.query);

  // The cut comes before decoding, so an escaped colon in the password does not move it:
  // "id:p%3Aq" gives "id" and "p:q". Without a colon everything is the uuid and the password is
  // empty, though its key is still written.
  const qsizetype colon = parts.userInfo.indexOf(QLatin1Char(':'));
  const QString uuid = colon < 0 ? parts.userInfo : parts.userInfo.left(colon);
  const QString password =
      colon < 0 ? QString() : decodeUriComponentLoose(QStringView(parts.userInfo).mid(colon + 1));

  ProxyEntry entry = newEntry(shareLinkName(link, QStringLiteral("TUIC ") + address.host), "tuic");
  entry["server"] = utf8(address.host);
  entry["port"] = address.port;
  entry["uuid"] = utf8(uuid);
  entry["password"] = utf8(password);
  entry["udp"] = true;
  copyNonEmpty(entry, "sni", param(params, "sni"));
  // The link spells these names with underscores, the entry with hyphens.
  copyNonEmpty(entry, "congestion-controller", param(params, "congestion_control"));
  copyNonEmpty(entry, "udp-relay-mode", param(params, "udp_relay_mode"));
  copyAlpnList(entry, param(params, "alpn"));
  if (anyTruthy(params, {"allow_insecure", "allowInsecure", "insecure"})) {
    entry["skip-cert-verify"] = true;
  }
  return entry;
}

ProxyEntry parseSocksLink(const QString& link) {
  const ShareLinkAuthority authority = parseShareLinkAuthority(link);
  ProxyEntry entry =
      newEntry(shareLinkName(link, QStringLiteral("SOCKS5 ") + authority.host), "socks5");
  entry["server"] = utf8(authority.host);
  entry["port"] = authority.port;
  entry["udp"] = true;
  // User name and password are optional independently of each other; an absent one leaves its key
  // out.
  if (authority.username) entry["username"] = utf8(*authority.username);
  if (authority.password) entry["password"] = utf8(*authority.password);
  return entry;
}

ProxyEntry parseHttpLink(const QString& link, bool tls) {
  const ShareLinkAuthority authority = parseShareLinkAuthority(link);
  ProxyEntry entry =
      newEntry(shareLinkName(link, QStringLiteral("HTTP ") + authority.host), "http");
  entry["server"] = utf8(authority.host);
  entry["port"] = authority.port;
  // For plain http the key is left out rather than set to false.
  if (tls) entry["tls"] = true;
  if (authority.username) entry["username"] = utf8(*authority.username);
  if (authority.password) entry["password"] = utf8(*authority.password);
  return entry;
}

}  // namespace vusk::share_link
