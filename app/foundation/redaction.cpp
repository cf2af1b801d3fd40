/*
 * Hides secrets, addresses, personal paths and configured names in text by running it through
 * ordered stages of patterns. redactTextBase() handles paths, URLs and IP addresses;
 * redactSensitiveText() adds credentials, keyed values and long tokens; redactLogText() adds the
 * registered names and the phrases of log lines; redactIssueText() puts a stricter pass in front
 * of that. Each rule reads the output of the one before, so the order is part of the behaviour:
 * later patterns must accept, or leave alone, the masks that earlier ones wrote. The patterns are
 * compiled once, and the registered names are shared state.
 */
#include "foundation/redaction.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

#include "foundation/name_automaton.h"

namespace vusk {

namespace {

// ---------------------------------------------------------------------------------------------
// The rules are written in the ECMAScript dialect (non-Unicode mode); QRegularExpression is
// PCRE2. They agree on look-behind, look-ahead, lazy quantifiers and ASCII \d \w \b, but differ
// on \s (Unicode white space and line terminators in ECMAScript), "." (no line terminator) and
// "$" (end of text only unless multi-line). toPcre() rewrites those three so that the patterns
// below can be kept in their ECMAScript form.

constexpr const char* kWhiteClassBody =
    "\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}"
    "\\x{205f}\\x{3000}\\x{feff}";
constexpr const char* kLineTerminatorsBody = "\\n\\r\\x{2028}\\x{2029}";

// Walks the pattern once and tracks whether it is inside a character class, because the same
// escape needs a different form there. For example "\s+" becomes a bracketed class followed by
// "+", while in "[^\s/]" only the body of the white-space list is inserted, since a nested bracket
// would end the class early.
QString toPcre(const QString& pattern, bool multiline) {
  const QString ws = QString::fromLatin1(kWhiteClassBody);
  const QString lt = QString::fromLatin1(kLineTerminatorsBody);
  QString out;
  out.reserve(pattern.size() * 2);
  bool inClass = false;
  const auto n = pattern.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = pattern.at(i);
    if (c == u'\\' && i + 1 < n) {
      const QChar d = pattern.at(i + 1);
      if (d == u's') {
        out += inClass ? ws : u'[' + ws + u']';
        ++i;
        continue;
      }
      if (d == u'S' && !inClass) {
        out += QStringLiteral("[^") + ws + u']';
        ++i;
        continue;
      }
      if (d == u'u' && i + 5 < n) {
        bool ok = false;
        uint code = pattern.mid(i + 2, 4).toUInt(&ok, 16);
        if (ok) {
          // The top of the basic plane stands for "any code unit up to here": characters
          // outside the plane are one code point in PCRE2 but surrogates in ECMAScript.
          if (code == 0xffff) code = 0x10ffff;
          out += QStringLiteral("\\x{%1}").arg(code, 0, 16);
          i += 5;
          continue;
        }
      }
      // Other escapes are copied as a pair, so the second character is never taken for syntax:
      // "\." stays a literal dot and "\]" does not close a class. \S inside a class also lands
      // here and keeps PCRE2's narrower meaning.
      out += c;
      out += d;
      ++i;
      continue;
    }
    if (inClass) {
      if (c == u']') inClass = false;
      out += c;
      continue;
    }
    if (c == u'[') {
      inClass = true;
      out += c;
      if (i + 1 < n && pattern.at(i + 1) == u'^') {
        out += u'^';
        ++i;
      }
      continue;
    }
    if (c == u'.') {
      out += QStringLiteral("[^") + lt + u']';
      continue;
    }
    if (c == u'$') {
      // A look-ahead takes no characters, so the line break stays in the text. "\z" is used
      // because PCRE2's own "$" would also match before a final line feed.
      out += multiline ? QStringLiteral("(?=[") + lt + QStringLiteral("]|\\z)")
                       : QStringLiteral("\\z");
      continue;
    }
    out += c;
  }
  return out;
}

enum Flags { kNone = 0, kAnyCase = 1, kMultiline = 2 };

// kMultiline reaches only the rewriting of "$"; Qt's own multi-line option is not set, so "^"
// still means the start of the whole text. The Unicode-properties option must stay off as well,
// since it would widen \d, \w and \b beyond ASCII.
QRegularExpression rx(const QString& ecma, int flags = kNone) {
  QRegularExpression::PatternOptions opts = QRegularExpression::NoPatternOption;
  if (flags & kAnyCase) opts |= QRegularExpression::CaseInsensitiveOption;
  QRegularExpression re(toPcre(ecma, (flags & kMultiline) != 0), opts);
  // The check works only where asserts are compiled in. Elsewhere an invalid pattern matches
  // nothing and its text passes unchanged, so run a changed pattern once with asserts on.
  Q_ASSERT_X(re.isValid(), "redaction", qPrintable(re.errorString() + u' ' + ecma));
  re.optimize();
  return re;
}

using Replacer = std::function<QString(const QRegularExpressionMatch&)>;

// Copies the text between matches and puts fn's result in place of each match. The result is
// inserted literally, so "$1" or "\1" in it has no meaning, and it is not scanned again by the
// same rule.
QString replaceAll(const QString& text, const QRegularExpression& re, const Replacer& fn) {
  if (text.isEmpty()) return text;
  auto it = re.globalMatch(text);
  if (!it.hasNext()) return text;
  QString out;
  out.reserve(text.size());
  qsizetype last = 0;
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    out += fn(m);
    last = m.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

QString replaceAll(const QString& text, const QRegularExpression& re, const QString& fixed) {
  return replaceAll(text, re, [&](const QRegularExpressionMatch&) { return fixed; });
}

// captured(n) is empty both for a group that took no part and for one that matched nothing; only
// the start offset, -1 for the former, tells them apart.
bool hasGroup(const QRegularExpressionMatch& m, int n) { return m.capturedStart(n) >= 0; }

// Lengths and cuts of the masks count characters (code points), so a mask never splits a
// surrogate pair.
qsizetype charCount(const QString& s) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
    ++count;
  }
  return count;
}

