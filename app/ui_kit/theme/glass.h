#pragma once

// The glass look as plain values: the settings record every glass surface is drawn from, the
// light it passes with it, the theme's glass defaults, and what the lower renderer quality
// leaves out. The renderer itself reads these; nothing here draws.

#include <QPointF>
#include <QRgb>
#include <optional>

#include "models/enums.h"
#include "ui_kit/theme/colour_blend.h"

namespace vusk::ui {

// One immutable record of numbers (lengths in logical pixels). The three reserved numbers are
// always 0 from every constructor and take no part in equality, so two records that differ only
// there cause no repaint.
struct GlassSettings {
  QRgb tint = 0x00000000;
  double lightBias = 0;
  double blur = 0;       // Gaussian sigma of the backdrop
  double frostMix = 0;   // weight, 0..1, of the second backdrop pass
  double frostBlur = 0;  // sigma of the second pass
  double thickness = 0;  // negative: the capture margin grows by its magnitude
  double edgeWidth = 0;
  double saturation = 1;
  double brightness = 1;
  double rimOpacity = 0;
  double rimWidth = 0;
  double reserved1 = 0;
  double reserved2 = 0;
  double reserved3 = 0;
  double sheen = 0;
  double displacement = 0;
  double extraSpread = 0;
  double edgeShade = 0;

  bool operator==(const GlassSettings& o) const;

  // The theme's default look (what the theme extension always carries).
  static GlassSettings themeDefault();
  // The values a new glass shape layer starts from.
  static GlassSettings shapeLayerInitial();
};

// The light a surface hands the renderer with its settings; the fourth number is always 0.
struct GlassLight {
  QPointF position{0, 0};
  double radius = 1.0;
  double intensity = 0;
  double reserved = 0;
  bool operator==(const GlassLight&) const = default;
};

// The glass defaults a theme carries (screens without one fall back to presets of their own).
struct GlassThemeExtension {
  QRgb accentFill = 0;  // the palette's accent at alpha 0.32
  GlassSettings glassSettings = GlassSettings::themeDefault();
  QRgb surfaceTint = 0;          // white at 31/255 over a surface colour of the palette
  QRgb foreground = 0xFFFFFFFF;  // labels drawn on glass

  bool operator==(const GlassThemeExtension&) const = default;

  // The extension built from a palette's accent and surface colour.
  static GlassThemeExtension fromPalette(QRgb accent, QRgb surface);

  // Absent `other`: this extension. Else the three colours interpolated at `t`; the settings
  // stay the theme default, never interpolated.
  GlassThemeExtension lerp(const std::optional<GlassThemeExtension>& other, double t) const;
};

// The settings a shape is drawn with at `quality`. At standard a frost pass or a displacement
// is dropped: the frost blur (when frost is mixed in) becomes the single pass's blur, so every
// surface costs one capture. At ultra the settings are unchanged.
GlassSettings settingsForQuality(const GlassSettings& settings, LiquidGlassQuality quality);

}  // namespace vusk::ui
