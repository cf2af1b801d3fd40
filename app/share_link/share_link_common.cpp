/*
 * Takes share links apart and writes the transport part of a proxy entry. Text flows from the
 * whole link through shareLinkBody to the splitters for credentials, host, port and query, which
 * rely on the shared integer, percent and Base64 decoders. The functions keep no state between
 * calls. A missing optional piece comes back as none or a fallback, a broken link leaves through
 * skipLink, and a readable but unsupported value is thrown as a ShareLinkError.
 */
#include "share_link/share_link_common.h"

#include <QByteArray>

#include <initializer_list>
#include <limits>
#include <string_view>

#include "foundation/base64.h"

namespace vusk::share_link {

namespace {

// Narrower than QChar::isDigit, which also accepts digits of other scripts; parseIntegerText
// subtracts '0' and needs exactly this range.
bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// The comparison is case-sensitive; a caller that wants to ignore case lowers the text first.
bool equalsAny(QStringView text, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (text == QLatin1String(word)) return true;
  }
  return false;
}

// The text without its trailing "/" characters.
QString withoutTrailingSlashes(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1) == QLatin1Char('/')) --end;
  return text.left(end);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "^\d+([,-]\d+)+$" with ASCII digits: two or more numbers joined by "," or "-".
bool isPortList(QStringView text) {
  // For "443,8443-8500" the count reaches 3 and the text ends inside digits, so it is a list.
  // "443" has only one number, and "443," ends on a separator; both are refused.
  int numbers = 0;
  bool inDigits = false;
  for (QChar c : text) {
    if (isAsciiDigit(c)) {
      // Counts a number at its first digit only.
      if (!inDigits) ++numbers;
      inDigits = true;
    } else if (c == QLatin1Char(',') || c == QLatin1Char('-')) {
      // Refuses a separator at the start or directly after another one.
      if (!inDigits) return false;
      inDigits = false;
    } else {
      return false;
    }
  }
  return inDigits && numbers >= 2;
}

// Split at ",", each item trimmed; empty items dropped when asked.
QStringList splitTrimmed(const QString& text, bool dropEmpty) {
  QStringList items;
  // Splitting an empty text still gives one empty item, so without dropEmpty the result is a list
  // holding one empty text, not an empty list.
  for (const QString& item : text.split(QLatin1Char(','))) {
    const QString trimmed = trimText(item);
    if (dropEmpty && trimmed.isEmpty()) continue;
    items.append(trimmed);
  }
  return items;
}

nlohmann::ordered_json textList(const QStringList& items) {
  auto list = nlohmann::ordered_json::array();
  for (const QString& item : items) list.push_back(utf8(item));
  return list;
}

}  // namespace

// Never returns, which is why callers may dereference an optional right after the check that calls
// this.
void skipLink(const char* why) { throw ShareLinkUnreadable(why); }

QString trimText(QStringView text) { return text.trimmed().toString(); }

std::optional<std::int64_t> parseIntegerText(QStringView text) {
  qsizetype i = 0;
  bool negative = false;
  if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
    negative = text.front() == QLatin1Char('-');
    i = 1;
  }
  // Covers both the empty text and a lone sign.
  if (i == text.size()) return std::nullopt;
  // The magnitude is gathered unsigned, because the negative range reaches one further than the
  // positive: 9223372036854775808 is allowed only after "-".
  const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                       : std::uint64_t(std::numeric_limits<std::int64_t>::max());
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!isAsciiDigit(text.at(i))) return std::nullopt;
    const unsigned digit = text.at(i).unicode() - '0';
    // Tested before multiplying, so value never exceeds the limit. With the positive limit and
    // digit 8, (limit - 8) / 10 is 922337203685477579; a value of 922337203685477580 is refused,
    // while digit 7 would still fit.
    if (value > (limit - digit) / 10) return std::nullopt;  // does not fit in 64 bits
    value = value * 10 + digit;
  }
  if (!negative) return std::int64_t(value);
  // This magnitude has no positive signed counterpart, so it can't be made by negation like the
  // others.
  if (value == limit) return std::numeric_limits<std::int64_t>::min();
  return -std::int64_t(value);
}

QString shareLinkBody(const QString& link) {
  const qsizetype scheme = link.indexOf(QLatin1String("://"));
  // A text without a scheme is taken whole, so callers may also pass a bare body.
  QString body = scheme < 0 ? link : link.mid(scheme + 3);
  const qsizetype hash = body.indexOf(QLatin1Char('#'));
  if (hash >= 0) body.truncate(hash);
  return body;
}