// Gives the whole text when it has n characters or fewer. A surrogate without its partner counts
// as one character, as in charCount().
QString firstChars(const QString& s, qsizetype n) {
  qsizetype i = 0;
  for (qsizetype k = 0; k < n && i < s.size(); ++k) {
    if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
    ++i;
  }
  return s.left(i);
}

QString lastChars(const QString& s, qsizetype n) {
  qsizetype i = s.size();
  for (qsizetype k = 0; k < n && i > 0; ++k) {
    --i;
    if (s.at(i).isLowSurrogate() && i > 0 && s.at(i - 1).isHighSurrogate()) --i;
  }
  return s.mid(i);
}

// The extension of the client's own source files, as it appears in stack traces and paths.
constexpr const char* kSourceExt = R"((?:cpp|hpp|cc|qml))";

}  // namespace

// ---------------------------------------------------------------------------------------------
// masks

QString maskShortSecret(const QString& value) {
  if (charCount(value) <= 4) return QStringLiteral("****");
  return firstChars(value, 4) + QStringLiteral("****");
}

// Up to eight characters are hidden whole, because the first four and last four together would
// show them all. "abcdefghijkl" becomes "abcd...ijkl", and masking that again gives the same text,
// so several rules may hit one value.
QString maskToken(const QString& value) {
  if (charCount(value) <= 8) return QStringLiteral("****");
  return firstChars(value, 4) + QStringLiteral("...") + lastChars(value, 4);
}

QString maskUnparsedUrl(const QString& value) {
  if (charCount(value) <= 10) return QStringLiteral("****");
  return firstChars(value, 6) + QStringLiteral("****");
}

// Dotted numbers keep their first and last part; a name of up to six characters keeps one, so
// "router" becomes "r***"; a longer one keeps three at each end, so "localhost" becomes
// "loc***ost". redactLogText() recognises these shapes by their three stars (r19 and r20), so a
// change here needs a change there.
QString maskHost(const QString& host) {
  if (host.isEmpty()) return host;
  static const QRegularExpression ipv4 = rx(R"(^\d{1,3}(\.\d{1,3}){3}$)");
  if (ipv4.match(host).hasMatch()) {
    const auto parts = host.split(u'.');
    return parts.first() + QStringLiteral(".***.***.") + parts.last();
  }
  if (charCount(host) <= 6) return firstChars(host, 1) + QStringLiteral("***");
  return firstChars(host, 3) + QStringLiteral("***") + lastChars(host, 3);
}

// Masks the part before the @ only: "ab" becomes "a*" and "alice" becomes "a***e", with the domain
// kept. Text without an @, or with at most one code unit before it, is returned as it is.
QString maskEmailAddress(const QString& email) {
  const auto at = email.indexOf(u'@');
  if (at <= 1) return email;
  const QString local = email.left(at);
  const QString rest = email.mid(at);
  const auto len = charCount(local);
  if (len == 2) return firstChars(local, 1) + u'*' + rest;
  return firstChars(local, 1) + QString(len - 2, u'*') + lastChars(local, 1) + rest;
}

// The order of the cuts matters: the credentials go first, up to the last @, because the colon
// between user and password would otherwise be taken for the one before the port. What is left is
// cut at the slash, then at the colon. The markers for credentials and port are written whether or
// not the URL had any.
QString maskSocksUrl(const QString& url) {
  const auto sep = url.indexOf(QStringLiteral("://"));
  if (sep < 0) return QStringLiteral("[redacted]");
  const QString scheme = url.left(sep);
  QString host = url.mid(sep + 3);
  const auto further = host.indexOf(QStringLiteral("://"));
  if (further >= 0) host = host.left(further);
  const auto at = host.lastIndexOf(u'@');
  if (at >= 0) host = host.mid(at + 1);
  const auto slash = host.indexOf(u'/');
  if (slash >= 0) host = host.left(slash);
  const auto colon = host.indexOf(u':');
  if (colon >= 0) host = host.left(colon);
  return scheme + QStringLiteral("://[user:pass]@") + maskHost(host) + QStringLiteral(":****");
}

// ---------------------------------------------------------------------------------------------
// URLs

QString redactUrlPath(const QString& path) {
  static const QRegularExpression segment =
      rx(R"((?<=/)([A-Za-z0-9_-]{16,})(?:\.[A-Za-z0-9]{1,8})?(?=/|$))");
  return replaceAll(path, segment, [](const QRegularExpressionMatch& m) {
    return m.captured(1).left(4) + QStringLiteral("****");
  });
}

