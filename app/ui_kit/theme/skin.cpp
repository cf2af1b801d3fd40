#include "ui_kit/theme/skin.h"

#include <QString>
#include <cmath>
#include <string>

#include "foundation/client_helpers.h"
#include "settings_actions/settings_actions.h"
#include "settings_actions/settings_holders.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::ui {

namespace {

std::optional<QRgb> buildTimeBrandColor() {
  const auto parsed = parseHexColor(QString::fromLatin1(kBuiltInBrandColorText));
  if (!parsed) return std::nullopt;
  return static_cast<QRgb>(*parsed);
}

std::optional<QRgb> userBrandColor() {
  const auto argb = appUserBrandColor();
  if (!argb) return std::nullopt;
  return static_cast<QRgb>(*argb);
}

bool hasBrandColor() { return userBrandColor() || buildTimeBrandColor(); }

// The base the tinted surfaces of a skin derive from: the user's colour, else the built-in one,
// else the skin's own fallback.
QRgb tintBase(QRgb fallback) {
  return userBrandColor().value_or(buildTimeBrandColor().value_or(fallback));
}

// The accent of a palette that follows the brand colour: made readable against the palette's
// contrast surface (lightened in dark, darkened in light); the fixed accent without a brand
// colour.
QRgb brandAccent(bool dark, QRgb against, QRgb fixedDark, QRgb fixedLight) {
  if (!hasBrandColor()) return dark ? fixedDark : fixedLight;
  return dark ? lightenForContrast(defaultBrandColor(), 3, against)
              : darkenForContrast(defaultBrandColor(), 3, against);
}

std::optional<SkinPalette> noPalette(bool) { return std::nullopt; }

std::optional<SkinPalette> auroraPalette(bool dark) {
  const QRgb base = tintBase(0xFF34D3B5);
  SkinPalette p;
  p.background = dark ? hslTint(base, 0.42, 0.075) : hslTint(base, 0.45, 0.955);
  p.surfaceVariant = dark ? hslTint(base, 0.24, 0.17) : hslTint(base, 0.40, 0.93);
  p.border = dark ? 0x17FFFFFF : 0x14000000;
  p.accent = brandAccent(dark, *p.surfaceVariant, 0xFF34D3B5, 0xFF087F6A);
  p.accentSecondary = p.accent;
  p.success = dark ? 0xFF34D3B5 : 0xFF087F6A;
  p.warning = dark ? 0xFFF0B45A : 0xFF9A6412;
  p.danger = dark ? 0xFFF2707A : 0xFFD64550;
  p.textPrimary = dark ? 0xF2FFFFFF : 0xE6111418;
  p.radiusLarge = 24;
  p.radiusSmall = 10;
  p.radiusMedium = 18;
  return p;
}

std::optional<SkinPalette> iosPalette(bool dark) {
  SkinPalette p;
  p.background = dark ? 0xFF000000 : 0xFFF2F2F7;
  p.surfaceVariant = dark ? 0xFF2C2C2E : 0xFFEEEEF0;
  p.border = dark ? 0xFF38383A : 0xFFC6C6C8;
  p.accent = brandAccent(dark, dark ? 0xFF2C2C2E : 0xFFF2F2F7, 0xFF0A84FF, 0xFF007AFF);
  p.accentSecondary = p.accent;
  p.success = dark ? 0xFF30D158 : 0xFF248A3D;
  p.warning = dark ? 0xFFFF9F0A : 0xFFC93400;
  p.danger = dark ? 0xFFFF453A : 0xFFFF3B30;
  p.textPrimary = dark ? 0xFFFFFFFF : 0xFF000000;
  p.radiusLarge = 10;
  p.radiusSmall = 6;
  p.radiusMedium = 12;
  return p;
}

std::optional<SkinPalette> plainPalette(bool dark) {
  SkinPalette p;
  p.background = dark ? 0xFF181818 : 0xFFF3F3F3;
  p.surfaceVariant = dark ? 0xFF2C2C2C : 0xFFF3F3F3;
  p.border = dark ? 0xFF393939 : 0xFFE7E7E7;
  p.accent = brandAccent(dark, dark ? 0xFF2C2C2C : 0xFFF3F3F3, 0xFF4582E6, 0xFF0052D9);
  p.accentSecondary = p.accent;
  p.success = dark ? 0xFF43AF8A : 0xFF2BA471;
  p.warning = dark ? 0xFFCF6E2D : 0xFFE37318;
  p.danger = dark ? 0xFFC64751 : 0xFFD54941;
  p.textPrimary = dark ? 0xE6FFFFFF : 0xE6000000;
  p.radiusLarge = 12;
  p.radiusSmall = 3;
  p.radiusMedium = 6;
  return p;
}

// One dark form whatever the brightness: every surface takes the brand colour's hue.
std::optional<SkinPalette> shieldPalette(bool) {
  const QRgb base = tintBase(0xFF3FA37C);
  SkinPalette p;
  p.background = hslTint(base, 0.30, 0.14);
  p.surfaceVariant = hslTint(base, 0.32, 0.28);
  p.border = 0x1AFFFFFF;
  Hsl light = toHsl(base);
  light.saturation = std::min(light.saturation, 0.55);
  light.lightness = 0.76;
  p.accent = lightenForContrast(fromHsl(light), 3, hslTint(base, 0.30, 0.16));
  p.accentSecondary = p.accent;
  p.success = p.accent;
  p.warning = 0xFFF0B45A;
  p.danger = 0xFFF2707A;
  p.textPrimary = 0xF2FFFFFF;
  p.radiusLarge = 20;
  p.radiusSmall = 10;
  p.radiusMedium = 16;
  return p;
}

const Skin kShield{"shield", shieldPalette};
const Skin kAurora{"aurora", auroraPalette};
const Skin kIos{"ios", iosPalette};
const Skin kPlain{"plain", plainPalette};
const Skin kBrand{"brand", noPalette};
const Skin kOrb{"orb", noPalette};
const Skin kClassic{"classic", noPalette};
const Skin* const kSkins[kBuiltInSkinCount] = {&kShield, &kAurora, &kIos,    &kPlain,
                                               &kBrand,  &kOrb,    &kClassic};

std::string& buildSkinIdVariable() {
  static std::string id(kBuildTimeSkinId);
  return id;
}

bool& darkVariable() {
  static bool dark = true;
  return dark;
}

}  // namespace

