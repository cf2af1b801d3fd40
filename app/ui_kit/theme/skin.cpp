/*
 * Answers what a screen should paint: the stored skin id picks one of the seven constant skins,
 * that skin's builder supplies a palette for the stored dark flag, and each token or radius comes
 * from the palette or, where it has none, from the defaults below. The id and the flag are the
 * only state that changes here, and no result is kept, so a new value for either shows on the next
 * call. The overloads that take a palette do the work; the short forms feed them activePalette()
 * and isDarkActive(). The frame and home backgrounds take their brightness as an argument instead.
 */
#include "ui_kit/theme/skin.h"

#include <cmath>
#include <string>

#include "foundation/client_helpers.h"
#include "ui_kit/theme/palettes.h"

namespace vusk::ui {

QString toString(SkinIconStyle style) {
  // There is no default label, so a compiler that checks enum switches can report a new style left
  // out here. "none" and a value outside the enum share the final return.
  switch (style) {
    case SkinIconStyle::systemIconStyle:
      return QStringLiteral("system");
    case SkinIconStyle::iconFontStyle:
      return QStringLiteral("iconFont");
    case SkinIconStyle::none:
      break;
  }
  return QStringLiteral("none");
}

namespace {

// Skin::palette is a plain function pointer returning a pointer, while the builders return
// references, hence these four adapters. They never return null, and the address is good only
// until the builder's next rebuild.
const SkinPalette* auroraOf(bool dark) { return &auroraPalette(dark); }
const SkinPalette* iosOf(bool dark) { return &iosPalette(dark); }
const SkinPalette* plainOf(bool dark) { return &plainPalette(dark); }
const SkinPalette* shieldOf(bool dark) { return &shieldPalette(dark); }

// Shield draws itself dark in every case; the others follow the user's theme mode.
const Skin kShield{"shield", shieldOf, SkinIconStyle::none, true};
const Skin kAurora{"aurora", auroraOf, SkinIconStyle::none, false};
const Skin kIos{"ios", iosOf, SkinIconStyle::systemIconStyle, false};
const Skin kPlain{"plain", plainOf, SkinIconStyle::iconFontStyle, false};
// A null builder makes palettePtr() return null, so under these three skins remapColor and
// remapRadius hand back their input and the getters give the defaults.
const Skin kBrand{"brand", nullptr, SkinIconStyle::none, false};
const Skin kOrb{"orb", nullptr, SkinIconStyle::none, false};
const Skin kClassic{"classic", nullptr, SkinIconStyle::none, false};
// The list must hold exactly kBuiltInSkinCount entries. With a larger count and no new entry, the
// last slot would be null and skinById would dereference it.
const Skin* const kSkins[kBuiltInSkinCount] = {&kShield, &kAurora, &kIos,    &kPlain,
                                               &kBrand,  &kOrb,    &kClassic};

// A function-local static is built on first use, so the id can be read even while other static
// objects are being initialised. It owns its text, so a caller's view need not outlive
// setBuildTimeSkinId.
std::string& buildSkinIdVariable() {
  static std::string id(kBuildTimeSkinId);
  return id;
}

bool& darkVariable() {
  static bool dark = true;
  return dark;
}

// Gives skinCardShadows something lasting to refer to when there is no palette.
const std::vector<BoxShadow>& noShadows() {
  static const std::vector<BoxShadow> none;
  return none;
}

}  // namespace

std::span<const Skin* const, kBuiltInSkinCount> builtInSkins() { return kSkins; }

// The match is exact, so "Shield" with a capital gives the classic skin here.
const Skin& skinById(std::string_view id) {
  for (const Skin* skin : kSkins)
    if (skin->id == id) return *skin;
  return kClassic;
}

// The view points into the stored string; do not hold it across setBuildTimeSkinId.
std::string_view buildTimeSkinId() { return buildSkinIdVariable(); }
void setBuildTimeSkinId(std::string_view id) { buildSkinIdVariable() = std::string(id); }

// The vusk:: prefix is needed: a bare activeSkin would find this function, which takes no id.
const Skin& activeSkin() { return skinById(vusk::activeSkin(buildTimeSkinId())); }
bool isClassicSkinActive() { return activeSkin().id == kClassicSkinId; }

bool isDarkActive() { return darkVariable(); }
void setDarkActive(bool dark) { darkVariable() = dark; }

// Only computes the flag; setDarkActive stores it. Light mode gives true under "shield" and false
// under "aurora", whatever the platform.
bool darkActiveFor(ThemeMode mode, bool platformDark) {
  if (mode == ThemeMode::dark || (mode == ThemeMode::system && platformDark)) return true;
  return activeSkin().forcesDark;
}

// The pointer belongs to the builder, so use it at once. skinPaletteOrNull() copies the palette
// and suits a caller that keeps it.
const SkinPalette* activePalette() { return activeSkin().palettePtr(isDarkActive()); }
std::optional<SkinPalette> skinPaletteOrNull() { return activeSkin().paletteFor(isDarkActive()); }
bool isSkinActive() { return activePalette() != nullptr; }

namespace {
// The dark error tone of the skins without a palette. It is a text too (a field's refusal, a
// dialog's), on the raised surfaces those skins draw in dark: the stock dialog (#2B2930) and,
// the lightest, the orb sign-in form's faint white card over its navy (about #282E50). #F04438
// lightened until a small text reads there at 4.5:1 with a reserve for the glyphs' blended
// edges; on the brand home's blue its icons still reach a graphic's 3:1.
constexpr QRgb kStockDarkDanger = 0xFFF47167;
}  // namespace

QRgb defaultTokenColor(SkinToken token, bool dark) {
  switch (token) {
    case SkinToken::background:
      return dark ? 0xFF0B1120 : 0xFFF4F7FE;
    case SkinToken::backgroundAlt:
      return dark ? 0xFF060910 : 0xFFE7EDF9;
    case SkinToken::surface:
      return dark ? 0xFF121A2B : 0xFFFFFFFF;
    case SkinToken::surfaceVariant:
      return dark ? 0xFF19233A : 0xFFF0F4FB;
    case SkinToken::border:
      return dark ? 0xFF223052 : 0xFFE1E8F4;
    // The accent, its secondary and the colour drawn on it are the same in both brightnesses.
    case SkinToken::accent:
      return 0xFF29C9F2;
    case SkinToken::accentSecondary:
      return 0xFF7C5CFF;
    case SkinToken::onAccent:
      return 0xFF041019;
    case SkinToken::success:
      return dark ? 0xFF34D07F : 0xFF12A150;
    case SkinToken::warning:
      return dark ? 0xFFFF9F0A : 0xFFC77700;
    case SkinToken::danger:
      return dark ? kStockDarkDanger : 0xFFB42318;
    case SkinToken::textPrimary:
      return dark ? 0xFFF3F6FC : 0xFF0E1524;
    case SkinToken::textSecondary:
      return dark ? 0xFF8B95A5 : 0xFF5A6379;
  }
  // Reached only by a value outside the enum.
  return 0xFF000000;
}

namespace {
// Returns the optional itself, not its colour, so that the caller can tell an unset token from a
// set one. The reference lives as long as the palette passed in.
const std::optional<QRgb>& tokenField(SkinToken token, const SkinPalette& p) {
  switch (token) {
    case SkinToken::background:
      return p.background;
    case SkinToken::backgroundAlt:
      return p.backgroundAlt;
    case SkinToken::surface:
      return p.surface;
    case SkinToken::surfaceVariant:
      return p.surfaceVariant;
    case SkinToken::border:
      return p.border;
    case SkinToken::accent:
      return p.accent;
    case SkinToken::accentSecondary:
      return p.accentSecondary;
    case SkinToken::onAccent:
      return p.onAccent;
    case SkinToken::success:
      return p.success;
    case SkinToken::warning:
      return p.warning;
    case SkinToken::danger:
      return p.danger;
    case SkinToken::textPrimary:
      return p.textPrimary;
    case SkinToken::textSecondary:
      return p.textSecondary;
  }
  return p.background;
}
}  // namespace

// The fallback is decided token by token: a palette that sets only its accent still gets the
// default background. Pass the brightness the palette was made for, or the two sources will not
// match.
QRgb skinTokenColor(SkinToken token, const SkinPalette* palette, bool dark) {
  if (palette) {
    const std::optional<QRgb>& value = tokenField(token, *palette);
    if (value) return *value;
  }
  return defaultTokenColor(token, dark);
}

double skinRadius(SkinRadius radius, const SkinPalette* palette) {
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

// The alpha byte counts too: 0xFF1976D2 is the accent, 0x801976D2 is not mapped. White is not in
// the table and so stays white under every skin.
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

// Meant for one pass over a stock colour. A result fed back in could itself equal a table entry
// and be swapped again.
QRgb remapColor(QRgb stock, const SkinPalette* palette, bool dark) {
  if (!palette) return stock;
  const auto token = remappedToken(stock);
  return token ? skinTokenColor(*token, palette, dark) : stock;
}

// The thresholds must be tested from the largest down. 20 becomes the large radius, 12 the medium,
// 7 the small and 5 stays 5; a pill's 999 also shrinks to the large radius.
double remapRadius(double radius, const SkinPalette* palette) {
  if (!palette || std::isnan(radius)) return radius;
  if (radius >= 16) return skinRadius(SkinRadius::large, palette);
  if (radius >= 8) return skinRadius(SkinRadius::medium, palette);
  if (radius >= 6) return skinRadius(SkinRadius::small, palette);
  return radius;
}

QRgb remapColor(QRgb stock) { return remapColor(stock, activePalette(), isDarkActive()); }
double remapRadius(double radius) { return remapRadius(radius, activePalette()); }

namespace {
QRgb activeToken(SkinToken token) { return skinTokenColor(token, activePalette(), isDarkActive()); }
}  // namespace

QRgb skinBackgroundColor() { return activeToken(SkinToken::background); }
QRgb pageBackgroundColor() { return activeToken(SkinToken::backgroundAlt); }
QRgb skinCardColor() { return activeToken(SkinToken::surface); }
QRgb skinSurfaceVariantColor() { return activeToken(SkinToken::surfaceVariant); }
QRgb skinBorderColor() { return activeToken(SkinToken::border); }
QRgb skinAccentColor() { return activeToken(SkinToken::accent); }
QRgb skinAccentSecondaryColor() { return activeToken(SkinToken::accentSecondary); }
QRgb skinOnAccentColor() { return activeToken(SkinToken::onAccent); }
QRgb skinSuccessColor() { return activeToken(SkinToken::success); }
QRgb skinWarningColor() { return activeToken(SkinToken::warning); }
QRgb skinDangerColor() { return activeToken(SkinToken::danger); }
QRgb skinTextPrimaryColor() { return activeToken(SkinToken::textPrimary); }
QRgb skinTextSecondaryColor() { return activeToken(SkinToken::textSecondary); }
double skinRadiusSmall() { return skinRadius(SkinRadius::small, activePalette()); }
double skinRadiusMedium() { return skinRadius(SkinRadius::medium, activePalette()); }
double skinRadiusLarge() { return skinRadius(SkinRadius::large, activePalette()); }

// Do not keep the reference: with a palette it points into the builder's object, which a rebuild
// replaces.
const std::vector<BoxShadow>& skinCardShadows() {
  const SkinPalette* palette = activePalette();
  return palette ? palette->cardShadows : noShadows();
}

QRgb skinFrameBackground(const Skin& skin, bool dark) {
  const std::string_view id = skin.id;
  if (id == "brand") return dark ? 0xFF141A2E : 0xFFFFFFFF;
  if (id == "orb") return dark ? 0xFF0B1024 : 0xFFFFFFFF;
  // This must come before the general palette branch, which would return background instead of
  // backgroundAlt.
  if (id == "shield") return *shieldPalette(true).backgroundAlt;
  // Reading the optional unchecked relies on the built palettes setting every colour.
  if (const SkinPalette* p = skin.palettePtr(dark)) return *p->background;
  // Classic: the dark app theme's background, else the stock light frame.
  return dark ? 0xFF0B0620 : 0xFFFAFBFD;
}
QRgb skinFrameBackground(bool dark) { return skinFrameBackground(activeSkin(), dark); }

QRgb skinHomeBackground(const Skin& skin, bool dark) {
  const std::string_view id = skin.id;
  if (id == "brand") return dark ? brandGradientColors(true)[0] : defaultBrandColor();
  if (id == "orb") return dark ? 0xFF1C2347 : 0xFFEAF1FF;
  // Plain fills its home page with the accent, so it too must be caught before the general branch.
  if (id == "plain") return *plainPalette(dark).accent;
  if (id == "shield") return *shieldPalette(true).background;
  // Aurora and ios: their page background.
  if (const SkinPalette* p = skin.palettePtr(dark)) return *p->background;
  // Reached by classic; the same pair as the default background token.
  return dark ? 0xFF0B1120 : 0xFFF4F7FE;
}
QRgb skinHomeBackground(bool dark) { return skinHomeBackground(activeSkin(), dark); }

}  // namespace vusk::ui
