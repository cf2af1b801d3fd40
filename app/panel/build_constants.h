#pragma once

// Build-time settings of the panel connection and the sealed ("s1.") form some of them are
// stored in. Every value is compiled in as a default (CMake cache variables VUSK_BUILD_*), may be
// overridden by an environment variable (tests, ./run.sh), is read once on first use and kept
// for the process. Sealed values are opened with a key built at run time from two 32-byte tables
// compiled into the client; the key is never stored or logged.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace vusk::board {

// Stands for a build without a shared key.
inline constexpr const char* kXorKeyPlaceholder = "PUT-BUILD-CIPHER-PHRASE-HERE-0X1";
inline constexpr const char* kSealedPrefix = "s1.";

// The stored (possibly sealed) texts of the build-time settings.
struct BuildSettings {
  QString xorKey;
  std::array<QString, 4> ossUrls;
  QString allowedDomains;
  QString clientFlag;
  QString panelType;
  QString apiPrefix;
  QString subscriptionFlag;
  QString loginSubtitle;  // Base64 of a UTF-8 text, empty in the shipped build

  // The compiled-in defaults.
  static BuildSettings compiledDefaults();
  // The defaults, each replaced by its environment variable when that is set: VUSK_XOR_KEY,
  // VUSK_OSS_URL_1 .. VUSK_OSS_URL_4 (or, when none of them is set, VUSK_REMOTE_CONFIG_URLS as a
  // comma-separated list), VUSK_ALLOWED_DOMAINS, VUSK_CLIENT_FLAG, VUSK_PANEL_TYPE,
  // VUSK_PANEL_API_PREFIX, VUSK_SUBSCRIPTION_FLAG, VUSK_LOGIN_SUBTITLE.
  static BuildSettings fromEnvironment();
};

// --- the sealed form ---
bool isScrambledBuildConstant(const QString& text);
// Unsealed text: unchanged. Sealed: opened; any failure gives the empty text.
QString decodeScrambledBuildConstant(const QString& text);
// The opened value when it is not empty, else the fallback.
QString decodeBuildConstant(const QString& stored, const QString& fallback);
// Seals a value with this build's tables and the given 8-byte nonce (a fresh random one when
// none is given). The build tool and tests use it.
QString sealBuildConstant(const QString& value, std::optional<QByteArray> nonce = std::nullopt);

// "every character outside A-Z, a-z, 0-9, _ and - becomes _; empty gives app".
QString sanitizeAppId(const QString& flag);

// --- the process-wide, opened values (each opened at most once) ---
// The settings the process uses: fromEnvironment() unless a test installed others.
const BuildSettings& buildSettings();
// Replaces the process's settings and forgets every opened value (tests only).
void setBuildSettingsForTest(const BuildSettings& settings);

QString buildXorKey();                // the opened key, else the placeholder
// The opened key as the build carries it: the empty text for the placeholder (no key built in).
QString buildSharedKey();
QStringList buildOssUrls();           // the four opened addresses ("" when unset)
QString buildAllowedDomainsText();    // the allow-list setting, opened
QString buildClientFlag();            // opened, "vusk" when empty
QString buildAppId();                 // sanitizeAppId(buildClientFlag())
QString buildPanelType();             // "v2board" in this system's build
QString buildApiPrefix();             // "/api/v1" in this system's build
bool buildSubscriptionFlagEnabled();  // off for "no", "false", "0"
QString buildLoginSubtitle();         // the sign-in subtitle setting, opened (still Base64)
bool hasPanelDomainAllowList();

}  // namespace vusk::board