QString shareLinkName(const QString& link, const QString& fallback) {
  const qsizetype hash = link.indexOf(QLatin1Char('#'));
  if (hash < 0) return fallback;
  // Trimmed after decoding, so a fragment of "%20" counts as blank and gives the fallback.
  const QString name = trimText(decodeUriComponentLoose(QStringView(link).mid(hash + 1)));
  return name.isEmpty() ? fallback : name;
}

ShareLinkQuery parseQueryParameters(QStringView query) {
  ShareLinkQuery params;
  if (query.isEmpty()) return params;
  for (QStringView piece : query.split(QLatin1Char('&'))) {
    if (piece.isEmpty()) continue;
    // Only the first "=" separates: "a=b=c" gives key "a" with value "b=c". A piece without "="
    // becomes a key with an empty value, which contains() still reports.
    const qsizetype eq = piece.indexOf(QLatin1Char('='));
    if (eq == 0) continue;  // no key
    const QStringView rawKey = eq < 0 ? piece : piece.left(eq);
    const QStringView rawValue = eq < 0 ? QStringView() : piece.mid(eq + 1);
    // A malformed escape makes the link unreadable, like any other broken part of it.
    const auto key = decodeUriComponentStrict(rawKey, true);
    const auto value = decodeUriComponentStrict(rawValue, true);
    if (!key || !value) skipLink("malformed escape in the query");
    params.insert(*key, *value);
  }
  return params;
}

std::optional<qsizetype> userInfoEnd(QStringView body) {
  const qsizetype question = body.indexOf(QLatin1Char('?'));
  const QStringView head = question < 0 ? body : body.left(question);
  qsizetype at = head.lastIndexOf(QLatin1Char('@'));
  // Reached when a "?" stands inside the credentials: in "pa?ss@host:1" the head "pa" has no "@",
  // so the one at index 5 is used. In "user@host?x=a@b" the head already gives 4, and the query's
  // "@" is ignored.
  if (at < 0) at = body.lastIndexOf(QLatin1Char('@'));
  if (at < 0) return std::nullopt;
  return at;
}

HostPort splitHostPort(QStringView text) {
  // Slashes go first, so that "host:443/" leaves "443" as the port text.
  const QString t = withoutTrailingSlashes(trimText(text));
  QString host;
  QStringView portText;
  if (t.startsWith(QLatin1Char('['))) {
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) skipLink("no closing bracket");
    // The brackets are removed: "[2001:db8::1]:443" gives the host "2001:db8::1".
    host = t.mid(1, close - 1);
    portText = QStringView(t).mid(close + 1);
    if (portText.startsWith(QLatin1Char(':'))) portText = portText.mid(1);
  } else {
    // The last colon separates, so any earlier colons remain in the host.
    const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) skipLink("no port");
    host = t.left(colon);
    portText = QStringView(t).mid(colon + 1);
  }
  const auto port = parseIntegerText(portText);
  if (!port) skipLink("port is not an integer");
  // A node needs a server to reach: a link without a host is as unreadable as one without a
  // port, whatever its port says.
  if (trimText(host).isEmpty()) skipLink("no host");
  return HostPort{host, checkPort(*port)};
}

// Takes the full 64-bit number, so the error can show it as it was written; narrowing to int
// happens only once the range is proven.
int checkPort(std::int64_t port) {
  if (port < 1 || port > 65535) {
    throw newShareLinkError(QLatin1String(share_link_field::kPort), QString::number(port));
  }
  return int(port);
}

std::optional<HostPortRange> splitPortRange(QStringView text) {
  const QString t = withoutTrailingSlashes(trimText(text));
  qsizetype separator = -1;
  if (t.startsWith(QLatin1Char('['))) {
    const qsizetype close = t.indexOf(QLatin1String("]:"));
    // Points at the colon, not the bracket: in "[::1]:443,8443" the match is at 4 and the
    // separator at 5.
    if (close >= 0) separator = close + 1;
  } else {
    separator = t.lastIndexOf(QLatin1Char(':'));
  }
  // Covers a missing colon (-1) and one with nothing before it (0).
  if (separator < 1) return std::nullopt;
  const QString ports = t.mid(separator + 1);
  // A single port is not a list, so "host:443" gives none here and is left to splitHostPort. The
  // numbers are not range-checked; firstPortOfRange does that.
  if (!isPortList(ports)) return std::nullopt;
  QString host = t.left(separator);
  if (host.size() >= 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
    host = host.mid(1, host.size() - 2);
  }
  if (trimText(host).isEmpty()) skipLink("no host");
  return HostPortRange{host, ports};
}

