#pragma once

// The accent colours dialogs, sheets and pop-ups are wrapped in. Under the "classic" skin they
// keep the stock look; under every other skin they get an accent scope: the brand colour made
// readable for the brightness, its second tone, the text colour on it, and the colour-scheme
// roles the wrapped controls read.

#include <QRgb>
#include <optional>
#include <string_view>

namespace vusk::ui {

// The four colour-scheme roles the accent replaces in the wrapped theme.
struct AccentSchemeColors {
  QRgb primary = 0;             // the accent base
  QRgb onPrimary = 0;           // the text on it
  QRgb primaryContainer = 0;    // the tint: the base at 28 % over the theme's background
  QRgb onPrimaryContainer = 0;  // white in dark, the base in light
  bool operator==(const AccentSchemeColors&) const = default;
};

struct AccentScope {
  QRgb primary = 0;     // accentBaseColor for the brightness
  QRgb secondary = 0;   // secondaryTone of the brand colour
  QRgb foreground = 0;  // foregroundForAccent of the primary
  AccentSchemeColors scheme;
  bool operator==(const AccentScope&) const = default;
};

inline constexpr double kAccentTintOpacity = 0.28;

// In dark mode the brand colour lightened until it stands at 3:1 against #0B1024; in light mode
// darkened until its luminance is at most 0.3.
QRgb accentBaseColor(bool dark, QRgb brand);
QRgb accentBaseColor(bool dark);  // of defaultBrandColor

// The accent scope for a screen of the given brightness whose theme background is `background`
// under the skin `skinId`: none (the child unchanged) for "classic".
std::optional<AccentScope> withAccentTheme(std::string_view skinId, bool dark, QRgb background,
                                           QRgb brand);
// The same for the active skin and the brand colour.
std::optional<AccentScope> withAccentTheme(bool dark, QRgb background);

}  // namespace vusk::ui
