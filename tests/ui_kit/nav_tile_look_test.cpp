// The navigation tile's accent and the selection pill's preset.

#include <gtest/gtest.h>

#include "ui_kit/glass/nav_tile_look.h"

namespace vusk::ui {
namespace {

TEST(NavTileLook, ThePillPresetByBrightness) {
  const GlassSettings dark = defaultGlassSettings(true);
  EXPECT_EQ(dark.tint, 0x00000000u);
  EXPECT_DOUBLE_EQ(dark.thickness, 14);
  EXPECT_DOUBLE_EQ(dark.edgeWidth, 11.2);
  EXPECT_DOUBLE_EQ(dark.brightness, 1.33);
  EXPECT_DOUBLE_EQ(dark.rimOpacity, 0);
  EXPECT_DOUBLE_EQ(dark.rimWidth, 1.3);
  EXPECT_DOUBLE_EQ(dark.displacement, 3.6);
  EXPECT_DOUBLE_EQ(dark.extraSpread, 2.5);
  EXPECT_DOUBLE_EQ(dark.blur, 0);
  const GlassSettings light = defaultGlassSettings(false);
  EXPECT_DOUBLE_EQ(light.brightness, 1.0);
  // Changing brightness alone makes the light preset equal to the dark one, so no other compared
  // field differs and the numbers checked on the dark preset stand for the light one too.
  GlassSettings same = light;
  same.brightness = 1.33;
  EXPECT_EQ(same, dark);
}

TEST(NavTileLook, TheAccentInsideTheStandardPillIsBrightened) {
  struct Case {
    const char* name;
    // Empty means the tile brings no colour of its own; the primary colour is then expected.
    std::optional<QRgb> foreground;
    IndicatorPlacement placement;
    LiquidGlassQuality quality;
    bool dark;
    QRgb expected;
  };
  const QRgb primary = 0xFF2563EB;
  // The expected values fit a factor of 1.33 on each colour channel: 0x80 is 128, and 128 * 1.33 =
  // 170.24 gives 0xAA. The ultra, light and both cases each change one condition of the first and
  // keep the colour untouched. In the capped case 0xF0 and 0xC0 end at 0xFF, while 0x10 gives 21,
  // or 0x15.
  const Case cases[] = {
      {"inside standard dark", 0xFF808080, IndicatorPlacement::inside, LiquidGlassQuality::standard,
       true, 0xFFAAAAAA},
      {"inside ultra dark", 0xFF808080, IndicatorPlacement::inside, LiquidGlassQuality::ultra, true,
       0xFF808080},
      {"inside standard light", 0xFF808080, IndicatorPlacement::inside,
       LiquidGlassQuality::standard, false, 0xFF808080},
      {"both standard dark", 0xFF808080, IndicatorPlacement::both, LiquidGlassQuality::standard,
       true, 0xFF808080},
      {"no extension", std::nullopt, IndicatorPlacement::outside, LiquidGlassQuality::standard,
       true, primary},
      // Capped at full intensity, alpha kept.
      {"capped", 0x80F0C010, IndicatorPlacement::inside, LiquidGlassQuality::standard, true,
       0x80FFFF15},
  };
  for (const Case& c : cases)
    EXPECT_EQ(navTileAccent(c.foreground, primary, c.placement, c.quality, c.dark), c.expected)
        << c.name;
}

}  // namespace
}  // namespace vusk::ui