// Hides by default: a value is shown whole only when its name is in the kept list and contains
// none of the four sensitive words. "v=2", "token=abcdefgh" and "page=3" give
// "v=2&token=abcd****&page=***".
QString redactQueryString(const QList<std::pair<QString, QString>>& parameters) {
  static const QStringList kept = {QStringLiteral("types"),   QStringLiteral("type"),
                                   QStringLiteral("target"),  QStringLiteral("v"),
                                   QStringLiteral("version"), QStringLiteral("lang")};
  QStringList parts;
  for (const auto& [name, value] : parameters) {
    const QString lower = name.toLower();
    QString shown;
    if (lower.contains(QLatin1String("token")) || lower.contains(QLatin1String("key")) ||
        lower.contains(QLatin1String("auth")) || lower.contains(QLatin1String("secret"))) {
      shown = maskShortSecret(value);
    } else if (kept.contains(lower)) {
      shown = value;
    } else {
      shown = QStringLiteral("***");
    }
    parts << name + u'=' + shown;
  }
  return parts.join(u'&');
}

// Rebuilds the URL from its parsed parts instead of editing the text, so user information and the
// fragment, which are not read, cannot reach the result. A port that is the scheme's default is
// left out. Text that does not parse strictly, or has no scheme or host, gets the plain prefix
// mask.
QString redactUrl(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty()) {
    return maskUnparsedUrl(url);
  }
  const QString scheme = parsed.scheme();
  QString out = scheme + QStringLiteral("://") + maskHost(parsed.host());
  const int port = parsed.port();
  if (port >= 0) {
    const bool isDefault = (scheme == QLatin1String("http") && port == 80) ||
                           (scheme == QLatin1String("https") && port == 443);
    if (!isDefault) out += u':' + QString::number(port);
  }
  out += redactUrlPath(parsed.path(QUrl::FullyEncoded));
  if (parsed.hasQuery()) {
    // One value per name, in the order names first appear; a repeated name keeps its last value.
    QList<std::pair<QString, QString>> params;
    const QString query = parsed.query(QUrl::FullyEncoded);
    for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts)) {
      const auto eq = pair.indexOf(u'=');
      QString name = eq < 0 ? pair : pair.left(eq);
      QString value = eq < 0 ? QString() : pair.mid(eq + 1);
      // Plus signs turn into blanks before the percent decoding; the other way round, an encoded
      // plus ("%2B") would become a blank too.
      name = QUrl::fromPercentEncoding(name.replace(u'+', u' ').toUtf8());
      value = QUrl::fromPercentEncoding(value.replace(u'+', u' ').toUtf8());
      auto found = std::find_if(params.begin(), params.end(),
                                [&](const auto& p) { return p.first == name; });
      if (found != params.end()) {
        found->second = value;
      } else {
        params.append({name, value});
      }
    }
    if (!params.isEmpty()) out += u'?' + redactQueryString(params);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// user paths

namespace {

// Accepts whatever is not listed, so letters of any script, dots and dashes belong to a user name.
// Blanks do not; names with blanks are joined by the Windows pass below.
bool isUserSegmentChar(QChar c) {
  if (c.isSpace()) return false;
  switch (c.unicode()) {
    case '\\':
    case '/':
    case '\'':
    case '"':
    case '<':
    case '>':
    case ',':
    case ';':
    case ':':
    case '|':
    case '=':
    case '+':
    case '*':
    case '?':
    case '[':
    case ']':
    case '(':
    case ')':
      return false;
    default:
      return true;
  }
}

// Puts "<user>" in place of the path segment that follows each anchor match. The anchor must end
// just before the segment, and it is copied through, so "C:\Users\" stays readable. windowsPass
// allows a name to contain single blanks.
QString replaceUserSegments(const QString& text, const QRegularExpression& anchor,
                            bool windowsPass) {
  auto it = anchor.globalMatch(text);
  if (!it.hasNext()) return text;
  QString out;
  qsizetype copied = 0;
  const auto n = text.size();
  while (it.hasNext()) {
    const auto m = it.next();
    const qsizetype start = m.capturedStart();
    if (start < copied) continue;  // inside the previous replacement
    // The token before the anchor: part of a web URL?
    qsizetype tokenStart = start;
    while (tokenStart > 0) {
      const QChar p = text.at(tokenStart - 1);
      if (p.isSpace() || p == u'\'' || p == u'"') break;
      --tokenStart;
    }
    const QString token = text.mid(tokenStart, start - tokenStart);
    if (token.contains(QLatin1String("://")) &&
        !token.toLower().startsWith(QLatin1String("file://"))) {
      continue;
    }
    const qsizetype segStart = m.capturedEnd();
    qsizetype segEnd = segStart;
    while (segEnd < n && isUserSegmentChar(text.at(segEnd))) ++segEnd;
    if (segEnd == segStart) continue;
    if (windowsPass && segEnd < n && text.at(segEnd) == u' ') {
      qsizetype j = segEnd;
      // Extends the name word by word across single blanks, then accepts the longer form only
      // where it clearly ends. In "C:\Users\John Smith\x" a backslash follows, so both words go.
      // In "C:\Users\John is missing a file today" the run reaches the end of the text, but its 28
      // characters exceed 20, so only "John" is replaced.
      while (j + 1 < n && text.at(j) == u' ' && isUserSegmentChar(text.at(j + 1))) {
        qsizetype k = j + 1;
        while (k < n && isUserSegmentChar(text.at(k))) ++k;
        j = k;
      }
      if (j > segEnd) {
        if (j < n && (text.at(j) == u'\\' || text.at(j) == u'/')) {
          segEnd = j;
        } else if ((j == n || text.at(j) == u'\'' || text.at(j) == u'"' || text.at(j) == u'\r' ||
                    text.at(j) == u'\n') &&
                   j - segStart <= 20) {
          segEnd = j;
        }
      }
    }
    out += QStringView(text).mid(copied, segStart - copied);
    out += QStringLiteral("<user>");
    copied = segEnd;
  }
  out += QStringView(text).mid(copied);
  return out;
}

}  // namespace

