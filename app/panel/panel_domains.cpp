/*
 * Turns loosely typed remote configuration values into normalised hosts, origins, node lines and
 * flags. The list readers pass each item through a single-item check, skip what fails and keep the
 * rest in order, some up to a fixed cap. The allow-list check cuts the host out of an address and
 * compares it with the configured domains. Shared state is limited to the compiled patterns and
 * the allow-list, which is built on first use under a mutex.
 */
#include "panel/panel_domains.h"

#include <QHostAddress>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>
#include <stdexcept>

#include "panel/build_constants.h"

namespace vusk::board {
namespace {

// Needs the "://", so the "localhost:" in "localhost:8080" is not taken for a scheme.
const QRegularExpression& schemePrefix() {
  static const QRegularExpression re(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
  return re;
}
// A run of separators counts as one, but a leading or trailing run still leaves an empty piece
// that the caller must skip.
const QRegularExpression& separators() {
  static const QRegularExpression re(QStringLiteral("[\\s,\uFF0C;\uFF1B]+"));
  return re;
}
const QRegularExpression& panelHostChars() {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9.\\-:\\[\\]]+$"));
  return re;
}
// The backslash also ends the host part, as a slash does.
const QRegularExpression& pathStart() {
  static const QRegularExpression re(QStringLiteral("[/?#\\\\]"));
  return re;
}
const QRegularExpression& looseIpv4() {
  static const QRegularExpression re(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
  return re;
}
const QRegularExpression& strictIpv4() {
  static const QRegularExpression re(
      QStringLiteral("^(?:(?:25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)\\.){3}(?:25[0-5]|2[0-4]\\d|"
                     "1\\d\\d|[1-9]?\\d)$"));
  return re;
}
// Needs at least two labels of 1 to 63 characters, 253 in all, and a letter in the last label, so
// "node1" and "1.2.3" fail. Only lower case matches; callers lower-case first.
const QRegularExpression& dnsName() {
  static const QRegularExpression re(QStringLiteral(
      "^(?=.{1,253}$)(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\\.)+(?=[a-z0-9-]*[a-z])[a-z0-9]"
      "(?:[a-z0-9-]{0,61}[a-z0-9])?$"));
  return re;
}
const QRegularExpression& whiteSpace() {
  static const QRegularExpression re(QStringLiteral("\\s"));
  return re;
}

bool matches(const QRegularExpression& re, const QString& s) { return re.match(s).hasMatch(); }

// The first `n` code points (a surrogate pair counts as one).
QString firstCodePoints(const QString& s, int n) {
  int count = 0;
  qsizetype i = 0;
  while (i < s.size() && count < n) {
    // A complete surrogate pair is stepped over as a whole, so the cut cannot split it; a lone
    // surrogate counts as one.
    i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
    ++count;
  }
  return s.left(i);
}

// An unset list means not built yet, while an empty list means built without entries. The mutex
// guards the step between the two.
struct AllowListSlot {
  QMutex mutex;
  std::optional<QStringList> list;
};
AllowListSlot& allowSlot() {
  static AllowListSlot s;
  return s;
}

}  // namespace

// For example, " A.com,,a.com" gives just "a.com".
QStringList buildPanelDomainAllowList(const QString& setting) {
  QStringList out;
  for (const QString& piece : setting.split(u',')) {
    const QString d = piece.trimmed().toLower();
    if (!d.isEmpty() && !out.contains(d)) out << d;
  }
  return out;
}

// The reference is used after the lock is released. That works because the list does not change
// once built, except through the test reset, so do not hold a reference across that call.
const QStringList& panelDomainAllowList() {
  AllowListSlot& s = allowSlot();
  QMutexLocker lock(&s.mutex);
  if (!s.list) s.list = buildPanelDomainAllowList(buildAllowedDomainsText());
  return *s.list;
}

void resetPanelDomainAllowListForTest() {
  AllowListSlot& s = allowSlot();
  QMutexLocker lock(&s.mutex);
  s.list.reset();
}

QStringList filterByPanelDomainAllowList(const QStringList& addresses,
                                         const QStringList& allowList) {
  if (allowList.isEmpty()) return addresses;
  QStringList out;
  for (const QString& a : addresses)
    if (panelDomainAllowed(a, allowList)) out << a;
  return out;
}

// An empty list accepts the address without reading it; with a list in force, an address whose
// host cannot be read is refused.
bool panelDomainAllowed(const QString& address, const QStringList& allowList) {
  if (allowList.isEmpty()) return true;
  const auto host = hostOfUrlText(address);
  if (!host) return false;
  return hostMatchesAllowList(*host, allowList);
}

bool hostMatchesAllowList(const QString& hostIn, const QStringList& allowList) {
  const QString host = hostIn.toLower();
  // An IP-like host is refused even when the list contains the same text.
  if (host.isEmpty() || isIpLikeHost(host)) return false;
  for (const QString& e : allowList) {
    const QString entry = e.toLower();
    if (entry.isEmpty()) continue;
    // The added dot makes the match stop at a label border: the entry "example.com" accepts
    // "api.example.com" but not "myexample.com".
    if (host == entry || host.endsWith(u'.' + entry)) return true;
  }
  return false;
}

// Any colon counts as IP-like, so this expects a host without its port.
bool isIpLikeHost(const QString& host) { return matches(looseIpv4(), host) || host.contains(u':'); }

std::optional<QString> hostOfUrlText(const QString& textIn) {
  const QString text = textIn.trimmed();
  if (text.isEmpty()) return std::nullopt;
  const auto m = schemePrefix().match(text);
  const bool hadScheme = m.hasMatch();
  QString rest = hadScheme ? text.mid(m.capturedLength()) : text;
  const auto p = pathStart().match(rest);
  if (p.hasMatch()) rest = rest.left(p.capturedStart());
  if (rest.isEmpty()) return std::nullopt;
  // The last "@" ends the user part, since what comes before it may hold another one.
  const qsizetype at = rest.lastIndexOf(u'@');
  if (at >= 0) rest = rest.mid(at + 1);
  if (rest.isEmpty()) return std::nullopt;
  // Colons inside brackets belong to the address, so this case comes before the port is cut off.
  if (rest.startsWith(u'[')) {
    const qsizetype close = rest.indexOf(u']');
    if (close < 0) return std::nullopt;
    return rest.mid(1, close - 1).toLower();
  }
  // A single colon introduces a port. Two or more mean a bare IPv6 address such as "::1", which
  // stays whole.
  if (rest.count(u':') == 1) rest = rest.left(rest.indexOf(u':'));
  if (rest.endsWith(u'.')) rest.chop(1);
  if (rest.isEmpty()) return std::nullopt;
  rest = rest.toLower();
  if (!hadScheme) return rest;
  // Strict mode reports malformed text as invalid instead of repairing it.
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  QString h = url.host().toLower();
  if (h.endsWith(u'.')) h.chop(1);
  if (h == rest) return rest;
  return std::nullopt;
}

// Pieces are kept as written, including scheme and path, and compared that way: "a.com,
// b.com;a.com" gives a.com and b.com, while "A.com" would stay beside "a.com".
QStringList normalizePanelDomains(const std::vector<Json>& values) {
  QStringList out;
  for (const Json& v : values) {
    if (v.is_null()) continue;
    for (const QString& piece : textOf(v).split(separators())) {
      const QString t = piece.trimmed();
      if (t.isEmpty() || !isValidPanelHost(t) || out.contains(t)) continue;
      out << t;
    }
  }
  return out;
}

// Wraps the texts as JSON strings so that both overloads follow the same rules.
QStringList normalizePanelDomains(const QStringList& values) {
  std::vector<Json> js;
  for (const QString& v : values) js.emplace_back(sstr(v));
  return normalizePanelDomains(js);
}

// The https prefix is added for this check only; the caller's text stays unchanged.
bool isValidPanelHost(const QString& text) {
  const QString withScheme =
      text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text;
  const QUrl url(withScheme, QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return false;
  // The fully encoded form turns an international name into its ASCII form, which the character
  // pattern can then accept.
  const QString host = url.host(QUrl::FullyEncoded);
  return !host.isEmpty() && matches(panelHostChars(), host);
}

// Text that is not a known word, and null, arrays and objects, give the default; a number is true
// unless it is zero.
bool parseFlag(const Json& value, bool defaultValue) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    const QString t = qstr(value.get<std::string>()).trimmed().toLower();
    if (t == u"true" || t == u"1" || t == u"yes" || t == u"on") return true;
    if (t == u"false" || t == u"0" || t == u"no" || t == u"off") return false;
    return defaultValue;
  }
  return defaultValue;
}

// There is no default here: unknown text is false, and so is "on", which parseFlag takes as true.
bool lenientBool(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_null()) return false;
  const QString t = textOf(value).trimmed().toLower();
  return t == u"true" || t == u"1" || t == u"yes";
}

