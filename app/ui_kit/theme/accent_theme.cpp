/*
 * Derives a dialog's accent colours from the brand colour, the brightness and the background; the
 * short overload fills in the active skin and the default brand.
 */
#include "ui_kit/theme/accent_theme.h"

#include "foundation/client_helpers.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

QRgb accentBaseColor(bool dark, QRgb brand) {
  return dark ? lightenForContrast(brand) : darkenForContrast(brand);
}

QRgb accentBaseColor(bool dark) { return accentBaseColor(dark, defaultBrandColor()); }

std::optional<AccentScope> withAccentTheme(std::string_view skinId, bool dark, QRgb background,
                                           QRgb brand) {
  if (skinId == kClassicSkinId) return std::nullopt;
  AccentScope scope;
  scope.primary = accentBaseColor(dark, brand);
  scope.foreground = foregroundForAccent(scope.primary);
  // Taken from the brand colour itself, not from the brightness-adjusted primary.
  scope.secondary = secondaryTone(brand);
  scope.scheme.primary = scope.primary;
  scope.scheme.onPrimary = scope.foreground;
  // The tint and the text colour build on the adjusted primary, so scope.primary must be set
  // first.
  scope.scheme.primaryContainer = tintOver(scope.primary, background, kAccentTintOpacity);
  scope.scheme.onPrimaryContainer = dark ? kWhite : scope.primary;
  return scope;
}

std::optional<AccentScope> withAccentTheme(bool dark, QRgb background) {
  return withAccentTheme(activeSkin().id, dark, background, defaultBrandColor());
}

}  // namespace vusk::ui
