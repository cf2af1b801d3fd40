#pragma once

// Subscriptions the panel's server extension enciphers with the key the build shares with it:
// Base64( XOR( Base64(config) ) ), sometimes with one more Base64 layer inside. The same
// scheme was once used to keep stored values unreadable; those now go through the stored-value
// protection of foundation (decodeObfuscatedValue there still reads the older form).

#include <QByteArray>
#include <QString>
#include <optional>

namespace vusk {

struct DecryptionResult {
  bool success = false;
  QString text;                // the plaintext; empty on failure
  std::optional<QString> key;  // the key that opened it (success only); never logged
  QString message;             // "解密成功" or the reason
  bool operator==(const DecryptionResult&) const = default;
};

// Strict Base64: white space and line breaks are removed, the URL-safe alphabet is accepted and
// missing padding is added; any other character, or a length that cannot be Base64, fails.
std::optional<QByteArray> strictBase64Decode(QByteArrayView text);
// Strict UTF-8; none on malformed input.
std::optional<QString> strictUtf8(const QByteArray& bytes);

QByteArray xorBytes(const QByteArray& bytes, const QByteArray& key);
// The plaintext, or "解密失败: " + the reason.
QString decryptOrFail(const QString& payload, const QString& key);
bool minimalYamlSkeleton(const QString& text);
DecryptionResult xorDecryptSubscription(const QString& payload, const QString& key);
// With the installed build key; fails with the "XOR_KEY 未注入" hint when the build has none.
DecryptionResult decryptPanelSubscription(const QString& payload);

inline constexpr const char* kKeyMismatchMessage =
    "密钥不匹配或密文损坏（请核对客户端 XOR_KEY 与 Vusk.php $encryptKey 是否一致）";

}  // namespace vusk
