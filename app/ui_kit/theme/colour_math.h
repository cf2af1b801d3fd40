#pragma once

// Colour arithmetic of the look: HSL in doubles, the relative luminance and contrast ratio of
// the accessibility guidelines (with the 0.03928 threshold), the two contrast searches that move
// a colour's lightness until it reads against a background, the text colour on an accent and
// the second accent tone. Colours are 32-bit ARGB values (QRgb) in sRGB.

#include <QRgb>
#include <optional>

namespace vusk::ui {

inline constexpr QRgb kWhite = 0xFFFFFFFF;
// The dark text colour used on light accents.
inline constexpr QRgb kDarkAccentText = 0xFF1B2140;
// The dark surface a colour is lightened against when no background is given.
inline constexpr QRgb kDarkContrastSurface = 0xFF0B1024;

struct Hsl {
  double hue = 0;         // degrees, 0 up to 360
  double saturation = 0;  // 0..1
  double lightness = 0;   // 0..1
  double alpha = 1;       // 0..1
};

Hsl toHsl(QRgb colour);
// Each channel rounded to the nearest of 0..255.
QRgb fromHsl(const Hsl& hsl);

double relativeLuminance(QRgb colour);
// (larger luminance + 0.05) / (smaller + 0.05): 1 for equal colours, 21 for black on white.
double contrastRatio(QRgb a, QRgb b);

// Lowers the HSL lightness until the colour reads: without a background until its luminance is
// at most 0.3 (steps of 0.03, never below lightness 0.05); with one until the contrast ratio
// against it reaches `ratio` (steps of 0.02, down to 0). A colour that already reads is kept.
QRgb darkenForContrast(QRgb colour, double ratio = 3, std::optional<QRgb> background = {});
// Raises the HSL lightness until the contrast ratio against the background (#0B1024 when none is
// given, then with ratio 3, steps of 0.03 and a cap of 0.95) reaches `ratio` (steps of 0.02 up
// to 1 with a background).
QRgb lightenForContrast(QRgb colour, double ratio = 3, std::optional<QRgb> background = {});

// White when white contrasts with the colour at least as well as #1B2140 does, else #1B2140.
QRgb foregroundForAccent(QRgb accent);
// The hue turned by -20 degrees, the lightness times 0.78 held within 0.18..0.6; saturation
// and alpha kept.
QRgb secondaryTone(QRgb colour);
// An opaque colour with the hue of `colour`, its saturation capped at `saturationLimit` and the
// given lightness.
QRgb hslTint(QRgb colour, double saturationLimit, double lightness);
// `colour` at `opacity` composited over `background` (source over).
QRgb tintOver(QRgb colour, QRgb background, double opacity);
// The least opacity from `from` up to 1 (in steps of 0.01) at which `colour`, its own alpha
// counted, laid over the opaque `background` reads `ratio`:1; 1 when even the whole colour
// does not.
double opacityReadingOn(QRgb colour, QRgb background, double from, double ratio = 4.5);
// `colour` laid over `background` at its own alpha (source over).
QRgb opaqueOver(QRgb colour, QRgb background);
// `preferred` when, at its own alpha, it reads `ratio`:1 on the opaque `surface`; else whichever
// of `darkInk` and `lightInk` (each at its own alpha) contrasts more with it.
QRgb readableInk(QRgb preferred, QRgb surface, double ratio, QRgb darkInk, QRgb lightInk);
// `colour` when it reads `ratio`:1 on the opaque `background` at its own alpha; else the
// foreground that reads better on that background (white or #1B2140, as foregroundForAccent).
QRgb inkReadingOn(QRgb colour, QRgb background, double ratio = 4.5);

// The brand colour made readable (4.5:1) on `background`: lightened in the dark look, darkened
// in the light one. A translucent background is first laid over opaque black (dark) or white.
// With a tint above 0 the colour must also read on the background tinted with itself at that
// opacity: the search is run again against that surface, from the given colour, at most 20
// times. `searches`, when given, counts the contrast searches made.
QRgb adjustBrandColorForBackground(QRgb colour, QRgb background, bool dark, double tint,
                                   int* searches = nullptr);

}  // namespace vusk::ui