QString redactUserPaths(const QString& text) {
  static const QRegularExpression windows =
      rx(R"((?<![A-Za-z0-9])[A-Za-z]:[\\/]+(?:Users|Documents and Settings)[\\/]+)", kAnyCase);
  static const QRegularExpression unixLike =
      rx(R"((?:(?<=file://)|(?<![A-Za-z0-9._~%/\\-]))/(?:Users|home)/+)");
  // The second pass may meet a path the first has done: in "C:/Users/<user>" the part "/Users/"
  // matches again, but "<" cannot begin a segment, so the marker stays as it is.
  return replaceUserSegments(replaceUserSegments(text, windows, true), unixLike, false);
}

// ---------------------------------------------------------------------------------------------
// IPv6

QString redactIpv6(const QString& text) {
  static const QRegularExpression bracketed =
      rx(R"(\[([0-9a-fA-F]{0,4}(?::[0-9a-fA-F]{0,4}){2,7})\])");
  static const QRegularExpression compressed =
      rx(R"((?<![0-9a-fA-F:])[0-9a-fA-F:]*::[0-9a-fA-F:]*(?![0-9a-fA-F:]))");
  static const QRegularExpression full = rx(R"(\b(?:[0-9a-fA-F]{1,4}:){7}[0-9a-fA-F]{1,4}\b)");
  static const QRegularExpression digit(QStringLiteral("[0-9]"));
  const QString ipv6 = QStringLiteral("[ipv6]");
  QString out = replaceAll(text, bracketed, ipv6);
  // The callback looks at the characters next to a match, and match offsets refer to the text that
  // was scanned, so that text is kept under its own name.
  const QString step1 = out;
  out = replaceAll(step1, compressed, [&](const QRegularExpressionMatch& m) {
    auto identLike = [](QChar c) {
      return (c >= u'G' && c <= u'Z') || (c >= u'g' && c <= u'z') || c == u'_';
    };
    const qsizetype s = m.capturedStart();
    const qsizetype e = m.capturedEnd();
    const bool before = s > 0 && identLike(step1.at(s - 1));
    const bool after = e < step1.size() && identLike(step1.at(e));
    const QString match = m.captured();
    // "::" also joins scope names in source text. In "std::vector" the pattern finds "d::" with
    // the letter "t" in front, and without a digit it is returned unchanged. A match that touches
    // such letters counts as an address only with a digit and either more than two colons or a
    // part longer than two characters.
    if (!before && !after) return ipv6;
    bool longPart = false;
    for (const QString& part : match.split(u':')) longPart = longPart || part.size() > 2;
    if (match.contains(digit) && (match.count(u':') > 2 || longPart)) return ipv6;
    return match;
  });
  return replaceAll(out, full, ipv6);
}

// ---------------------------------------------------------------------------------------------
// base stage

QString redactTextBase(const QString& text, bool strict) {
  static const QRegularExpression address = rx(R"(address\s*=\s*[A-Za-z0-9._-]+)");
  static const QRegularExpression webUrl =
      rx(R"(https?://[A-Za-z0-9._:%-]+(?:/[A-Za-z0-9._/?=&%-]*)?)");
  static const QRegularExpression payLink =
      rx(R"(\b(weixin|wxpay|alipay|alipays|mqqapi|upwallet)://[^\s")]+)", kAnyCase);
  static const QRegularExpression socks =
      rx(R"(socks5h?://(?:[^\s@/]+@)?[A-Za-z0-9._:%-]+(?:/[^\s]*)?)", kAnyCase);
  static const QRegularExpression ipv4 = rx(R"(\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)");
  static const QRegularExpression packageRef =
      rx(QStringLiteral(R"(package:[a-z_][a-z0-9_]*/[A-Za-z0-9_./-]+\.%1(?::\d+(?::\d+)?)?)")
             .arg(QLatin1String(kSourceExt)));
  if (text.isEmpty()) return text;
  QString out = redactUserPaths(text);
  out = replaceAll(out, address, QStringLiteral("address = [redacted]"));
  out = replaceAll(out, webUrl,
                   [](const QRegularExpressionMatch& m) { return redactUrl(m.captured()); });
  out = replaceAll(out, payLink, [](const QRegularExpressionMatch& m) {
    return m.captured(1) + QStringLiteral("://[pay-link]");
  });
  out = replaceAll(out, socks,
                   [](const QRegularExpressionMatch& m) { return maskSocksUrl(m.captured()); });
  out = replaceAll(out, ipv4, QStringLiteral("[ip]"));
  out = redactIpv6(out);
  if (strict) out = replaceAll(out, packageRef, QStringLiteral("package:****"));
  return out;
}

// Runs the base stage alone, with source references cut as well. Keyed values, e-mail addresses
// and long tokens belong to redactSensitiveText().
QString redactForReport(const QString& text) { return redactTextBase(text, true); }

// ---------------------------------------------------------------------------------------------
// sensitive text