// Strings are returned without the quotes that dump() would add, and null becomes empty text
// instead of "null". Integers, booleans, arrays and objects take their JSON form.
QString textOf(const Json& value) {
  if (value.is_string()) return qstr(value.get<std::string>());
  if (value.is_null()) return {};
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (d == static_cast<double>(static_cast<long long>(d)) && std::abs(d) < 1e15)
      return QString::number(static_cast<long long>(d)) + QStringLiteral(".0");
    // Seventeen significant digits identify a double exactly, at the price of 0.1 reading
    // 0.10000000000000001.
    return QString::number(d, 'g', 17);
  }
  return qstr(value.dump());
}

QString trimmedTextOf(const Json& value) { return textOf(value).trimmed(); }

Json jsonObjectOf(const Json& value) { return value.is_object() ? value : Json::object(); }

// Writes the same two keys that parseNodeLine reads.
Json nodeLineToJson(const NodeLine& line) { return Json{{"name", line.name}, {"host", line.host}}; }

std::vector<NodeLine> parseNodeLines(const Json& value) {
  std::vector<NodeLine> out;
  if (!value.is_array()) return out;
  for (const Json& item : value) {
    auto line = parseNodeLine(item);
    if (!line) continue;
    bool seen = false;
    // The first line for a host wins, even if a later one has another name. Hosts are already
    // lower-cased here, so case does not hide a repeat.
    for (const auto& l : out) seen = seen || l.host == line->host;
    if (seen) continue;
    out.push_back(*line);
    if (out.size() >= 20) break;
  }
  return out;
}

