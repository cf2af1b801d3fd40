/*
 * Recovers the configuration text from an enciphered panel subscription and decides whether the
 * result is believable. decryptPanelSubscription fetches the build key and hands over to
 * xorDecryptSubscription, which lets decryptOrFail peel the layers with the strict Base64 and
 * UTF-8 helpers and tests the outcome with minimalYamlSkeleton. A failure inside decryptOrFail
 * travels as ordinary text with a fixed prefix, so its result must be tested for that prefix
 * before use.
 */
#include "subscription/panel_codec.h"

#include <QStringDecoder>

#include "foundation/logger.h"
#include "subscription/subscription_settings.h"

namespace vusk {

std::optional<QByteArray> strictBase64Decode(QByteArrayView text) {
  QByteArray compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    compact.append(c);
  }
  if (compact.isEmpty()) return QByteArray();
  bool urlSafe = false;
  for (char c : compact)
    if (c == '-' || c == '_') urlSafe = true;
  // A single left-over character carries only 6 bits, less than a byte. Remainders 2 and 3 are
  // padded: "QUI" becomes "QUI=" and decodes to "AB".
  if (compact.size() % 4 == 1) return std::nullopt;
  while (compact.size() % 4 != 0) compact.append('=');
  const auto options = (urlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding) |
                       QByteArray::AbortOnBase64DecodingErrors;
  auto result = QByteArray::fromBase64Encoding(compact, options);
  if (!result) return std::nullopt;
  return *result;
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end an error instead of holding it for a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8(bytes);
  if (utf8.hasError()) return std::nullopt;
  return s;
}

QByteArray xorBytes(const QByteArray& bytes, const QByteArray& key) {
  if (key.isEmpty()) return bytes;
  QByteArray out(bytes.size(), '\0');
  // The key repeats: with a 3-byte key, byte 3 meets key[0] again.
  for (qsizetype i = 0; i < bytes.size(); ++i) out[i] = char(bytes[i] ^ key[i % key.size()]);
  return out;
}

QString decryptOrFail(const QString& payload, const QString& key) {
  const auto b1 = strictBase64Decode(payload.trimmed().toUtf8());
  if (!b1) return QStringLiteral("解密失败: FormatException: Invalid base64 payload");
  const auto t1 = strictUtf8(xorBytes(*b1, key.toUtf8()));
  if (!t1) return QStringLiteral("解密失败: FormatException: Invalid UTF-8 after XOR");
  const auto b2 = strictBase64Decode(t1->toUtf8());
  if (!b2) return QStringLiteral("解密失败: FormatException: Invalid inner base64");
  const auto t2 = strictUtf8(*b2);
  if (!t2) return QStringLiteral("解密失败: FormatException: Invalid UTF-8 config");
  // The extra layer is optional: plain YAML fails the strict decode at a character such as ':',
  // and the second layer's text is returned.
  if (!t2->trimmed().isEmpty()) {
    if (auto b3 = strictBase64Decode(t2->toUtf8())) {
      if (auto t3 = strictUtf8(*b3)) return *t3;
    }
  }
  return *t2;
}

bool minimalYamlSkeleton(const QString& text) {
  bool nodes = false;
  bool rules = false;
  for (const QString& raw : text.split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1String("proxies:")) || line.startsWith(QLatin1String("- name:")))
      nodes = true;
    if (line.startsWith(QLatin1String("rules:")) || line.startsWith(QLatin1String("- DOMAIN")))
      rules = true;
  }
  return nodes || rules || text.contains(QLatin1String("port:"));
}

DecryptionResult xorDecryptSubscription(const QString& payload, const QString& key) {
  if (key.isEmpty()) return {.message = QStringLiteral("解密密钥为空")};
  const QString p = decryptOrFail(payload, key);
  // An empty payload passes the decodes as empty text and is stopped by the skeleton test.
  if (!p.startsWith(QStringLiteral("解密失败")) && minimalYamlSkeleton(p))
    return {.success = true, .text = p, .key = key, .message = QStringLiteral("解密成功")};
  return {.message = QString::fromUtf8(kKeyMismatchMessage)};
}

DecryptionResult decryptPanelSubscription(const QString& payload) {
  const QString key = subscriptionSettings().buildKey;
  if (key.isEmpty())
    return {.message = QStringLiteral("XOR_KEY 未注入：打包时缺少 -DVUSK_BUILD_XOR_KEY=<密钥>")};
  return xorDecryptSubscription(payload, key);
}

}  // namespace vusk
