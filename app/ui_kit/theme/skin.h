#pragma once

// The seven built-in skins and the design tokens every screen's colours and corner radii pass
// through. Screens are written against a stock look (fixed colours such as #1976D2 or #F5F5F5
// and fixed radii); while the active skin has a palette for the current brightness, remapColor
// and remapRadius swap that look for the skin's tokens, and the token getters answer from the
// palette. Without a palette everything stays as written.
//
// The active skin is fixed by the build-time skin id for the life of the process; the
// brightness is the process-wide dark flag the app root publishes on every rebuild. Nothing is
// cached: each lookup builds the palette it needs afresh from the brand colour.

#include <QRgb>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace vusk::ui {

// The design tokens of one brightness; any token may be unset (its getter then answers the
// default).
struct SkinPalette {
  std::optional<QRgb> background;
  std::optional<QRgb> surfaceVariant;
  std::optional<QRgb> border;
  std::optional<QRgb> accent;
  std::optional<QRgb> accentSecondary;
  std::optional<QRgb> success;
  std::optional<QRgb> warning;
  std::optional<QRgb> danger;
  std::optional<QRgb> textPrimary;
  std::optional<double> radiusSmall;
  std::optional<double> radiusMedium;
  std::optional<double> radiusLarge;
  bool operator==(const SkinPalette&) const = default;
};

// One built-in skin: its id and its palette for a brightness (none: the stock look).
struct Skin {
  std::string_view id;
  std::optional<SkinPalette> (*palette)(bool dark) = nullptr;
  std::optional<SkinPalette> paletteFor(bool dark) const {
    return palette ? palette(dark) : std::nullopt;
  }
};

// The seven skins in their fixed order (ids as in foundation's kSkinIds). "aurora", "ios",
// "plain" and "shield" have palettes ("shield" its dark form for both brightnesses); "brand",
// "orb" and "classic" have none.
inline constexpr std::size_t kBuiltInSkinCount = 7;
std::span<const Skin* const, kBuiltInSkinCount> builtInSkins();
const Skin& skinById(std::string_view id);  // the classic skin for an unknown id

// The build-time skin id ("shield" in this build). The gallery and the tests may choose another
// one; the active skin follows on the next lookup.
inline constexpr std::string_view kBuildTimeSkinId = "shield";
std::string_view buildTimeSkinId();
void setBuildTimeSkinId(std::string_view id);

// The skin whose id equals the build-time id, trimmed and in lower case; else "classic".
const Skin& activeSkin();
bool isClassicSkinActive();

// The process-wide dark flag (true until the app root publishes the first brightness).
bool isDarkActive();
void setDarkActive(bool dark);

// The active skin's palette for the current brightness, or none.
std::optional<SkinPalette> skinPaletteOrNull();
bool isSkinActive();

// The brand colour: the user's choice when set, else the built-in "2563EB", else (should that
// text not parse) the skin's accent.
QRgb defaultBrandColor();

enum class SkinToken {
  background,
  surfaceVariant,
  border,
  accent,
  accentSecondary,
  success,
  warning,
  danger,
  textPrimary,
};
enum class SkinRadius { small, medium, large };

// The token of the palette when it exists and sets it, else the default for the brightness.
QRgb skinTokenColor(SkinToken token, const std::optional<SkinPalette>& palette, bool dark);
double skinRadius(SkinRadius radius, const std::optional<SkinPalette>& palette);
QRgb defaultTokenColor(SkinToken token, bool dark);

// The stock colour's token when a palette applies and the full ARGB value is in the remap
// table; any other colour unchanged.
QRgb remapColor(QRgb stock, const std::optional<SkinPalette>& palette, bool dark);
// With a palette: 16 and above large, 8 and above medium, 6 and above small; smaller radii and
// anything that is not a number unchanged. Without a palette: unchanged.
double remapRadius(double radius, const std::optional<SkinPalette>& palette);
// The stock colours the table maps, and to which token (none for any other colour).
std::optional<SkinToken> remappedToken(QRgb stock);

// The same over the active skin and the current brightness.
QRgb remapColor(QRgb stock);
double remapRadius(double radius);

QRgb skinBackgroundColor();
QRgb skinSurfaceVariantColor();
QRgb skinBorderColor();
QRgb skinAccentColor();
QRgb skinAccentSecondaryColor();
QRgb skinSuccessColor();
QRgb skinWarningColor();
QRgb skinDangerColor();
QRgb skinTextPrimaryColor();
double skinRadiusSmall();
double skinRadiusMedium();
double skinRadiusLarge();

}  // namespace vusk::ui