const QStringList& sensitiveKeys() {
  // The list order is the order in which the key rules run. Keys are matched without a word
  // boundary, so "token" already acts on the end of "website_token"; the later rule for the full
  // key then masks the masked value to the same text.
  static const QStringList keys = {"host",
                                   "hostname",
                                   "domain",
                                   "username",
                                   "password",
                                   "token",
                                   "secret",
                                   "xor_key",
                                   "auth_data",
                                   "website_token",
                                   "crisp_id",
                                   "salesmartly_token",
                                   "baseurl",
                                   "base_url",
                                   "subscribe_url",
                                   "panel_url",
                                   "api_url",
                                   "invite_code",
                                   "invitation_code",
                                   "trade_no",
                                   "tradeno",
                                   "coupon_code",
                                   "couponcode",
                                   "coupon",
                                   "verify",
                                   "passwd",
                                   "pwd",
                                   "uuid",
                                   "cookie",
                                   "api_key",
                                   "apikey",
                                   "x-api-key",
                                   "access_key"};
  return keys;
}

bool isFullyMaskedKey(const QString& key) {
  static const QSet<QString> full = {"password", "passwd",  "pwd",    "secret",    "xor_key",
                                     "cookie",   "api_key", "apikey", "x-api-key", "access_key"};
  return full.contains(key.toLower());
}

namespace {

// One compiled pattern per key; `full` is worked out once here so that a match needs no set
// lookup.
struct KeyRule {
  QString key;
  QRegularExpression re;
  bool full;
};

// Exactly one of groups 1 (double-quoted), 2 (single-quoted) and 3 (unquoted) holds the value. The
// closing quote is optional, so a value cut off before it is still found.
const std::vector<KeyRule>& keyRules() {
  static const std::vector<KeyRule> rules = [] {
    std::vector<KeyRule> r;
    for (const QString& key : sensitiveKeys()) {
      // A quoted value runs to its closing quote, blanks and escaped quotes included (a
      // password of several words is one value); an unquoted one ends at a blank, a comma, a
      // quote or a closing bracket.
      r.push_back({key,
                   rx(QRegularExpression::escape(key) +
                          QStringLiteral(R"re(['"]?\s*[:=]\s*)re"
                                         R"re((?:"((?:[^"\\\r\n]|\\.)+)"?)re"
                                         R"re(|'((?:[^'\\\r\n]|\\.)+)'?)re"
                                         R"re(|([^'",\s}\]]+)['"]?))re"),
                      kAnyCase),
                   isFullyMaskedKey(key)});
    }
    return r;
  }();
  return rules;
}

}  // namespace

// Specific rules run before general ones. Authorization headers go first as a whole, the bearer
// rule then catches tokens quoted outside a header, the key rules follow, and the rules for long
// numbers and long tokens come last to pick up what has no label.
QString redactSensitiveText(const QString& text) {
  static const QRegularExpression appIdentity =
      rx(R"(\(([a-zA-Z][a-zA-Z0-9_]*(?:\.[a-zA-Z0-9_]+){1,}), uid=(\d+)\))");
  static const QRegularExpression lookedUpHost = rx(
      R"(((?:lookup|host):?\s*'?)([A-Za-z0-9\u0080-\uffff][^\s':,)\]]*\.[^\s':,)\]*]+))", kAnyCase);
  static const QRegularExpression email = rx(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})");
  // The whole header value goes, whatever its scheme: a quoted value to its closing quote;
  // otherwise an optional scheme word, the credentials, and any further comma-separated
  // name=value parameters (as Digest and signed-request schemes carry them).
  static const QRegularExpression authorization =
      rx(R"re(Authorization['"]?\s*[:=]\s*)re"
         R"re((?:"(?:[^"\\\r\n]|\\.)*"?|'(?:[^'\\\r\n]|\\.)*'?)re"
         R"re(|(?:[A-Za-z][A-Za-z0-9._~+-]*[ \t]+)?(?:[^\s,"']|"[^"\r\n]*")+)re"
         R"re((?:\s*,\s*[A-Za-z0-9._-]+\s*=\s*(?:"[^"\r\n]*"|[^\s,"']+))*))re",
         kAnyCase);
  static const QRegularExpression deviceKey =
      rx(R"(\b((?:veltra[-_])?device[-_](?:private[-_])?key)['"]?\s*[:=]\s*['"]?[A-Za-z0-9+/=_-]*)",
         kAnyCase);
  static const QRegularExpression bearer = rx(R"(Bearer\s+([A-Za-z0-9._\-=+/|]{8,}))");
  static const QRegularExpression shareLink =
      rx(R"(\b(vmess|vless|trojan|ssr?|hysteria2?|hy2|tuic|anytls|snell|wireguard)://[^@\s/]+@)",
         kAnyCase);
  static const QRegularExpression encodedUrl = rx(R"(https?%3A%2F%2F[^\s&"]+)", kAnyCase);
  static const QRegularExpression longNumber = rx(R"(\b\d{18,}\b)");
  static const QRegularExpression longToken = rx(R"(\b[A-Za-z0-9._\-=+/]{32,}\b)");
  static const QRegularExpression classMember = rx(R"(^_?[A-Z][A-Za-z0-9]*\.[_a-z][A-Za-z0-9_]*$)");
  static const QRegularExpression packagePath =
      rx(QStringLiteral(R"(^[a-z_][a-z0-9_]*/[A-Za-z0-9_/]+\.%1$)").arg(QLatin1String(kSourceExt)));

  if (text.isEmpty()) return text;
  QString out = redactTextBase(text, false);
  out = replaceAll(out, appIdentity, [](const QRegularExpressionMatch& m) {
    return QStringLiteral("([pkg], uid=") + m.captured(2) + u')';
  });
  out = replaceAll(out, lookedUpHost, [](const QRegularExpressionMatch& m) {
    return m.captured(1) + maskHost(m.captured(2));
  });
  out = replaceAll(out, email,
                   [](const QRegularExpressionMatch& m) { return maskEmailAddress(m.captured()); });
  out = replaceAll(out, authorization, QStringLiteral("Authorization: [redacted]"));
  out = replaceAll(out, deviceKey, [](const QRegularExpressionMatch& m) {
    return m.captured(1) + QStringLiteral(": [redacted]");
  });
  out = replaceAll(out, bearer, [](const QRegularExpressionMatch& m) {
    return QStringLiteral("Bearer ") + maskToken(m.captured(1));
  });
  for (const KeyRule& rule : keyRules()) {
    out = replaceAll(out, rule.re, [&rule](const QRegularExpressionMatch& m) {
      // Passwords, secrets, cookies and API keys are hidden whole: keeping their first and
      // last four characters would leave most of a short password readable.
      const int group = hasGroup(m, 1) ? 1 : hasGroup(m, 2) ? 2 : 3;
      // The key is written as it stands in the list and the separator as "=", whatever the text
      // had. The JSON piece "token":"abcdefghijkl" leaves its opening quote and then
      // token=abcd...ijkl, so the result is for reading, not for parsing.
      return rule.key + u'=' +
             (rule.full ? QStringLiteral("****") : maskToken(m.captured(group)));
    });
  }
  // The part before the @ goes; the host after it is left for the domain rules of redactLogText().
  out = replaceAll(out, shareLink, [](const QRegularExpressionMatch& m) {
    return m.captured(1) + QStringLiteral("://****@");
  });
  out = replaceAll(out, encodedUrl, QStringLiteral("[encoded-url]"));
  out = replaceAll(out, longNumber, [](const QRegularExpressionMatch& m) {
    return m.captured().left(4) + QStringLiteral("****");
  });
  const QString current = out;
  // Source names often reach 32 characters, so two forms are let through: a class with its member,
  // and a source path right after "package:" or "qrc:/". The prefix is read from the text before
  // the match because a colon cannot be part of the match itself.
  out = replaceAll(current, longToken, [&current](const QRegularExpressionMatch& m) {
    const QString match = m.captured();
    if (classMember.match(match).hasMatch()) return match;
    const QStringView before = QStringView(current).left(m.capturedStart());
    if ((before.endsWith(u"package:") || before.endsWith(u"qrc:/")) &&
        packagePath.match(match).hasMatch()) {
      return match;
    }
    return maskToken(match);
  });
  return out;
}

