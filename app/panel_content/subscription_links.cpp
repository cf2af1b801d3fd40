/*
 * Finds and hides a user's subscription address and token in article text. subscriptionSecrets
 * lists the written forms of both, isSubscriptionSensitive tests a text against that list and a
 * general link pattern, and replaceSubscriptionLinks applies the test to links before sweeping up
 * secrets left in plain text. The two functions at the end feed in the current subscription from
 * the state container. A regex that gives up counts as a find, so the text is hidden rather than
 * shown.
 */
#include "panel_content/subscription_links.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

#include "foundation/user_messages.h"
#include "panel/account_holders.h"
#include "panel_content/ecma_regex.h"

namespace vusk::content {

namespace {

// A shorter string could turn up by chance in ordinary text, and every such place would be
// replaced.
constexpr qsizetype kMinSecretLength = 8;

// Percent-encodes the UTF-8 bytes of `text`, keeping ASCII letters, digits and `kept`.
QString percentEncode(const QString& text, QLatin1StringView kept, bool blankAsPlus) {
  static const char kHex[] = "0123456789ABCDEF";
  QString out;
  // Works on bytes, so one character can give several escapes: "é" is C3 A9 and becomes "%C3%A9".
  for (const char byte : text.toUtf8()) {
    const auto b = static_cast<unsigned char>(byte);
    const bool alnum = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
    if (alnum || (b < 0x80 && kept.contains(QLatin1Char(char(b))))) {
      out += QLatin1Char(char(b));
    } else if (b == ' ' && blankAsPlus) {
      out += u'+';
    } else {
      out += u'%';
      out += QLatin1Char(kHex[b >> 4]);
      out += QLatin1Char(kHex[b & 15]);
    }
  }
  return out;
}

int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// One percent-decoding pass with the strictness of decodeURIComponent: every "%" starts two hex
// digits and the bytes make valid UTF-8; none otherwise.
std::optional<QString> percentDecodeStrict(const QString& text) {
  if (!text.contains(u'%')) return text;
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] != u'%') {
      out += text[i++];
      continue;
    }
    // Neighbouring escapes are gathered before decoding, because a character may span several:
    // "%C3%A9" is valid only as a pair.
    QByteArray bytes;
    while (i < text.size() && text[i] == u'%') {
      // Both digits must exist: "%41" at the end passes, "%4" fails the whole text.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      bytes += char(hi * 16 + lo);
      i += 3;
    }
    // Stateless makes a sequence cut off at the end an error instead of holding it back for a
    // later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    out += decoded;
  }
  return out;
}

// "([?&;]|&amp;)token=|/api/v1/client/subscribe|/s/[A-Za-z0-9_\-]{16,}", case-insensitive.
const QRegularExpression& subscriptionPattern() {
  static const QRegularExpression re = ecmaRegex(
      "([?&;]|&amp;)token=|/api/v1/client/subscribe|/s/[A-Za-z0-9_\\-]{16,}", false, true);
  return re;
}

}  // namespace

QString unescapeAmp(const QString& text) {
  QString current = text;
  current.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  // Handles text encoded more than once: "token%253Dabc" becomes "token%3Dabc", then "token=abc",
  // and the third pass changes nothing. When a pass fails, the last good form is kept.
  for (int pass = 0; pass < 3; ++pass) {
    const std::optional<QString> next = percentDecodeStrict(current);
    if (!next || *next == current) break;
    current = *next;
  }
  return current;
}

std::optional<QString> tokenFromSubscriptionUrl(const QString& url) {
  const QUrl parsed(url, QUrl::TolerantMode);
  if (!parsed.isValid()) return std::nullopt;
  if (parsed.hasQuery()) {
    // Split while still encoded, so an escaped "&" inside a value does not cut it short.
    for (const QString& item : parsed.query(QUrl::FullyEncoded).split(u'&')) {
      const qsizetype eq = item.indexOf(u'=');
      const QString name = eq < 0 ? item : item.left(eq);
      if (QUrl::fromPercentEncoding(QString(name).replace(u'+', u' ').toUtf8()) != "token")
        continue;
      const QString value = QUrl::fromPercentEncoding(
          (eq < 0 ? QString() : item.mid(eq + 1)).replace(u'+', u' ').toUtf8());
      if (value.size() >= kMinSecretLength) return value;
      // Only the first "token" item counts; when its value is too short, the path is tried next.
      break;
    }
  }
  const QStringList segments = parsed.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
  const qsizetype s = segments.indexOf(QStringLiteral("s"));
  if (s >= 0 && s + 1 < segments.size() && segments[s + 1].size() >= kMinSecretLength)
    return segments[s + 1];
  return std::nullopt;
}