// Walks the whole list even after the first number is known, so "443,70000" throws instead of
// returning 443.
int firstPortOfRange(QStringView ports) {
  std::optional<int> first;
  qsizetype i = 0;
  while (i < ports.size()) {
    if (!isAsciiDigit(ports.at(i))) {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < ports.size() && isAsciiDigit(ports.at(end))) ++end;
    // A number too long to be read counts as 0, which is out of range.
    const int port = checkPort(parseIntegerText(ports.mid(i, end - i)).value_or(0));
    if (!first) first = port;
    i = end;
  }
  // Without any number, checkPort(0) throws the port error with "0" as its detail, so this line
  // never returns 0.
  return first ? *first : checkPort(0);
}

std::optional<QString> decodeLooseBase64(QStringView text) {
  // Anything outside ASCII becomes bytes above 0x7f, which no alphabet holds.
  const QByteArray utf8 = trimText(text).toUtf8();
  const auto bytes =
      base64Decode(std::string_view(utf8.constData(), std::size_t(utf8.size())),
                   {.urlSafeToo = true, .padding = Base64Padding::partial, .canonical = false});
  if (!bytes) return std::nullopt;
  return QString::fromUtf8(bytes->data(), qsizetype(bytes->size()));
}

std::optional<QString> decodeUriComponentStrict(QStringView text, bool plusAsSpace) {
  const QByteArray in = text.toUtf8();
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    const char c = in.at(i);
    if (c == '%') {
      // Both digits must exist: "%41" has size 3 and passes at index 0, "%4" has size 2 and is
      // refused.
      if (i + 2 >= in.size()) return std::nullopt;
      const int high = hexValue(in.at(i + 1));
      const int low = hexValue(in.at(i + 2));
      if (high < 0 || low < 0) return std::nullopt;
      // Bytes are collected and read as UTF-8 only at the end, because one character may span
      // several escapes, as in "%E4%B8%AD".
      out.append(char(high * 16 + low));
      i += 2;
    } else if (plusAsSpace && c == '+') {
      out.append(' ');
    } else {
      out.append(c);
    }
  }
  // Bytes that are not UTF-8 become U+FFFD.
  return QString::fromUtf8(out);
}

QString decodeUriComponentLoose(QStringView text) {
  auto decoded = decodeUriComponentStrict(text, false);
  // One bad escape keeps the whole text, valid escapes included: "a%20b%" comes back as it is.
  return decoded ? *std::move(decoded) : text.toString();
}

bool isTruthyFlag(QStringView text) { return equalsAny(text, {"1", "true", "tls", "reality"}); }

ShareLinkAuthority parseShareLinkAuthority(const QString& link) {
  QString body = shareLinkBody(link);
  const qsizetype question = body.indexOf(QLatin1Char('?'));
  // Cut before searching for "@", so one in the query can't be taken for the end of the
  // credentials.
  if (question >= 0) body.truncate(question);

  ShareLinkAuthority authority;
  const qsizetype at = body.lastIndexOf(QLatin1Char('@'));
  // A view into body, which must stay alive and unchanged until splitHostPort has read it.
  const QStringView hostPart = at < 0 ? QStringView(body) : QStringView(body).mid(at + 1);
  if (at >= 0) {
    QString credentials = body.left(at);
    // A colon never occurs in Base64, so credentials containing one are already plain.
    if (!credentials.contains(QLatin1Char(':'))) {
      // Some clients write "user:password" as Base64; a failed decode keeps the text as it was.
      auto decoded = decodeLooseBase64(credentials);
      // Text without a colon may decode by chance; the result is used only if it shows the
      // expected separator. Otherwise the text is a plain user name.
      if (decoded && decoded->contains(QLatin1Char(':'))) credentials = *decoded;
    }
    // The first colon separates, so "user:pa:ss" keeps "pa:ss" as the password. "user:" gives an
    // empty password, whereas "user" alone gives none.
    const qsizetype colon = credentials.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
      authority.username = decodeUriComponentLoose(QStringView(credentials).left(colon));
      authority.password = decodeUriComponentLoose(QStringView(credentials).mid(colon + 1));
    } else if (!credentials.isEmpty()) {
      authority.username = decodeUriComponentLoose(credentials);
    }
  }
  const HostPort hostPort = splitHostPort(hostPart);
  authority.host = hostPort.host;
  authority.port = hostPort.port;
  return authority;
}

