#pragma once

// The values of the segmented control's selection pill and track: the pill's glass look and its
// fade with the control's amount t, the pill's shadow, the tint layer's fill, the track's glass
// look and shadow, and the colour re-toning the tint starts from.

#include <QRgb>
#include <optional>
#include <vector>

#include "ui_kit/theme/glass.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

// The pill's glass: thickness −4.3, edge width 5.5, saturation 1, brightness 1.33 dark and 1.0
// light, rim opacity 0.3 dark and 0.6 light, rim width 1.1, sheen 0.045, displacement 6.5,
// extra spread 1.5, edge shade 0.42; the tint transparent and the rest 0.
GlassSettings pillGlassSettings(bool dark);

// The look faded in by t (held within 0..1): the tint's alpha, the light bias, blur, frost mix,
// thickness, rim opacity, sheen, displacement, extra spread and edge shade scale with t;
// saturation and brightness move towards 1; the frost blur, the edge width and the rim width
// stay; the reserved numbers are 0.
GlassSettings scaleGlassSettings(const GlassSettings& settings, double t);

// The pill's one shadow: the theme's shadow colour (black without one) at 0.055 × t, three
// times that in the dark, 8 down, blur 5, no spread. None at t ≤ 0.
std::vector<BoxShadow> pillShadows(std::optional<QRgb> shadowColour, bool dark, double t);

// The colour with the same hue and chroma at the given tone (the CIE lightness L*, 0..100);
// where the chroma does not fit the sRGB gamut at that tone it is lowered until it does. The
// alpha is kept.
QRgb retoneColor(QRgb colour, double tone);
// The CIE lightness L* of a colour (0..100).
double colourTone(QRgb colour);

// The tint layer's base colour: the glass extension's accent fill when the theme carries one,
// else the primary colour re-toned (90 light, 4 dark) at 85 %.
QRgb pillTintBase(const std::optional<GlassThemeExtension>& glass, QRgb primary, bool dark);
// The tint layer's fill at t: on glass the base with its alpha times (1 − t); off glass the
// deeper surface with the highlight colour at t × 8 % over it.
QRgb pillTintFill(QRgb base, bool onGlass, QRgb deeperSurface, QRgb highlight, double t);

// The track's glass: the theme extension's look tinted with the theme's dark surface at 0.44
// when the theme has one, else a light frosted preset tinted #F4F4F4 at 0.576, or a dark one
// tinted with the theme's dark surface at 0.48.
GlassSettings segmentedTrackGlassSettings(bool hasGlassExtension, bool dark, QRgb darkSurface);
// At the ultra quality the track casts the theme's shadow colour at 0.013, 6.5 down, blur 3.8.
std::vector<BoxShadow> segmentedTrackShadows(std::optional<QRgb> shadowColour,
                                             LiquidGlassQuality quality);

}  // namespace vusk::ui