QStringList subscriptionSecrets(const std::optional<QString>& url,
                                const std::optional<QString>& token) {
  QStringList made;
  // isSubscriptionSensitive and replaceSubscriptionLinks treat their text with the same surrogate
  // replacement, so both sides compare alike.
  const QString u = withLoneSurrogatesReplaced(url.value_or(QString()), false).trimmed();
  if (!u.isEmpty()) {
    made << u;
    made << QString(u).replace(u'&', QStringLiteral("&amp;"));
    // Keeps the characters encodeURIComponent keeps. The lower-case copy beside it lowers the
    // whole string, letters of the address included.
    const QString component = percentEncode(u, QLatin1StringView("-_.!~*'()"), false);
    made << component << component.toLower();
    // The form-encoding variant, with a blank written as "+" and a smaller set of kept marks.
    made << percentEncode(u, QLatin1StringView("-._~"), true);
    const QByteArray base64 = u.toUtf8().toBase64();
    made << QString::fromLatin1(base64);
    made << QString::fromLatin1(
        u.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    if (const std::optional<QString> t = tokenFromSubscriptionUrl(u)) made << *t;
  }
  const QString k = withLoneSurrogatesReplaced(token.value_or(QString()), false).trimmed();
  if (k.size() >= kMinSecretLength) made << k;

  QStringList secrets;
  // Forms often coincide: an address without "&" equals its "&amp;" form and is listed once.
  for (const QString& s : made)
    if (s.size() >= kMinSecretLength && !secrets.contains(s)) secrets << s;
  // Longest first matters to the plain replacement in replaceSubscriptionLinks: if the token went
  // before the address containing it, the address would no longer match and its remainder would
  // stay visible.
  std::stable_sort(secrets.begin(), secrets.end(),
                   [](const QString& a, const QString& b) { return a.size() > b.size(); });
  return secrets;
}

bool isSubscriptionSensitive(const QString& written, const QStringList& secrets) {
  if (written.isEmpty()) return false;
  const QString text = withLoneSurrogatesReplaced(written, false);
  // Both forms are searched, since decoding can reveal a secret but can also alter one that is
  // listed in its encoded form.
  const QString decoded = unescapeAmp(text);
  for (const QString& secret : secrets)
    if (text.contains(secret) || decoded.contains(secret)) return true;
  try {
    return firstMatch(text, subscriptionPattern()).hasMatch() ||
           firstMatch(decoded, subscriptionPattern()).hasMatch();
  } catch (const RegexGaveUp&) {
    return true;  // a text that cannot be searched is not shown
  }
}

QString replaceSubscriptionLinks(const QString& written, const QString& replacement,
                                 const std::optional<QString>& url,
                                 const std::optional<QString>& token) {
  if (written.isEmpty()) return written;
  const QString content = withLoneSurrogatesReplaced(written, false);
  const QStringList secrets = subscriptionSecrets(url, token);
  const auto hideSensitive = [&](const QRegularExpressionMatch& m) {
    return isSubscriptionSensitive(m.captured(0), secrets) ? replacement : m.captured(0);
  };
  // The lazy middle part stops at the first closing tag, so two links in a row are judged
  // separately.
  static const QRegularExpression kHtmlLink =
      ecmaRegex("<a\\b[^>]*>[\\s\\S]*?</a\\s*>", false, true);
  // Group 2 is the target, without the optional quoted title; the leading "!" takes in images.
  static const QRegularExpression kMarkdownLink =
      ecmaRegex("!?\\[([^\\]]*)\\]\\(([^)\\s]+)(?:\\s+\"[^\"]*\")?\\)");
  static const QRegularExpression kBareAddress =
      ecmaRegex("[a-zA-Z][a-zA-Z0-9+.\\-]*://[^\\s\"'<>()\\[\\]]+");
  try {
    // Whole links go before bare addresses; the other way round, only the address inside a tag
    // would be replaced and the markup would remain around the sentence.
    QString text = replaceEvery(content, kHtmlLink, hideSensitive);
    text = replaceEvery(text, kMarkdownLink, [&](const QRegularExpressionMatch& m) {
      // Only the target decides, but the label goes with it. A secret in the label of a harmless
      // link is caught by the last loop.
      return isSubscriptionSensitive(m.captured(2), secrets) ? replacement : m.captured(0);
    });
    text = replaceEvery(text, kBareAddress, hideSensitive);
    for (const QString& secret : secrets) text.replace(secret, replacement);
    return text;
  } catch (const RegexGaveUp&) {
    return replacement;
  }
}

QStringList subscriptionSecretsFor(state::Container& state) {
  const std::optional<DomainSubscription>& s = state.read(board::domainSubscriptionProvider);
  // An empty list still leaves isSubscriptionSensitive its general pattern to test with.
  if (!s) return {};
  return subscriptionSecrets(
      QString::fromStdString(s->subscribeUrl),
      s->token ? std::optional(QString::fromStdString(*s->token)) : std::nullopt);
}

QString hideSubscriptionLinks(state::Container& state, const QString& content) {
  const std::optional<DomainSubscription>& s = state.read(board::domainSubscriptionProvider);
  std::optional<QString> url;
  std::optional<QString> token;
  // Without a subscription both values stay none, and links are then judged by the general pattern
  // alone.
  if (s) {
    url = QString::fromStdString(s->subscribeUrl);
    if (s->token) token = QString::fromStdString(*s->token);
  }
  return replaceSubscriptionLinks(
      content,
      userMessage("docsSubscribeLinkHidden",
                  "(Your subscription is applied automatically — no need to import it)"),
      url, token);
}

}  // namespace vusk::content
