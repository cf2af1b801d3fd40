/*
 * Gives the selection pill's glass preset and derives a tile's accent from it. navTileAccent reads
 * its brightness factor from defaultGlassSettings, so changing the preset also changes the accent
 * inside a standard quality pill.
 */
#include "ui_kit/glass/nav_tile_look.h"

#include <algorithm>
#include <cmath>

namespace vusk::ui {

GlassSettings defaultGlassSettings(bool dark) {
  GlassSettings s;
  s.tint = 0x00000000;
  s.lightBias = 0;
  s.blur = 0;
  s.frostMix = 0;
  s.frostBlur = 0;
  s.thickness = 14;
  s.edgeWidth = 11.2;
  s.saturation = 1;
  s.brightness = dark ? 1.33 : 1.0;
  s.rimOpacity = 0;
  s.rimWidth = 1.3;
  s.sheen = 0;
  s.displacement = 3.6;
  s.extraSpread = 2.5;
  s.edgeShade = 0;
  return s;
}

QRgb brightenColor(QRgb colour, double factor) {
  const auto channel = [factor](int c) {
    // The cap comes before rounding: at factor 1.33 a channel of 100 becomes 133, while 200 would
    // give 266 and stops at 255.
    const double v = std::min(1.0, c / 255.0 * factor);
    return static_cast<int>(std::lround(v * 255));
  };
  return qRgba(channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour)),
               qAlpha(colour));
}

QRgb navTileAccent(std::optional<QRgb> glassForeground, QRgb primary, IndicatorPlacement placement,
                   LiquidGlassQuality quality, bool dark) {
  const QRgb accent = glassForeground.value_or(primary);
  // In the light theme the preset's brightness is 1.0, so this branch returns the accent
  // unchanged.
  if (placement == IndicatorPlacement::inside && quality == LiquidGlassQuality::standard)
    return brightenColor(accent, defaultGlassSettings(dark).brightness);
  return accent;
}

}  // namespace vusk::ui
