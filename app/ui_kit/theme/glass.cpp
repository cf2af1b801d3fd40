/*
 * Supplies the glass presets, derives a theme's glass colours from its palette and reduces
 * settings for the lower quality. Presets start from a default record and set only the fields that
 * differ, so a field left out keeps its initialiser from the struct. The functions return new
 * values and leave their inputs untouched.
 */
#include "ui_kit/theme/glass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "ui_kit/theme/colour_math.h"

namespace vusk::ui {

namespace {

// The reserved numbers are left out here on purpose. A new field that affects the look has to be
// added, or a change to it compares as equal, in GlassThemeExtension's defaulted comparison too.
auto compared(const GlassSettings& s) {
  return std::tie(s.tint, s.lightBias, s.blur, s.frostMix, s.frostBlur, s.thickness, s.edgeWidth,
                  s.saturation, s.brightness, s.rimOpacity, s.rimWidth, s.sheen, s.displacement,
                  s.extraSpread, s.edgeShade);
}

constexpr QRgb kGlassWhite = qRgba(255, 255, 255, 31);

// The seventeen reals in field order.
constexpr std::array<double GlassSettings::*, 17> kReals = {
    &GlassSettings::lightBias,   &GlassSettings::blur,       &GlassSettings::frostMix,
    &GlassSettings::frostBlur,   &GlassSettings::thickness,  &GlassSettings::edgeWidth,
    &GlassSettings::saturation,  &GlassSettings::brightness, &GlassSettings::rimOpacity,
    &GlassSettings::rimWidth,    &GlassSettings::reserved1,  &GlassSettings::reserved2,
    &GlassSettings::reserved3,   &GlassSettings::sheen,      &GlassSettings::displacement,
    &GlassSettings::extraSpread, &GlassSettings::edgeShade};

}  // namespace

bool GlassSettings::operator==(const GlassSettings& o) const {
  return compared(*this) == compared(o);
}

GlassSettings GlassSettings::themeDefault() {
  GlassSettings s;
  s.tint = kGlassWhite;
  s.lightBias = -0.1;
  s.blur = 0.0;
  s.frostMix = 0.72;
  s.frostBlur = 15.6;
  s.thickness = 60.0;
  s.edgeWidth = 20.0;
  s.saturation = 1.0;
  s.brightness = 1.0;
  s.rimOpacity = 0.35;
  s.rimWidth = 1.3;
  return s;
}

// With no frost and no displacement, settingsForQuality hands these values back unchanged at
// either quality.
GlassSettings GlassSettings::shapeLayerInitial() {
  GlassSettings s;
  s.tint = 0x00000000;
  s.blur = 2.5;
  s.thickness = 60.0;
  s.edgeWidth = 20.0;
  s.saturation = 1.5;
  s.brightness = 1.0;
  s.rimOpacity = 0.6;
  s.rimWidth = 1.3;
  return s;
}

GlassThemeExtension GlassThemeExtension::fromPalette(QRgb accent, QRgb surface) {
  GlassThemeExtension e;
  // Replaces the accent's own alpha: 0.32 * 255 = 81.6, so 82.
  e.accentFill = withOpacity(accent, 0.32);
  e.glassSettings = GlassSettings::themeDefault();
  // The white is opaque because tintOver takes its strength from the last argument; 31 is also the
  // alpha of kGlassWhite.
  e.surfaceTint = tintOver(qRgb(255, 255, 255), surface, 31.0 / 255.0);
  e.foreground = 0xFFFFFFFF;
  return e;
}

GlassThemeExtension GlassThemeExtension::lerp(const std::optional<GlassThemeExtension>& other,
                                              double t) const {
  if (!other) return *this;
  GlassThemeExtension e;
  e.accentFill = lerpColor(accentFill, other->accentFill, t);
  e.surfaceTint = lerpColor(surfaceTint, other->surfaceTint, t);
  e.foreground = lerpColor(foreground, other->foreground, t);
  e.glassSettings = GlassSettings::themeDefault();
  return e;
}

GlassSettings settingsForQuality(const GlassSettings& settings, LiquidGlassQuality quality) {
  if (quality == LiquidGlassQuality::ultra) return settings;
  // Already a single pass, so the record's own blur has to survive.
  if (settings.frostMix == 0 && settings.displacement == 0) return settings;
  GlassSettings s = settings;
  // The theme default has blur 0 and frost blur 15.6, so it is drawn with blur 15.6. Settings with
  // displacement alone keep their own blur.
  if (settings.frostMix > 0) s.blur = settings.frostBlur;
  s.frostMix = 0;
  s.frostBlur = 0;
  s.displacement = 0;
  s.reserved1 = s.reserved2 = s.reserved3 = 0;
  return s;
}

}  // namespace vusk::ui
