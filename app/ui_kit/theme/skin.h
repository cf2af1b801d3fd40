#pragma once

// The seven built-in skins and the design tokens every screen's colours and corner radii pass
// through. Screens are written against a stock look (fixed colours such as #1976D2 or #F5F5F5
// and fixed radii); while the active skin has a palette for the current brightness, remapColor
// and remapRadius swap that look for the skin's tokens, and the token getters answer from the
// palette. Without a palette everything stays as written.
//
// The active skin is fixed by the build-time skin id for the life of the process; the
// brightness is the process-wide dark flag the app root publishes on every rebuild. Palettes
// are built from the brand colour and kept by their builders (palettes.h) until the brand
// colour or the brightness changes, so a lookup that hits the cache builds nothing.

#include <QRgb>
#include <QString>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "models/enums.h"
#include "ui_kit/theme/brand_colour.h"

namespace vusk::ui {

// One box shadow: colour, offset, blur and spread (spread may be negative).
struct BoxShadow {
  QRgb color = 0;
  double dx = 0;
  double dy = 0;
  double blur = 0;
  double spread = 0;
  bool operator==(const BoxShadow&) const = default;
};

// The design tokens of one brightness. The built palettes set every colour and radius; a token
// left unset answers its getter's default.
struct SkinPalette {
  std::optional<QRgb> background;
  std::optional<QRgb> backgroundAlt;
  std::optional<QRgb> surface;
  std::optional<QRgb> surfaceVariant;
  std::optional<QRgb> border;
  std::optional<QRgb> borderStrong;
  std::optional<QRgb> accent;
  std::optional<QRgb> accentSecondary;
  std::optional<QRgb> onAccent;
  std::optional<QRgb> link;
  std::optional<QRgb> success;
  std::optional<QRgb> warning;
  std::optional<QRgb> danger;
  std::optional<QRgb> focus;
  std::optional<QRgb> textPrimary;
  std::optional<QRgb> textSecondary;
  std::optional<QRgb> textTertiary;
  std::optional<double> radiusLarge;
  std::optional<double> radiusCard;
  std::optional<double> radiusSmall;
  std::optional<double> radiusMedium;
  bool elevated = true;
  std::vector<BoxShadow> cardShadows;
  std::optional<QRgb> divider;  // none: the border colour serves
  bool operator==(const SkinPalette&) const = default;
};

// Which icon set replaces the stock Material icons, and how grouped sections are framed.
enum class SkinIconStyle { none, systemIconStyle, iconFontStyle };
// The style's name as QML reads it: "none", "system", "iconFont".
QString toString(SkinIconStyle style);

// One built-in skin: a constant with its id, its palette for a brightness (none: the stock
// look), its icon style and whether it forces the dark look.
struct Skin {
  std::string_view id;
  const SkinPalette* (*palette)(bool dark) = nullptr;
  SkinIconStyle iconStyle = SkinIconStyle::none;
  bool forcesDark = false;
  // The palette the builder keeps (the same object while its cache holds), or null.
  const SkinPalette* palettePtr(bool dark) const { return palette ? palette(dark) : nullptr; }
  std::optional<SkinPalette> paletteFor(bool dark) const {
    const SkinPalette* p = palettePtr(dark);
    return p ? std::optional<SkinPalette>(*p) : std::nullopt;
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
// Whether any skin other than the stock look is in force.
inline bool isNonClassicSkin() { return !isClassicSkinActive(); }

// The process-wide dark flag (true until the app root publishes the first brightness).
bool isDarkActive();
void setDarkActive(bool dark);
// What the app root publishes: dark for the dark theme mode, or for "system" on a dark
// platform; otherwise the active skin's forces-dark flag.
bool darkActiveFor(ThemeMode mode, bool platformDark);

// The active skin's palette for the current brightness, or none.
const SkinPalette* activePalette();
std::optional<SkinPalette> skinPaletteOrNull();
bool isSkinActive();

enum class SkinToken {
  background,
  backgroundAlt,
  surface,
  surfaceVariant,
  border,
  accent,
  accentSecondary,
  onAccent,
  success,
  warning,
  danger,
  textPrimary,
  textSecondary,
};
enum class SkinRadius { small, medium, large };

// The token of the palette when it exists and sets it, else the default for the brightness.
QRgb skinTokenColor(SkinToken token, const SkinPalette* palette, bool dark);
double skinRadius(SkinRadius radius, const SkinPalette* palette);
QRgb defaultTokenColor(SkinToken token, bool dark);

// The stock colour's token when a palette applies and the full ARGB value is in the remap
// table; any other colour unchanged.
QRgb remapColor(QRgb stock, const SkinPalette* palette, bool dark);
// With a palette: 16 and above large, 8 and above medium, 6 and above small; smaller radii and
// anything that is not a number unchanged. Without a palette: unchanged.
double remapRadius(double radius, const SkinPalette* palette);
// The stock colours the table maps, and to which token (none for any other colour).
std::optional<SkinToken> remappedToken(QRgb stock);

// Value forms of the same, for palettes that are not a builder's.
inline QRgb skinTokenColor(SkinToken token, const std::optional<SkinPalette>& p, bool dark) {
  return skinTokenColor(token, p ? &*p : nullptr, dark);
}
inline double skinRadius(SkinRadius radius, const std::optional<SkinPalette>& p) {
  return skinRadius(radius, p ? &*p : nullptr);
}
inline QRgb remapColor(QRgb stock, const std::optional<SkinPalette>& p, bool dark) {
  return remapColor(stock, p ? &*p : nullptr, dark);
}
inline double remapRadius(double radius, const std::optional<SkinPalette>& p) {
  return remapRadius(radius, p ? &*p : nullptr);
}

// The same over the active skin and the current brightness.
QRgb remapColor(QRgb stock);
double remapRadius(double radius);

QRgb skinBackgroundColor();
QRgb pageBackgroundColor();  // backgroundAlt
QRgb skinCardColor();        // surface
QRgb skinSurfaceVariantColor();
QRgb skinBorderColor();
QRgb skinAccentColor();
QRgb skinAccentSecondaryColor();
QRgb skinOnAccentColor();
QRgb skinSuccessColor();
QRgb skinWarningColor();
QRgb skinDangerColor();
QRgb skinTextPrimaryColor();
QRgb skinTextSecondaryColor();
double skinRadiusSmall();
double skinRadiusMedium();
double skinRadiusLarge();
// The palette's card shadows (empty under every skin), or the empty default.
const std::vector<BoxShadow>& skinCardShadows();

// The main page frame's background for a screen of the given brightness (that of its theme,
// not the process-wide flag) when the skin has no page wrapper.
QRgb skinFrameBackground(const Skin& skin, bool dark);
QRgb skinFrameBackground(bool dark);
// The home page's background for a screen of the given brightness.
QRgb skinHomeBackground(const Skin& skin, bool dark);
QRgb skinHomeBackground(bool dark);

}  // namespace vusk::ui