std::span<const Skin* const, kBuiltInSkinCount> builtInSkins() { return kSkins; }

const Skin& skinById(std::string_view id) {
  for (const Skin* skin : kSkins)
    if (skin->id == id) return *skin;
  return kClassic;
}

std::string_view buildTimeSkinId() { return buildSkinIdVariable(); }
void setBuildTimeSkinId(std::string_view id) { buildSkinIdVariable() = std::string(id); }

const Skin& activeSkin() { return skinById(vusk::activeSkin(buildTimeSkinId())); }
bool isClassicSkinActive() { return activeSkin().id == kClassicSkinId; }

bool isDarkActive() { return darkVariable(); }
void setDarkActive(bool dark) { darkVariable() = dark; }

std::optional<SkinPalette> skinPaletteOrNull() { return activeSkin().paletteFor(isDarkActive()); }
bool isSkinActive() { return skinPaletteOrNull().has_value(); }

QRgb defaultBrandColor() {
  if (const auto user = userBrandColor()) return *user;
  if (const auto builtIn = buildTimeBrandColor()) return *builtIn;
  return skinAccentColor();
}

QRgb defaultTokenColor(SkinToken token, bool dark) {
  switch (token) {
    case SkinToken::background:
      return dark ? 0xFF0B1120 : 0xFFF4F7FE;
    case SkinToken::surfaceVariant:
      return dark ? 0xFF19233A : 0xFFF0F4FB;
    case SkinToken::border:
      return dark ? 0xFF223052 : 0xFFE1E8F4;
    case SkinToken::accent:
      return 0xFF29C9F2;
    case SkinToken::accentSecondary:
      return 0xFF7C5CFF;
    case SkinToken::success:
      return dark ? 0xFF34D07F : 0xFF12A150;
    case SkinToken::warning:
      return dark ? 0xFFFF9F0A : 0xFFC77700;
    case SkinToken::danger:
      return dark ? 0xFFF04438 : 0xFFD92D20;
    case SkinToken::textPrimary:
      return dark ? 0xFFF3F6FC : 0xFF0E1524;
  }
  return 0xFF000000;
}

