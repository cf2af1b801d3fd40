#pragma once

// The configuration file among the assets ("assets/config/config.yaml"), the settings record it
// gives, the build-time settings applied over it, and the settings checks.

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "panel/panel_domains.h"
#include "panel/remote_config_document.h"

namespace vusk::board {

using Seconds = std::chrono::seconds;

struct RemoteConfigSource {
  QString name;
  QString url;
  std::optional<NamedList<QString>> headers;
  std::optional<Seconds> timeout;
  Json toJson() const;
  bool operator==(const RemoteConfigSource&) const = default;
};

struct RemoteConfigSettings {
  std::vector<RemoteConfigSource> sources;
  int maxRetries = 3;
  Seconds timeout{10};
  Seconds retryDelay{2};
  Json toJson() const;
  bool operator==(const RemoteConfigSettings&) const = default;
};

struct SubscriptionSettings {
  bool preferEncrypt = false;
  QString toString() const;
  Json toJson() const;
  bool operator==(const SubscriptionSettings&) const = default;
};

// The display-name prefix of log lines, in the product's Chinese and Latin forms.
inline constexpr const char* kDefaultLogPrefix = "[Tolvi]";

struct LogSettings {
  bool enabled = true;
  QString level = QStringLiteral("info");
  QString prefix = QString::fromUtf8(kDefaultLogPrefix);
  Json toJson() const;
  bool operator==(const LogSettings&) const = default;
};

struct ConfigSettings {
  QString provider;
  QString apiPrefix;
  RemoteConfigSettings remoteConfig;
  SubscriptionSettings subscription;
  LogSettings log;
  QString toString() const;
  Json toJson() const;
  bool operator==(const ConfigSettings&) const = default;
};

// Provider "Vusk", no sources, no retries, 5 s timeout; the build-time settings are not applied.
ConfigSettings fallbackConfigSettings();

inline constexpr const char* kBundledConfigAsset = "assets/config/config.yaml";

// Throws on text that is no YAML map or on a value of the wrong kind.
ConfigSettings parseBundledConfigYaml(const QString& text);
ConfigSettings applyBuildDefines(const ConfigSettings& settings);
// Reads the asset (":/assets/config/config.yaml" unless another text is given), parses it and
// applies the build-time settings; any failure gives the fallback settings.
ConfigSettings loadBundledConfig(std::optional<QString> assetText = std::nullopt);

bool isRemoteConfigSettingsValid(const RemoteConfigSettings& s);
bool isLogSettingsValid(const LogSettings& s);
bool isConfigSettingsValid(const ConfigSettings& s);
QStringList validateRemoteConfigSettings(const RemoteConfigSettings& s);
QStringList validateSourceUrl(const QString& url);
QStringList validateLogSettings(const LogSettings& s);
QStringList configSettingsErrors(const ConfigSettings& s);

}  // namespace vusk::board