// Each branch makes its checks before its first write, so a ShareLinkError leaves the entry
// untouched. Keep that order when adding a transport.
void applyTransport(ProxyEntry& entry, const QString& network, const QString& host,
                    const QString& path, const QString& serviceName, bool isVless,
                    const QString& headerType, const QString& xhttpMode) {
  using namespace share_link_field;
  const std::string pathOrRoot = path.isEmpty() ? std::string("/") : utf8(path);

  if (equalsAny(network, {"tcp", "raw"})) {
    if (headerType.isEmpty() || headerType == QLatin1String("none")) {
      entry["network"] = "tcp";
    } else if (headerType == QLatin1String("http")) {
      entry["network"] = "http";
      // The path may be a comma list here: "/a, /b" becomes two paths. Blank items are dropped,
      // and "/" stands in when none remains.
      QStringList paths = splitTrimmed(path, true);
      if (paths.isEmpty()) paths.append(QStringLiteral("/"));
      auto opts = ProxyEntry::object();
      opts["path"] = textList(paths);
      const QStringList hosts = splitTrimmed(host, true);
      if (!hosts.isEmpty()) opts["headers"] = ProxyEntry{{"Host", textList(hosts)}};
      entry["http-opts"] = std::move(opts);
    } else {
      throw newShareLinkError(QLatin1String(kTcpHeader), headerType);
    }
    return;
  }
  if (equalsAny(network, {"kcp", "mkcp"})) {
    if (isVless) throw newShareLinkError(QLatin1String(kVlessKcp));
    // Only this header is matched without regard to case; the error still quotes the original
    // spelling.
    const QString header = headerType.toLower();
    if (!header.isEmpty() && !equalsAny(header, {"none", "noop", "srtp", "utp", "wechat-video",
                                                 "wechat", "dtls", "wireguard"})) {
      throw newShareLinkError(QLatin1String(kKcpHeader), headerType);
    }
    entry["network"] = "kcp";
    auto opts = ProxyEntry::object();
    // For this transport the path parameter carries the seed.
    if (!path.isEmpty()) opts["seed"] = utf8(path);
    if (!header.isEmpty() && !equalsAny(header, {"none", "noop"})) opts["header"] = utf8(header);
    // With neither seed nor header, the options key is left out instead of being written empty.
    if (!opts.empty()) entry["mkcp-opts"] = std::move(opts);
    return;
  }
  if (equalsAny(network, {"ws", "httpupgrade"})) {
    entry["network"] = "ws";
    auto opts = ProxyEntry::object();
    opts["path"] = pathOrRoot;
    if (!host.isEmpty()) opts["headers"] = ProxyEntry{{"Host", utf8(host)}};
    // An HTTP upgrade is written as "ws" with a flag, not as a network of its own.
    if (network == QLatin1String("httpupgrade")) opts["v2ray-http-upgrade"] = true;
    entry["ws-opts"] = std::move(opts);
    return;
  }
  if (network == QLatin1String("grpc")) {
    entry["network"] = "grpc";
    entry["grpc-opts"] = ProxyEntry{{"grpc-service-name", utf8(serviceName)}};
    return;
  }
  if (equalsAny(network, {"h2", "http"})) {
    // The network "http" means h2 here; the entry value "http" comes only from tcp with an http
    // header.
    entry["network"] = "h2";
    auto opts = ProxyEntry::object();
    // Blank items are kept, so "a,,b" gives three hosts, unlike the tcp branch.
    if (!host.isEmpty()) opts["host"] = textList(splitTrimmed(host, false));
    opts["path"] = pathOrRoot;
    entry["h2-opts"] = std::move(opts);
    return;
  }
  if (equalsAny(network, {"xhttp", "splithttp"})) {
    // The flag separates only VLESS from the rest, so every other caller gets the VMess error.
    if (!isVless) throw newShareLinkError(QLatin1String(kVmessXhttp));
    if (!xhttpMode.isEmpty() &&
        !equalsAny(xhttpMode, {"auto", "stream-one", "stream-up", "packet-up"})) {
      throw newShareLinkError(QLatin1String(kXhttpMode), xhttpMode);
    }
    entry["network"] = "xhttp";
    auto opts = ProxyEntry::object();
    opts["path"] = pathOrRoot;
    if (!host.isEmpty()) opts["host"] = utf8(host);
    if (!xhttpMode.isEmpty()) opts["mode"] = utf8(xhttpMode);
    entry["xhttp-opts"] = std::move(opts);
    return;
  }
  // The core would read any other value as tcp and never connect.
  throw newShareLinkError(QLatin1String(kTransport), network);
}

}  // namespace vusk::share_link
