#include "panel/build_constants.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtGlobal>
#include <map>

#include "panel/build_defaults.h"
#include "panel/panel_domains.h"

namespace vusk::board {
namespace {

constexpr char kTagSeparator = '\x5e';
constexpr int kNonceBytes = 8;
constexpr int kTagBytes = 4;

QByteArray tableOf(const char* hex) {
  QByteArray t = QByteArray::fromHex(QByteArray(hex));
  t.resize(32, '\0');
  return t;
}

// Built each time it is needed and dropped right after.
QByteArray baseKey() {
  const QByteArray a = tableOf(VUSK_KEY_TABLE_A_HEX);
  const QByteArray b = tableOf(VUSK_KEY_TABLE_B_HEX);
  QByteArray k(32, '\0');
  for (int j = 0; j < 32; ++j) k[j] = static_cast<char>(a[j] ^ b[j]);
  return k;
}

QByteArray keystream(const QByteArray& key, const QByteArray& nonce, qsizetype n) {
  QByteArray out;
  for (quint32 c = 0; out.size() < n; ++c) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(key);
    h.addData(nonce);
    const char counter[2] = {static_cast<char>(c & 0xff), static_cast<char>((c >> 8) & 0xff)};
    h.addData(QByteArrayView(counter, 2));
    out += h.result();
  }
  out.truncate(n);
  return out;
}

QByteArray tagOf(const QByteArray& key, const QByteArray& nonce, const QByteArray& plain) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(key);
  h.addData(QByteArrayView(&kTagSeparator, 1));
  h.addData(nonce);
  h.addData(plain);
  return h.result().left(kTagBytes);
}

QString envOr(const char* name, const QString& fallback) {
  if (qEnvironmentVariableIsSet(name)) return qEnvironmentVariable(name);
  return fallback;
}

struct Process {
  QMutex mutex;
  std::optional<BuildSettings> settings;
  std::map<int, QString> opened;
};
Process& process() {
  static Process p;
  return p;
}

// Opens one setting once per process.
QString openedOnce(int slot, const QString BuildSettings::*member, const QString& fallback) {
  Process& p = process();
  QMutexLocker lock(&p.mutex);
  auto it = p.opened.find(slot);
  if (it != p.opened.end()) return it->second;
  if (!p.settings) p.settings = BuildSettings::fromEnvironment();
  const QString value = decodeBuildConstant((*p.settings).*member, fallback);
  p.opened.emplace(slot, value);
  return value;
}

}  // namespace

BuildSettings BuildSettings::compiledDefaults() {
  BuildSettings s;
  s.xorKey = QStringLiteral(VUSK_DEFAULT_XOR_KEY);
  s.ossUrls = {QStringLiteral(VUSK_DEFAULT_OSS_URL_1), QStringLiteral(VUSK_DEFAULT_OSS_URL_2),
               QStringLiteral(VUSK_DEFAULT_OSS_URL_3), QStringLiteral(VUSK_DEFAULT_OSS_URL_4)};
  s.allowedDomains = QStringLiteral(VUSK_DEFAULT_ALLOWED_DOMAINS);
  s.clientFlag = QStringLiteral(VUSK_DEFAULT_CLIENT_FLAG);
  s.panelType = QStringLiteral(VUSK_DEFAULT_PANEL_TYPE);
  s.apiPrefix = QStringLiteral(VUSK_DEFAULT_API_PREFIX);
  s.subscriptionFlag = QStringLiteral(VUSK_DEFAULT_SUBSCRIPTION_FLAG);
  s.loginSubtitle = QStringLiteral(VUSK_DEFAULT_LOGIN_SUBTITLE);
  return s;
}

BuildSettings BuildSettings::fromEnvironment() {
  BuildSettings s = compiledDefaults();
  s.xorKey = envOr("VUSK_XOR_KEY", s.xorKey);
  bool anyUrl = false;
  for (int i = 0; i < 4; ++i) {
    const QByteArray name = "VUSK_OSS_URL_" + QByteArray::number(i + 1);
    if (qEnvironmentVariableIsSet(name.constData())) {
      anyUrl = true;
      s.ossUrls[i] = qEnvironmentVariable(name.constData());
    }
  }
  if (!anyUrl && qEnvironmentVariableIsSet("VUSK_REMOTE_CONFIG_URLS")) {
    const QStringList urls =
        qEnvironmentVariable("VUSK_REMOTE_CONFIG_URLS").split(u',', Qt::SkipEmptyParts);
    for (int i = 0; i < 4; ++i) s.ossUrls[i] = i < urls.size() ? urls[i].trimmed() : QString();
  }
  s.allowedDomains = envOr("VUSK_ALLOWED_DOMAINS", s.allowedDomains);
  s.clientFlag = envOr("VUSK_CLIENT_FLAG", s.clientFlag);
  s.panelType = envOr("VUSK_PANEL_TYPE", s.panelType);
  s.apiPrefix = envOr("VUSK_PANEL_API_PREFIX", s.apiPrefix);
  s.subscriptionFlag = envOr("VUSK_SUBSCRIPTION_FLAG", s.subscriptionFlag);
  s.loginSubtitle = envOr("VUSK_LOGIN_SUBTITLE", s.loginSubtitle);
  return s;
}