// ---------------------------------------------------------------------------------------------
// configured names

namespace {

// `ordered` feeds the automaton and `members` answers whether a name is known; both hold the same
// names and must change together.
struct NameSet {
  QStringList ordered;
  QSet<QString> members;
  std::shared_ptr<const NameAutomaton> automaton;  // dropped whenever a name is added
};

// Redacting may write here too, because it builds the automaton on demand, so calls that touch the
// set must not overlap.
NameSet& nameSet() {
  static NameSet set;
  return set;
}

}  // namespace

// Names add up over calls and are not removed when a later list lacks them. Names of one character
// are skipped, as they would match inside ordinary words, and so are the reserved words in any
// case, which keeps them readable in logs.
void registerRedactionNames(const QStringList& names) {
  static const QSet<QString> reserved = {"DIRECT",     "REJECT", "REJECT-DROP", "PASS",
                                         "COMPATIBLE", "GLOBAL", "MATCH"};
  NameSet& set = nameSet();
  bool added = false;
  for (const QString& raw : names) {
    // Known already (the kept names are trimmed ones): nothing to add. A large subscription
    // lists each node in several groups.
    if (set.members.contains(raw)) continue;
    const QString name = raw.trimmed();
    if (charCount(name) < 2) continue;
    if (reserved.contains(name.toUpper())) continue;
    if (set.members.size() >= kMaxRedactionNames) break;
    // The trimmed form may be known although the raw one was not: " A1 " passes the first check
    // and stops here.
    if (set.members.contains(name)) continue;
    set.members.insert(name);
    set.ordered.append(name);
    added = true;
  }
  // A list with nothing new keeps the automaton, so registering the same names again costs no
  // rebuild.
  if (added) set.automaton.reset();
}

QString redactConfiguredNames(const QString& text) {
  NameSet& set = nameSet();
  if (set.members.isEmpty() || text.isEmpty()) return text;
  // Built at the first use after a change, so several registrations in a row cost one build. The
  // longest name wins: with "HK 1" and "HK 12" registered, "HK 12" becomes "[name]" and not
  // "[name]2".
  if (!set.automaton) set.automaton = std::make_shared<const NameAutomaton>(set.ordered);
  return set.automaton->replaceAll(text, QStringLiteral("[name]"));
}

int registeredRedactionNameCount() { return static_cast<int>(nameSet().members.size()); }

void detail::resetRedactionNamesForTest() { nameSet() = NameSet{}; }

// ---------------------------------------------------------------------------------------------
// quoted names and whole logs

