#pragma once

// The tiles of the settings page: the general and theme settings, the developer entries, the
// update check and the tool tiles. Each reads what it shows from one snapshot of the settings and
// hands every change to the settings actions or to the page's openers; none keeps a value.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/state/state_container.h"
#include "models/config.h"
#include "models/enums.h"
#include "models/settings_sections.h"
#include "screens/settings/network/network_tiles.h"

namespace vusk {
class SettingsActions;
}

namespace vusk::screens::settings {

// What the tiles show, read in one go.
struct GeneralTileInputs {
  AppSettingProps app;
  ThemeMode themeMode = ThemeMode::light;
  std::optional<std::string> profileId;
  LogLevel logLevel = LogLevel::info;
  std::optional<std::int64_t> brandColor;  // the user's colour, none for the default
  bool developerMode = false;
  bool checkingForUpdate = false;
  bool updatingRoutingData = false;
  QString version;
  // The active skin.
  bool classicSkin = true;
  bool skinForcesDark = false;
  bool operator==(const GeneralTileInputs&) const = default;
};

// Whether the system the client runs on has the loopback exemption tool (Windows only).
constexpr bool loopbackToolExistsHere() {
#ifdef Q_OS_WIN
  return true;
#else
  return false;
#endif
}

// Where the tiles go that open another page or act outside the settings document.
struct SettingsPageOpeners {
  // Pushes the page named by `page` ("realtimeMonitor", "proxyChain", "connections",
  // "dnsQuery", "ruleMatch", "unlockCheck", "about", "appRouting", "basicConfig", "logs")
  // under the app-bar title `title`.
  std::function<void(QString page, QString title)> openPage;
  // Opens the override editor of a profile in the adaptive sheet.
  std::function<void(std::string profileId)> openOverrideEditor;
  // An information toast.
  std::function<void(QString text)> showInfo;
  // The confirmation dialog with a title and a text.
  std::function<void(QString title, QString text)> showConfirm;
  // The folder of the running executable.
  std::function<std::filesystem::path()> executableDir;
  // Starts a file with the platform shell; true when it started.
  std::function<bool(std::filesystem::path)> launch;
  // Whether the loopback unlock tile is offered: the tool exists only on Windows.
  bool offersLoopbackTool = loopbackToolExistsHere();
};

// Changes the theme part of the settings document; an updater's none, or an unchanged copy,
// commits nothing.
void updateThemeSettings(
    state::Container& c,
    const std::function<std::optional<ThemeProps>(const ThemeProps&)>& updater);

// The language dialog's options (none for the default language) and labels.
const std::vector<std::optional<QString>>& languageOptions();
// Each language by its own name ("English", "中文", "日本語", "Русский"), the default by
// "Default"; a tag of no catalogue language by the tag itself.
QString languageOptionLabel(const std::optional<QString>& option);
QString languageOwnName(const QString& tag);
// The option marked as current: the one whose tag parses to the same parts as the stored one.
std::optional<QString> currentLanguageOption(const std::optional<QString>& stored);
// What a pick in the language dialog stores: an outer none (dismissed) changes nothing.
void applyLanguagePick(state::Container& c, const std::optional<std::optional<QString>>& picked);

// The theme mode shown: "system" reads as dark.
ThemeMode shownThemeMode(ThemeMode stored);
QString themeModeLabel(ThemeMode mode);
// "Default", or "#" and the six digits of the user's colour.
QString themeColorSubtitle(const std::optional<std::int64_t>& brandColor);

// Looks for "EnableLoopback.exe" beside the executable and starts it; the not-found or the
// failure dialog otherwise.
void launchLoopbackTool(const SettingsPageOpeners& openers);

// The four sections in order: General, Network, Core / Diagnostics, About; an entry whose
// condition is false is left out.
std::vector<NetworkSection> buildSettingsSections(const GeneralTileInputs& in,
                                                  SettingsActions& actions,
                                                  state::Container& container,
                                                  const SettingsPageOpeners& openers);

}  // namespace vusk::screens::settings