bool isScrambledBuildConstant(const QString& text) {
  return text.startsWith(QLatin1String(kSealedPrefix));
}

QString decodeScrambledBuildConstant(const QString& text) {
  if (!isScrambledBuildConstant(text)) return text;
  QByteArray b64 = text.mid(3).toLatin1();
  while (b64.size() % 4 != 0) b64.append('=');
  auto decoded = QByteArray::fromBase64Encoding(
      b64, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return {};
  const QByteArray bytes = *decoded;
  if (bytes.size() < kNonceBytes + kTagBytes) return {};
  const QByteArray nonce = bytes.left(kNonceBytes);
  const QByteArray tag = bytes.right(kTagBytes);
  const QByteArray cipher = bytes.mid(kNonceBytes, bytes.size() - kNonceBytes - kTagBytes);
  QByteArray key = baseKey();
  const QByteArray stream = keystream(key, nonce, cipher.size());
  QByteArray plain(cipher.size(), '\0');
  for (qsizetype i = 0; i < cipher.size(); ++i) plain[i] = static_cast<char>(cipher[i] ^ stream[i]);
  const bool tagOk = tagOf(key, nonce, plain) == tag;
  key.fill('\0');
  if (!tagOk) return {};
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString out = utf8(plain);
  if (utf8.hasError()) return {};
  return out;
}

QString decodeBuildConstant(const QString& stored, const QString& fallback) {
  const QString opened = decodeScrambledBuildConstant(stored);
  return opened.isEmpty() ? fallback : opened;
}

QString sealBuildConstant(const QString& value, std::optional<QByteArray> nonce) {
  QByteArray n;
  if (nonce && nonce->size() == kNonceBytes) {
    n = *nonce;
  } else {
    n.resize(kNonceBytes);
    QRandomGenerator::system()->generate(n.begin(), n.end());
  }
  const QByteArray plain = value.toUtf8();
  QByteArray key = baseKey();
  const QByteArray stream = keystream(key, n, plain.size());
  QByteArray cipher(plain.size(), '\0');
  for (qsizetype i = 0; i < plain.size(); ++i) cipher[i] = static_cast<char>(plain[i] ^ stream[i]);
  const QByteArray all = n + cipher + tagOf(key, n, plain);
  key.fill('\0');
  return QLatin1String(kSealedPrefix) +
         QString::fromLatin1(
             all.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sanitizeAppId(const QString& flag) {
  QString out;
  out.reserve(flag.size());
  for (QChar c : flag) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                    u == '_' || u == '-';
    out.append(ok ? c : QChar(u'_'));
  }
  return out.isEmpty() ? QStringLiteral("app") : out;
}

const BuildSettings& buildSettings() {
  Process& p = process();
  QMutexLocker lock(&p.mutex);
  if (!p.settings) p.settings = BuildSettings::fromEnvironment();
  return *p.settings;
}

void setBuildSettingsForTest(const BuildSettings& settings) {
  Process& p = process();
  {
    QMutexLocker lock(&p.mutex);
    p.settings = settings;
    p.opened.clear();
  }
  resetPanelDomainAllowListForTest();
}

QString buildXorKey() {
  return openedOnce(0, &BuildSettings::xorKey, QString::fromLatin1(kXorKeyPlaceholder));
}

QString buildSharedKey() {
  const QString key = buildXorKey();
  return key == QLatin1String(kXorKeyPlaceholder) ? QString() : key;
}

QStringList buildOssUrls() {
  const BuildSettings& s = buildSettings();
  QStringList out;
  for (int i = 0; i < 4; ++i) {
    Process& p = process();
    QMutexLocker lock(&p.mutex);
    auto it = p.opened.find(10 + i);
    if (it == p.opened.end())
      it = p.opened.emplace(10 + i, decodeBuildConstant(s.ossUrls[i], {}).trimmed()).first;
    out << it->second;
  }
  return out;
}

QString buildAllowedDomainsText() {
  return openedOnce(1, &BuildSettings::allowedDomains, QString());
}
QString buildClientFlag() {
  return openedOnce(2, &BuildSettings::clientFlag, QStringLiteral("vusk"));
}
QString buildAppId() { return sanitizeAppId(buildClientFlag()); }
QString buildPanelType() {
  return openedOnce(3, &BuildSettings::panelType, QStringLiteral("v2board"));
}
QString buildApiPrefix() {
  return openedOnce(4, &BuildSettings::apiPrefix, QStringLiteral("/api/v1"));
}
bool buildSubscriptionFlagEnabled() {
  const QString v =
      openedOnce(5, &BuildSettings::subscriptionFlag, QStringLiteral("yes")).trimmed().toLower();
  return !(v == u"no" || v == u"false" || v == u"0");
}
QString buildLoginSubtitle() { return openedOnce(6, &BuildSettings::loginSubtitle, QString()); }
bool hasPanelDomainAllowList() { return !panelDomainAllowList().isEmpty(); }

}  // namespace vusk::board
