#pragma once

// Combined views over the settings and the runtime state: the system-proxy intent, the tray's
// record, the connect button's inputs, the theme's colour scheme, a profile's override data,
// the rebuilt settings document, and the core-configuration holders that decide between a hot
// update of the running core and a full setup.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core_config/tun_sniffer.h"
#include "state/app_holders.h"

namespace vusk {

// ProxyState, TrayState and StartButtonSelectorState are the screen-state records of the models.

// A light or dark scheme generated from one seed colour (ARGB numbers).
struct ColorScheme {
  Brightness brightness = Brightness::light;
  std::int64_t seed = 0;
  SchemeVariant variant = SchemeVariant::content;
  std::int64_t primary = 0;
  std::int64_t onPrimary = 0;
  std::int64_t primaryContainer = 0;
  std::int64_t onPrimaryContainer = 0;
  std::int64_t secondary = 0;
  std::int64_t surface = 0;
  std::int64_t onSurface = 0;
  std::int64_t surfaceVariant = 0;
  std::int64_t outline = 0;
  std::int64_t error = 0;
  static constexpr std::string_view kName = "ColorScheme";
  static constexpr auto fields() {
    return std::tuple{field("brightness", &ColorScheme::brightness),
                      field("seed", &ColorScheme::seed),
                      field("variant", &ColorScheme::variant),
                      field("primary", &ColorScheme::primary),
                      field("onPrimary", &ColorScheme::onPrimary),
                      field("primaryContainer", &ColorScheme::primaryContainer),
                      field("onPrimaryContainer", &ColorScheme::onPrimaryContainer),
                      field("secondary", &ColorScheme::secondary),
                      field("surface", &ColorScheme::surface),
                      field("onSurface", &ColorScheme::onSurface),
                      field("surfaceVariant", &ColorScheme::surfaceVariant),
                      field("outline", &ColorScheme::outline),
                      field("error", &ColorScheme::error)};
  }
};

// The default brand colour: opaque sRGB 41, 201, 242.
inline constexpr std::int64_t kDefaultSeedColor = 0xFF29C9F2;
ColorScheme generateColorScheme(std::int64_t seedArgb, Brightness brightness,
                                SchemeVariant variant);

// The key of genColorSchemeProvider: (brightness, colour or none, ignore-settings flag).
using ColorSchemeKey = VM3<Brightness, std::optional<std::int64_t>, bool>;
bool operator<(const ColorSchemeKey& a, const ColorSchemeKey& b);

// The version of the core the client is built for, and the DNS behaviour's minimum.
inline constexpr const char* kCoreVersionText = "1.19.33";
std::optional<std::array<int, 3>> coreVersionParts(
    const std::string& versionText = kCoreVersionText);
int compareVersionParts(const std::array<int, 3>& x, const std::array<int, 3>& y);
bool coreVersionAtLeastFeature(const std::string& versionText = kCoreVersionText);

namespace holders {
extern const HolderDef<ProxyState> proxyStateProvider;
extern const HolderDef<TrayState> trayStateProvider;
extern const HolderDef<StartButtonSelectorState> startButtonSelectorStateProvider;
extern const HolderDef<VM2<std::int64_t, bool>> checkIpProvider;
extern const KeyedDef<ColorSchemeKey, ColorScheme> genColorSchemeProvider;
extern const KeyedDef<std::string, std::optional<OverrideData>> getProfileOverrideDataProvider;
extern const HolderDef<Config> configStateProvider;
extern const HolderDef<UpdateParams> updateParamsProvider;
extern const HolderDef<
    VM3<std::optional<std::string>, std::optional<std::string>, std::optional<Dns>>>
    needSetupProvider;
extern const HolderDef<VM2<bool, bool>> autoSetSystemDnsStateProvider;
}  // namespace holders

}  // namespace vusk
