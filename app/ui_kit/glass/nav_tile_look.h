#pragma once

// The colours and the glass preset of a navigation selector's tiles, as pure functions.

#include <QRgb>
#include <optional>

#include "models/enums.h"
#include "ui_kit/glass/pill_geometry.h"
#include "ui_kit/theme/glass.h"

namespace vusk::ui {

// The selection pill's glass preset: clear, thin, with a slight refraction; brighter in the
// dark theme (brightness 1.33) than in the light one (1.0).
GlassSettings defaultGlassSettings(bool dark);

// Each of red, green and blue multiplied by `factor` and capped at 255 (rounded to the nearest
// 8-bit step); alpha unchanged.
QRgb brightenColor(QRgb colour, double factor);

// The accent a tile hands its pill: the glass extension's foreground when the theme has one,
// else the scheme's primary; inside the pill at standard quality brightened by the preset's
// brightness, since the standard renderer draws the pill without its refraction.
QRgb navTileAccent(std::optional<QRgb> glassForeground, QRgb primary, IndicatorPlacement placement,
                   LiquidGlassQuality quality, bool dark);

}  // namespace vusk::ui
