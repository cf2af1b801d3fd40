#include "subscription/content_checks.h"

#include <QRegularExpression>

#include "foundation/logger.h"
#include "l10n/app_locale.h"
#include "l10n/app_messages.h"
#include "subscription/download_error.h"
#include "subscription/panel_codec.h"
#include "subscription/subscription_settings.h"

namespace vusk {
namespace {

// The content checks log under the downloader's tag.
const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("subscription_downloader"));
  return l;
}

bool onlyBase64Chars(const QString& t) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9+/=\\r\\n]+$"));
  return re.match(t).hasMatch();
}

QString stripForYaml(QString s) {
  s.remove(u'"');
  s.replace(u'\n', u' ');
  return s;
}

}  // namespace

bool looksLikeShareLinkList(const QString& text) {
  QByteArray compact;
  for (QChar c : text)
    if (!c.isSpace()) compact.append(char(c.unicode() < 128 ? c.unicode() : '?'));
  if (compact.size() <= 31) return false;
  while (compact.size() % 4 != 0) compact.append('=');
  const auto decoded = QByteArray::fromBase64Encoding(
      compact, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return false;
  const QString s = QString::fromUtf8(*decoded);
  for (const char* scheme :
       {"vless", "vmess", "ss", "ssr", "trojan", "hysteria", "hysteria2", "hy2", "tuic", "anytls",
        "wireguard", "socks", "socks5", "http", "https", "mieru"})
    if (s.startsWith(QLatin1String(scheme) + QStringLiteral("://"))) return true;
  return false;
}

QString validateSubscriptionBody(const QString& body) {
  const auto& m = sharedAppMessages();
  const qint64 n = body.size();
  const QString t = body.trimmed();
  if (n == 0) return m.subRespEmpty();
  if (n < 40) return m.subRespTooShort(n);
  if (t.toLower().startsWith(u'<')) return m.subRespHtml(n);
  if (onlyBase64Chars(t)) {
    if (looksLikeShareLinkList(body))
      return m.subRespBase64Generic() + QStringLiteral(" (客户端 flag = ") +
             subscriptionSettings().clientFlag + u')';
    if (looksLikeUndecipheredPayload(body)) return m.subDecryptKeyMismatch();
    return m.subRespBase64Generic();
  }
  if (!t.contains(u':')) return m.subNotValidConfig(n);
  if (t.contains(QLatin1String("rules:")) || t.contains(QLatin1String("proxy-groups:")))
    return m.subYamlNoProxies(n);
  return m.subNotValidConfig(n);
}

bool looksLikeUndecipheredPayload(const QString& text) {
  if (text.contains(QLatin1String("proxies:")) || text.contains(QLatin1String("proxy-groups:")))
    return false;
  const QString t = text.trimmed();
  return !t.isEmpty() && !t.contains(u':') && onlyBase64Chars(t);
}

QString decipherIfPanelPayload(const QString& text) {
  if (!looksLikeUndecipheredPayload(text)) return text;
  const DecryptionResult r = decryptPanelSubscription(text.trimmed());
  return r.success ? r.text : text;
}

bool hasProxiesSection(const QString& text) {
  if (text.size() < 100) return false;
  return text.contains(QLatin1String("proxies:")) ||
         text.contains(QLatin1String("proxy-providers:"));
}

bool looksLikeHtml(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  if (i == text.size()) return false;
  const QString s = text.mid(i, 256).toLower();
  return s.startsWith(QLatin1String("<!doctype html")) || s.startsWith(QLatin1String("<html")) ||
         s.contains(QLatin1String("<head")) || s.contains(QLatin1String("<body"));
}

SubResponseType decideExpiredResponse(const QString& body, int status,
                                      std::optional<std::int64_t> panelExpire,
                                      const std::optional<SubscriptionInfo>& headerInfo,
                                      std::int64_t now) {
  const bool panelValid = panelExpire && now < *panelExpire;
  const QString panelText = panelExpire ? QString::number(*panelExpire) : QString();
  if (status == 403) {
    if (looksLikeHtml(body)) {
      log().warn(
          QStringLiteral("⚠️ subscribe 端返 403 且正文是 "
                         "HTML(WAF/挑战页),不按到期处理,保留旧 "
                         "profile"));
      return SubResponseType::invalid;
    }
    if (body.toLower().contains(QLatin1String("token"))) {
      log().warn(
          QStringLiteral("⚠️ subscribe 端返 403 且是 token "
                         "错误(订阅地址失效),不按到期处理,保留旧 profile"));
      return SubResponseType::invalid;
    }
    if (panelValid) {
      log().warn(QStringLiteral(
                     "⚠️ subscribe 端返 403 但 user info 显示账户未过期（expire=") +
                 panelText + QStringLiteral("），判定为后端误返/token 错位，保留旧 profile"));
      return SubResponseType::invalid;
    }
    return SubResponseType::expired;
  }
  if (status != 200) return SubResponseType::invalid;
  const QString t = body.trimmed();
  std::optional<std::int64_t> headerExpire;
  if (headerInfo && headerInfo->expire >= 1) headerExpire = headerInfo->expire;
  if (headerExpire && *headerExpire < now) {
    if (panelValid) {
      log().warn(QStringLiteral("⚠️ subscription-userinfo header 说过期 (expire=") +
                 QString::number(*headerExpire) +
                 QStringLiteral(") 但 user info 说未过期 (expire=") + panelText +
                 QStringLiteral(")，保留旧 profile"));
      return SubResponseType::invalid;
    }
    return SubResponseType::expired;
  }
  if (!t.isEmpty()) {
    const bool ok = t.contains(QLatin1String("proxies:")) ||
                    t.contains(QLatin1String("proxy-groups:")) ||
                    t.contains(QLatin1String("proxy-providers:"));
    return ok ? SubResponseType::ok : SubResponseType::invalid;
  }
  if (headerExpire) return SubResponseType::invalid;
  if (panelValid) {
    log().warn(QStringLiteral(
                   "⚠️ 200 + 空 body + 无 userinfo header，但 user info 说账户未过期 "
                   "(expire=") +
               panelText + QStringLiteral(")，保留旧 profile"));
    return SubResponseType::invalid;
  }
  if (panelExpire) return SubResponseType::expired;
  log().warn(QStringLiteral(
      "⚠️ 200 + 空 body + 无任何过期证据(header 缺 + 本机 user-info 缺) → "
      "判定网络截断,保留旧 profile(不再当过期覆盖真节点)"));
  return SubResponseType::invalid;
}

QString writeExpiredHintProfile(bool banned) {
  const auto& m = sharedAppMessages();
  const QString a = stripForYaml(banned ? m.hintNodeBanned() : m.hintNodeExpired());
  const QString b = stripForYaml(m.hintNodeGoRenew());
  const QString node = QStringLiteral(
      ", type: ss, server: 127.0.0.1, port: 65535, cipher: aes-128-gcm, password: \"x\" }\n");
  QString out;
  out += QStringLiteral("# ") + QLatin1String(kExpiredHintMarker) + u'\n';
  out += QStringLiteral("proxies:\n");
  out += QStringLiteral("  - { name: \"") + a + u'"' + node;
  out += QStringLiteral("  - { name: \"") + b + u'"' + node;
  out += QStringLiteral("proxy-groups:\n");
  out += QStringLiteral("  - { name: PROXY, type: select, proxies: [\"") + a +
         QStringLiteral("\", \"") + b + QStringLiteral("\"] }\n");
  out += QStringLiteral("rules:\n");
  out += QStringLiteral("  - MATCH,PROXY\n");
  return out;
}

bool worthFallbackRoute(const std::exception& error) {
  const auto* d = dynamic_cast<const DownloadError*>(&error);
  if (!d) return false;
  switch (d->kind()) {
    case DownloadErrorKind::http: {
      static const QRegularExpression re(QStringLiteral("HTTP (\\d{3})"));
      const auto mm = re.match(d->message());
      if (!mm.hasMatch()) return true;
      return mm.captured(1).toInt() >= 500;
    }
    case DownloadErrorKind::socket:
    case DownloadErrorKind::timeout:
    case DownloadErrorKind::tls:
      return true;
    default:
      return false;
  }
}

}  // namespace vusk