QString redactQuotedNames(const QString& text) {
  static const QRegularExpression trigger = rx(
      R"(\b(?:proxy|proxies|group|rule|rules|rule-set|provider|member|members|named|sub-rules)\b|sends connections to)");
  static const QRegularExpression quoted =
      rx(R"((?:\b([A-Za-z][A-Za-z0-9_-]*) )?("(?:[^"\\\n]|\\[^\n])*"))");
  static const QSet<QString> keepWords = {"type",
                                          "cipher",
                                          "stack",
                                          "key",
                                          "format",
                                          "network",
                                          "flow",
                                          "plugin",
                                          "transport",
                                          "behavior",
                                          "client-fingerprint",
                                          "fingerprint",
                                          "mode",
                                          "method",
                                          "obfs",
                                          "protocol",
                                          "version"};
  if (text.isEmpty()) return text;
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) {
    if (!trigger.match(line).hasMatch()) continue;
    line = replaceAll(line, quoted, [](const QRegularExpressionMatch& m) {
      if (!hasGroup(m, 1)) return QStringLiteral("\"[name]\"");
      if (keepWords.contains(m.captured(1).toLower())) return m.captured();
      return m.captured(1) + QStringLiteral(" \"[name]\"");
    });
  }
  return lines.join(u'\n');
}