QRgb skinTokenColor(SkinToken token, const std::optional<SkinPalette>& palette, bool dark) {
  if (palette) {
    const std::optional<QRgb>* value = nullptr;
    switch (token) {
      case SkinToken::background:
        value = &palette->background;
        break;
      case SkinToken::surfaceVariant:
        value = &palette->surfaceVariant;
        break;
      case SkinToken::border:
        value = &palette->border;
        break;
      case SkinToken::accent:
        value = &palette->accent;
        break;
      case SkinToken::accentSecondary:
        value = &palette->accentSecondary;
        break;
      case SkinToken::success:
        value = &palette->success;
        break;
      case SkinToken::warning:
        value = &palette->warning;
        break;
      case SkinToken::danger:
        value = &palette->danger;
        break;
      case SkinToken::textPrimary:
        value = &palette->textPrimary;
        break;
    }
    if (value && *value) return **value;
  }
  return defaultTokenColor(token, dark);
}

double skinRadius(SkinRadius radius, const std::optional<SkinPalette>& palette) {
  switch (radius) {
    case SkinRadius::small:
      return palette && palette->radiusSmall ? *palette->radiusSmall : 10;
    case SkinRadius::medium:
      return palette && palette->radiusMedium ? *palette->radiusMedium : 14;
    case SkinRadius::large:
      return palette && palette->radiusLarge ? *palette->radiusLarge : 16;
  }
  return 0;
}

std::optional<SkinToken> remappedToken(QRgb stock) {
  switch (stock) {
    case 0xFF1976D2:
    case 0xFF29C9F2:
    case 0xFF42A5F5:
      return SkinToken::accent;
    case 0xFF1A2138:
    case 0xFF1B2140:
      return SkinToken::textPrimary;
    case 0xFF4CAF50:
      return SkinToken::success;
    case 0xFF7C5CFF:
      return SkinToken::accentSecondary;
    case 0xFFD32F2F:
    case 0xFFE53935:
      return SkinToken::danger;
    case 0xFFE0E5EC:
    case 0xFFE1E8F4:
      return SkinToken::border;
    case 0xFFF3F6FC:
    case 0xFFF5F5F5:
    case 0xFFF5F7FA:
      return SkinToken::surfaceVariant;
    case 0xFFF4F7FE:
    case 0xFFFAFBFD:
      return SkinToken::background;
    case 0xFFFF9800:
      return SkinToken::warning;
    default:
      return std::nullopt;
  }
}

QRgb remapColor(QRgb stock, const std::optional<SkinPalette>& palette, bool dark) {
  if (!palette) return stock;
  const auto token = remappedToken(stock);
  return token ? skinTokenColor(*token, palette, dark) : stock;
}

double remapRadius(double radius, const std::optional<SkinPalette>& palette) {
  if (!palette || std::isnan(radius)) return radius;
  if (radius >= 16) return skinRadius(SkinRadius::large, palette);
  if (radius >= 8) return skinRadius(SkinRadius::medium, palette);
  if (radius >= 6) return skinRadius(SkinRadius::small, palette);
  return radius;
}

QRgb remapColor(QRgb stock) { return remapColor(stock, skinPaletteOrNull(), isDarkActive()); }
double remapRadius(double radius) { return remapRadius(radius, skinPaletteOrNull()); }

namespace {
QRgb activeToken(SkinToken token) {
  return skinTokenColor(token, skinPaletteOrNull(), isDarkActive());
}
}  // namespace

QRgb skinBackgroundColor() { return activeToken(SkinToken::background); }
QRgb skinSurfaceVariantColor() { return activeToken(SkinToken::surfaceVariant); }
QRgb skinBorderColor() { return activeToken(SkinToken::border); }
QRgb skinAccentColor() { return activeToken(SkinToken::accent); }
QRgb skinAccentSecondaryColor() { return activeToken(SkinToken::accentSecondary); }
QRgb skinSuccessColor() { return activeToken(SkinToken::success); }
QRgb skinWarningColor() { return activeToken(SkinToken::warning); }
QRgb skinDangerColor() { return activeToken(SkinToken::danger); }
QRgb skinTextPrimaryColor() { return activeToken(SkinToken::textPrimary); }
double skinRadiusSmall() { return skinRadius(SkinRadius::small, skinPaletteOrNull()); }
double skinRadiusMedium() { return skinRadius(SkinRadius::medium, skinPaletteOrNull()); }
double skinRadiusLarge() { return skinRadius(SkinRadius::large, skinPaletteOrNull()); }

}  // namespace vusk::ui
