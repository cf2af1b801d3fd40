#pragma once

// The settings document: every persisted user setting, the profiles and the core overrides,
// stored as one JSON text under the preference key "config".

#include <optional>
#include <string>
#include <vector>

#include "models/clash_config.h"
#include "models/enums.h"
#include "models/profile.h"
#include "models/record.h"
#include "models/settings_sections.h"

namespace vusk {

// Plain-HTTP connectivity check that answers 204 with an empty body.
inline constexpr std::string_view kDefaultTestUrl = "http://cp.cloudflare.com/generate_204";

struct AppSettingProps {
  std::optional<std::string> locale;
  bool onlyStatisticsProxy = false;
  bool autoLaunch = false;
  bool silentLaunch = false;
  bool autoRun = false;
  bool openLogs = false;
  bool closeConnections = true;
  std::string testUrl = std::string(kDefaultTestUrl);
  bool isAnimateToPage = true;
  bool autoCheckUpdate = true;
  bool showLabel = false;
  bool disclaimerAccepted = true;
  bool minimizeOnExit = true;
  bool hidden = false;
  bool developerMode = false;
  bool logCapture = false;
  RecoveryStrategy recoveryStrategy = RecoveryStrategy::compatible;
  bool nodeSortByDelay = false;
  bool nodeHideTimeout = false;
  static constexpr std::string_view kName = "AppSettingProps";
  static constexpr auto fields() {
    using S = AppSettingProps;
    return std::tuple{field("locale", &S::locale),
                      field("onlyStatisticsProxy", &S::onlyStatisticsProxy),
                      field("autoLaunch", &S::autoLaunch),
                      field("silentLaunch", &S::silentLaunch),
                      field("autoRun", &S::autoRun),
                      field("openLogs", &S::openLogs),
                      field("closeConnections", &S::closeConnections),
                      field("testUrl", &S::testUrl),
                      field("isAnimateToPage", &S::isAnimateToPage),
                      field("autoCheckUpdate", &S::autoCheckUpdate),
                      field("showLabel", &S::showLabel),
                      field("disclaimerAccepted", &S::disclaimerAccepted),
                      field("minimizeOnExit", &S::minimizeOnExit),
                      field("hidden", &S::hidden),
                      field("developerMode", &S::developerMode),
                      field("logCapture", &S::logCapture),
                      field("recoveryStrategy", &S::recoveryStrategy),
                      field("nodeSortByDelay", &S::nodeSortByDelay),
                      field("nodeHideTimeout", &S::nodeHideTimeout)};
  }
};

struct Config {
  AppSettingProps appSetting;
  std::vector<Profile> profiles;
  std::optional<std::string> currentProfileId;
  bool overrideDns = false;
  std::optional<DAV> dav;
  NetworkProps networkProps;
  VpnProps vpnProps;
  ThemeProps themeProps;
  WindowProps windowProps;
  ClashConfig patchClashConfig;
  ScriptProps scriptProps;
  TextMap<std::string> appRoutingRules;  // executable name -> outbound

  // The profile whose id is currentProfileId, if any.
  const Profile* currentProfile() const;

  static constexpr std::string_view kName = "Config";
  static constexpr auto fields() {
    return std::tuple{
        field("appSetting", &Config::appSetting),
        field("profiles", &Config::profiles),
        field("currentProfileId", &Config::currentProfileId),
        field("overrideDns", &Config::overrideDns),
        field("dav", &Config::dav),
        field("networkProps", &Config::networkProps),
        field("vpnProps", &Config::vpnProps),
        fieldWith("themeProps", "themeProps", &Config::themeProps, GuardedSection<ThemeProps>{}),
        field("windowProps", &Config::windowProps),
        field("patchClashConfig", &Config::patchClashConfig),
        field("scriptProps", &Config::scriptProps),
        field("appRoutingRules", &Config::appRoutingRules)};
  }
};

// The built-in default document.
const Config& defaultConfig();

// Reads the decoded "config" value. Fails (JsonReadError) on a value of the wrong kind, an
// unknown enumeration text or a profile without its required keys; a bad themeProps object
// gives the default theme. With a cipher, protected values (profile URLs, the backup password)
// are opened; values in older forms or plain still read.
Config configFromJson(const Json& json, const JsonOptions& options = {});
// The JSON form; with a cipher, protected values are sealed for storage.
Json configToJson(const Config& config, const JsonOptions& options = {});

// Persistence boundary: the document as stored, with the process-wide stored-value protection.
Config configFromStoredJson(const Json& json);
Json configToStoredJson(const Config& config);

// True when the running version is known (not empty, not "0.0.0") and a different known
// version was stored.
bool isOtherKnownVersion(const std::optional<std::string>& stored, const std::string& running);

struct PackageInfo {
  std::string appName;
  std::string packageName;
  std::string version;
  std::string buildNumber;
  std::string buildSignature;
  static constexpr std::string_view kName = "PackageInfo";
  static constexpr auto fields() {
    return std::tuple{
        field("appName", &PackageInfo::appName), field("packageName", &PackageInfo::packageName),
        field("version", &PackageInfo::version), field("buildNumber", &PackageInfo::buildNumber),
        field("buildSignature", &PackageInfo::buildSignature)};
  }
};

// Held until the platform's package information has been read.
PackageInfo placeholderPackageInfo();

}  // namespace vusk
