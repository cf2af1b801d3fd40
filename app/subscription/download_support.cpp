#include "subscription/download_support.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "subscription/download_error.h"
#include "subscription/subscription_settings.h"

namespace vusk {

Millis bodyReadTimeout(Millis timeout) { return std::max(timeout, Millis(30'000)); }

QString subscriptionUserAgent(const std::optional<QString>& globalUa, const QString& appVersion) {
  const QString raw = globalUa ? *globalUa : QStringLiteral("TolviClient/v") + appVersion;
  QString kept;
  kept.reserve(raw.size());
  for (QChar c : raw)
    if (c == u'\t' || (c.unicode() >= 32 && c.unicode() <= 126)) kept.append(c);
  return kept.isEmpty() ? QStringLiteral("TolviClient") : kept;
}

QString toPrintableAscii(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c.unicode() < 32 || c.unicode() > 126) c = u'?';
  return out;
}

QString printableSubscriptionUserAgent(UserAgentScenario) {
  const auto& s = subscriptionSettings();
  const QString ua =
      s.userAgent ? s.userAgent()
                  : subscriptionUserAgent(std::nullopt, QCoreApplication::applicationVersion());
  return toPrintableAscii(ua);
}

QString normalizeSubscriptionUrl(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return t;
  const QUrl u(t, QUrl::StrictMode);
  if (u.isValid() &&
      (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")) &&
      !u.host().isEmpty())
    return t;
  qsizetype i = 0;
  while (i < t.size() && t[i] == u'/') ++i;
  return QStringLiteral("https://") + t.mid(i);
}

QString withHttpsScheme(const QString& text) {
  if (text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://")))
    return text;
  return QStringLiteral("https://") + text;
}

QString flagValue() {
  const auto& s = subscriptionSettings();
  return s.flagSwitchOn() ? s.clientFlag : QStringLiteral("meta");
}

QString withMetaFlag(const QString& url) {
  const QString normalized = normalizeSubscriptionUrl(url);
  QUrl u(normalized, QUrl::StrictMode);
  if (!u.isValid()) return url;
  QUrlQuery query(u);
  if (query.hasQueryItem(QStringLiteral("flag"))) return u.toString(QUrl::FullyEncoded);
  query.addQueryItem(QStringLiteral("flag"), flagValue());
  u.setQuery(query);
  return u.toString(QUrl::FullyEncoded);
}

std::optional<QString> subscriptionUserinfoHeader(const HeaderList& headers) {
  static const QByteArray kName = QByteArrayLiteral("subscription-userinfo");
  for (const auto& [name, value] : headers) {
    if (name.toLower() == kName) {
      if (!value.trimmed().isEmpty()) return QString::fromUtf8(value);
      break;
    }
  }
  for (const auto& [name, value] : headers) {
    if (name.toLower().endsWith(kName) && !value.trimmed().isEmpty())
      return QString::fromUtf8(value);
  }
  return std::nullopt;
}

SubscriptionInfo parseSubscriptionUserinfo(const QString& value) {
  std::map<QString, std::optional<std::int64_t>> numbers;
  for (const QString& rawPiece : value.split(u';')) {
    const QString piece = rawPiece.trimmed();
    const QStringList parts = piece.split(u'=');
    if (parts.size() < 2 || parts[0].isEmpty()) continue;
    bool ok = false;
    const QString digits = parts[1].trimmed();
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    std::optional<std::int64_t> n;
    if (decimal.match(digits).hasMatch()) {
      const qint64 v = digits.toLongLong(&ok, 10);
      if (ok) n = v;
    }
    numbers[parts[0]] = n;
  }
  auto get = [&](const char* key) -> std::int64_t {
    auto it = numbers.find(QString::fromLatin1(key));
    return it == numbers.end() || !it->second ? 0 : *it->second;
  };
  return SubscriptionInfo{.upload = get("upload"),
                          .download = get("download"),
                          .total = get("total"),
                          .expire = get("expire")};
}

std::optional<QString> contentDispositionFileName(const QString& headerValue) {
  static const QRegularExpression re(QStringLiteral("filename=\"?([^\";\\n]+)\"?"));
  const auto m = re.match(headerValue);
  if (!m.hasMatch()) return std::nullopt;
  QString name = m.captured(1).trimmed();
  // The name comes from the server: keep only its last path segment and printable characters,
  // so no caller can be led outside its folder or write control characters into a label.
  const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  if (cut >= 0) name = name.mid(cut + 1);
  QString clean;
  for (QChar c : name)
    if (c.unicode() >= 32 && c.unicode() != 127) clean.append(c);
  clean = clean.trimmed();
  if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
    return std::nullopt;
  return clean;
}

ParsedDownloadProxy parseProxyHostPort(const QString& text) {
  QString rest = text.trimmed();
  const QString lower = rest.toLower();
  for (const char* prefix : {"socks5://", "http://", "https://"}) {
    if (lower.startsWith(QLatin1String(prefix))) {
      rest = rest.mid(qsizetype(std::strlen(prefix)));
      break;
    }
  }
  ParsedDownloadProxy out;
  const qsizetype at = rest.lastIndexOf(u'@');
  if (at >= 0) {
    const QString user = rest.left(at);
    rest = rest.mid(at + 1);
    const qsizetype colon = user.indexOf(u':');
    if (colon >= 0) {
      out.username = user.left(colon);
      out.password = user.mid(colon + 1);
    }
  }
  const qsizetype colon = rest.lastIndexOf(u':');
  if (colon < 0)
    throw DownloadError::format(QStringLiteral("代理配置格式错误，缺少端口号: ") + text);
  out.host = rest.left(colon);
  out.port = rest.mid(colon + 1);
  if (out.host.isEmpty() || out.port.isEmpty())
    throw DownloadError::format(QStringLiteral("代理配置格式错误: ") + text);
  return out;
}

ParsedDownloadProxy parseDownloadProxy(const QString& text) {
  static const QRegularExpression socks(QStringLiteral("^\\s*socks5h?://"),
                                        QRegularExpression::CaseInsensitiveOption);
  if (!socks.match(text).hasMatch()) return parseProxyHostPort(text);
  const QUrl u(text.trimmed(), QUrl::TolerantMode);
  if (!u.isValid() || u.host().isEmpty() || u.port() <= 0)
    throw DownloadError::format(QStringLiteral("代理配置格式错误: ") + text);
  ParsedDownloadProxy out;
  out.host = u.host();
  out.port = QString::number(u.port());
  if (!u.userName().isEmpty()) out.username = u.userName(QUrl::FullyDecoded);
  if (!u.password().isEmpty()) out.password = u.password(QUrl::FullyDecoded);
  return out;
}

}  // namespace vusk