// After the sensitive-text stage and the registered names, each phrase rule finds a name by the
// words around it, which also covers names that were never registered. The captured groups hold
// the fixed words and are written back, so a line still tells what happened.
QString redactLogText(const QString& text) {
  // Built-in targets and protocol names that say nothing about the user. The rules for "using" and
  // "dial" refuse to match before them, so "using DIRECT" stays while "using My Node" becomes
  // "using [proxy]".
  const QString targets = QStringLiteral(
      R"((?:DIRECT|REJECT|REJECT-DROP|PASS|COMPATIBLE|GLOBAL)\b|HTTP/|X25519|TLS|h[23]\b)");
  // These phrases are followed by names that may hold blanks or colons, so no end can be
  // recognised and the rest of the line goes.
  static const QRegularExpression r1 = rx(
      R"((\[(?:delay-test|selectedMap|changeProxy|selected)\]|开始测试(?:指定|单)节点延迟:|(?:指定|单)节点延迟测试完成:|指定节点|\[节点\] 当前走)[^\n]*)");
  static const QRegularExpression r2 = rx(R"((节点 )\S[^\n]*?( 缓存有效)|[^\s\]]+( 是内置伪出口))");
  static const QRegularExpression r3 = rx(R"(「[^」\n]*」)");
  static const QRegularExpression r4 =
      rx(R"re((?<![^\s\[\]\(])((?:组|节点|分组|provider)\s+)"(?:[^"\\\n]|\\[^\n])*")re");
  static const QRegularExpression r5 =
      rx(QStringLiteral(R"(\busing (?!%1)[^\n\r"]+)").arg(targets));
  static const QRegularExpression r6 =
      rx(QStringLiteral(R"(\bdial (?!%1)[^\s(]+(?= \(match))").arg(targets));
  // r6 takes a name without blanks before " (match"; this one takes the words before the address
  // in front of "-->". It refuses "[proxy]" so that the result of r6 is not matched again.
  static const QRegularExpression r7 =
      rx(QStringLiteral(R"(\bdial (?!\[proxy\]|%1)[^\n]*?(?= \S+ --> ))").arg(targets));
  static const QRegularExpression r8 = rx(R"(\b(line \d+) \(.*?\)(?=: | sends|;|$))", kMultiline);
  static const QRegularExpression r9 = rx(R"(\b(sub-rules) [^:\n]+:)");
  static const QRegularExpression r11 =
      rx(R"(\b(proxy|provider|group)=(?:"(?:[^"\\\n]|\\[^\n])*"|[^\s,]+))");
  // Covers nested conditions: "((DOMAIN,x),(NETWORK,udp))" is taken in one match and becomes
  // "([rule])".
  static const QRegularExpression r12 = rx(R"(\(\((?:[A-Z][A-Z-]*,[^()\n]*\)\s*,?\s*\(?)+\)?)");
  static const QRegularExpression r13 = rx(R"((Health Check(?:ed|ing), proxy: )[^,\n]+)");
  static const QRegularExpression r14 = rx(R"((Closing outdated proxy )\[[^\n]*)");
  static const QRegularExpression r15 = rx(R"((\[global-seed\][^:\n]*: )[^\n(]+)");
  static const QRegularExpression r16 = rx(R"((\[节点\] )[^\n]*?(?=: ))");
  static const QRegularExpression r17 = rx(
      R"(((?:resolve|lookup:?|-->|host:?)\s*'?)[^\s':,)\]]*[A-Za-z\u0080-\uffff][^\s':,)\]]*\.[^\s':,)\]]+)",
      kAnyCase);
  static const QRegularExpression r18 = rx(
      QStringLiteral(
          R"((?<![A-Za-z0-9_-])(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+(?!(?:log|txt|yaml|yml|json|kt|kts|go|so|aar|jar|png|jpg|jpeg|webp|gif|svg|zip|apk|js|html|xml|db|sock|conf|lock|md|dll|exe|plist|sh|py|gradle|properties|ttf|otf|mp4|dat|mmdb|bin|tmp|%1)\b)[a-z]{2,24}\b(?![.(]))")
          .arg(QLatin1String(kSourceExt)));
  static const QRegularExpression r19 =
      rx(R"((?<![A-Za-z0-9*])[A-Za-z0-9-]{1,3}\*\*\*[A-Za-z0-9-]{0,3}(?![A-Za-z0-9*]))");
  static const QRegularExpression r20 = rx(R"((://)[^/\s:]*\*{3,}[^/\s:]*)");
  static const QRegularExpression r21 = rx(
      R"(\b(DomainKeyword|DomainSuffix|DomainRegex|DomainWildcard|Domain|GeoSite|RuleSet|ProcessName|ProcessPath|ProcessNameRegex|ProcessPathRegex)\(([^)]*)\))");
  static const QRegularExpression r22 = rx(R"((:\d+)\([^()\n]+\)(\s*-->))");

  if (text.isEmpty()) return text;
  using M = QRegularExpressionMatch;
  // Names come after the secrets because a name can be part of a host. If it became "[name]"
  // first, the bracket right after "://" would stop the web-URL pattern from matching.
  QString out = redactConfiguredNames(redactSensitiveText(text));
  out = replaceAll(out, r1, [](const M& m) { return m.captured(1) + QStringLiteral(" [name]"); });
  out = replaceAll(out, r2, [](const M& m) {
    // The pattern has two forms: one sets groups 1 and 2, the other only group 3.
    if (!hasGroup(m, 1)) return QStringLiteral("[name]") + m.captured(3);
    return m.captured(1) + QStringLiteral("[name]") + m.captured(2);
  });
  out = replaceAll(out, r3, QStringLiteral("「[name]」"));
  out =
      replaceAll(out, r4, [](const M& m) { return m.captured(1) + QStringLiteral("\"[name]\""); });
  out = replaceAll(out, r5, QStringLiteral("using [proxy]"));
  out = replaceAll(out, r6, QStringLiteral("dial [proxy]"));
  out = replaceAll(out, r7, QStringLiteral("dial [proxy]"));
  out = replaceAll(out, r8, [](const M& m) { return m.captured(1) + QStringLiteral(" ([rule])"); });
  out = replaceAll(out, r9, [](const M& m) { return m.captured(1) + QStringLiteral(" [name]:"); });
  out = redactQuotedNames(out);
  out = replaceAll(out, r11, [](const M& m) { return m.captured(1) + QStringLiteral("=[name]"); });
  out = replaceAll(out, r12, QStringLiteral("([rule])"));
  out = replaceAll(out, r13, [](const M& m) { return m.captured(1) + QStringLiteral("[proxy]"); });
  out = replaceAll(out, r14, [](const M& m) { return m.captured(1) + QStringLiteral("[proxy]"); });
  out = replaceAll(out, r15, [](const M& m) { return m.captured(1) + QStringLiteral("[proxy]"); });
  out = replaceAll(out, r16, [](const M& m) { return m.captured(1) + QStringLiteral("[proxy]"); });
  out = replaceAll(out, r17, [](const M& m) { return m.captured(1) + QStringLiteral("[domain]"); });
  out = replaceAll(out, r18, QStringLiteral("[domain]"));
  // Turns masked hosts into the plain marker: "lookup localhost.lan" arrives as "lookup
  // loc***lan", which has no dot left for r17 or r18.
  out = replaceAll(out, r19, QStringLiteral("[domain]"));
  // Picks up masked URL hosts that r19 cannot match, such as dotted numbers, where a dot stands
  // next to the stars.
  out = replaceAll(out, r20, [](const M& m) { return m.captured(1) + QStringLiteral("[domain]"); });
  out = replaceAll(out, r21, [](const M& m) { return m.captured(1) + QStringLiteral("([rule])"); });
  out = replaceAll(out, r22, [](const M& m) {
    return m.captured(1) + QStringLiteral("([proc])") + m.captured(2);
  });
  return out;
}

// Runs its own, stricter pass first: words count as secrets from 24 characters on, not 32, and
// query secrets go whole instead of keeping four characters. The log stage then handles what is
// left.
QString redactIssueText(const QString& text) {
  static const QRegularExpression ipv4 = rx(R"(\b\d{1,3}(?:\.\d{1,3}){3}\b)");
  static const QRegularExpression secretQuery =
      rx(R"(([?&](?:token|key|flag|sub|password|secret)=)[^&\s"]+)", kAnyCase);
  static const QRegularExpression longWord = rx(R"(\b[A-Za-z0-9_\-]{24,}\b)");
  static const QRegularExpression snake = rx(R"(^[a-z]+(?:_[a-z]+)+$)");
  if (text.isEmpty()) return text;
  QString out = replaceAll(text, ipv4, QStringLiteral("[ip]"));
  out = replaceAll(out, secretQuery, [](const QRegularExpressionMatch& m) {
    return m.captured(1) + QStringLiteral("[redacted]");
  });
  out = replaceAll(out, longWord, [](const QRegularExpressionMatch& m) {
    const QString w = m.captured();
    // Identifiers made of lower-case words are kept: "subscription_downloader_worker" has 30
    // characters but is no secret. A digit or capital letter ends the exception.
    if (w.contains(u'_') && snake.match(w).hasMatch()) return w;
    return QStringLiteral("[redacted]");
  });
  return redactLogText(out);
}

// Absent text gives an empty string, so a caller cannot tell it from empty input.
QString redactIssueText(const std::optional<QString>& text) {
  return text ? redactIssueText(*text) : QString();
}

// Callers of the hook get the sensitive-text stage only; registered names and log phrases are left
// to redactLogText().
RedactionHook redactionHook() { return &redactSensitiveText; }

}  // namespace vusk