std::optional<NodeLine> parseNodeLine(const Json& item) {
  if (!item.is_object()) return std::nullopt;
  // The key is tested first because operator[] on a const JSON object must not be used with a
  // missing key. A missing name or host becomes empty text and fails below.
  const Json nameV = item.contains("name") ? item["name"] : Json("");
  const Json hostV = item.contains("host") ? item["host"] : Json("");
  const QString name = firstCodePoints(textOf(nameV).trimmed(), 32);
  const QString host = textOf(hostV).trimmed().toLower();
  if (name.isEmpty() || !isValidNodeHost(host)) return std::nullopt;
  return NodeLine{sstr(name), sstr(host)};
}

// Expects a trimmed, lower-case host. IP literals are accepted before the colon test, so "::1"
// passes while "a.com:443" is refused.
bool isValidNodeHost(const QString& host) {
  if (host.isEmpty() || host.size() > 253) return false;
  if (host.contains(u' ') || host.contains(u'@') || host.contains(u'/')) return false;
  if (isIpLiteral(host)) return true;
  if (host.contains(u':')) return false;
  return matches(dnsName(), host);
}

bool isIpLiteral(const QString& text) {
  bool digitsAndDots = !text.isEmpty();
  for (QChar c : text) digitsAndDots = digitsAndDots && (c.isDigit() || c == u'.');
  // Text of digits and dots is decided by the strict pattern alone, so "1.2.3" is refused without
  // asking QHostAddress.
  if (digitsAndDots) return matches(strictIpv4(), text);
  if (!text.contains(u':') || text.contains(u'%')) return false;
  QHostAddress addr;
  if (!addr.setAddress(text)) return false;
  const QString tail = text.mid(text.lastIndexOf(u':') + 1);
  if (tail.contains(u'.')) return matches(strictIpv4(), tail);
  return true;
}

QStringList parseNodeLineKeep(const Json& value) {
  QStringList out;
  if (!value.is_array()) return out;
  for (const Json& item : value) {
    if (!item.is_string()) continue;
    QString t = qstr(item.get<std::string>()).trimmed().toLower();
    // The leading "=" is set aside while the text is trimmed and cut, then put back, so it does
    // not count toward the 32 code points. "= HK" becomes "=hk", which is distinct from "hk", and
    // a lone "=" is dropped.
    const bool exact = t.startsWith(u'=');
    if (exact) t = t.mid(1).trimmed();
    if (t.isEmpty()) continue;
    t = firstCodePoints(t, 32);
    if (exact) t.prepend(u'=');
    if (!out.contains(t)) out << t;
    if (out.size() >= 20) break;
  }
  return out;
}

QStringList parseSubscribeOrigins(const Json& value) {
  QStringList out;
  if (!value.is_array()) return out;
  for (const Json& item : value) {
    if (!item.is_string()) continue;
    auto o = normalizeSubscribeOrigin(qstr(item.get<std::string>()));
    if (!o || out.contains(*o)) continue;
    out << *o;
    if (out.size() >= 4) break;
  }
  return out;
}

std::optional<QString> normalizeSubscribeOrigin(const QString& textIn) {
  QString text = textIn.trimmed();
  if (text.isEmpty() || matches(whiteSpace(), text)) return std::nullopt;
  if (!schemePrefix().match(text).hasMatch()) text.prepend(QStringLiteral("https://"));
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return std::nullopt;
  const QString host = url.host().toLower();
  // User info, a query or a fragment makes the text invalid; none of them is silently cut off.
  if (host.isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
    return std::nullopt;
  const QString path = url.path();
  if (!path.isEmpty() && path != u"/") return std::nullopt;
  // Refuses single-label names such as "localhost"; a colon here means an IPv6 address.
  if (!host.contains(u'.') && !host.contains(u':')) return std::nullopt;
  const int port = url.port();
  const int defaultPort = scheme == u"http" ? 80 : 443;
  // QUrl::host() gives an IPv6 address without brackets, so they are put back before a port can
  // follow.
  QString out = scheme + QStringLiteral("://") + (host.contains(u':') ? u'[' + host + u']' : host);
  if (port >= 0 && port != defaultPort) out += u':' + QString::number(port);
  return out;
}

QString stripInvisibleCharacters(const QString& text) {
  QString out;
  const QString t = text.trimmed();
  out.reserve(t.size());
  for (QChar c : t) {
    const char16_t u = c.unicode();
    if (u == 0x00AD || (u >= 0x200B && u <= 0x200F) || u == 0x2060 || u == 0xFEFF) continue;
    out.append(c);
  }
  // Trims again because removing an invisible character at either end can expose a blank behind
  // it.
  return out.trimmed();
}

std::vector<int> xorWithKeyText(const QByteArray& bytes, const QString& key) {
  if (key.isEmpty()) throw std::invalid_argument("xorWithKeyText: empty key");
  // The results are ints because a key unit can exceed one byte: byte 0x41 with unit 0x4E00 gives
  // 0x4E41. The bytes are read as unsigned so that 0x80 and above do not turn negative.
  std::vector<int> out(static_cast<size_t>(bytes.size()));
  for (qsizetype i = 0; i < bytes.size(); ++i)
    out[static_cast<size_t>(i)] =
        static_cast<unsigned char>(bytes[i]) ^ key[i % key.size()].unicode();
  return out;
}

}  // namespace vusk::board
