/*
 * Pins the numbers behind the pill and segmented track glass as plain values, with no window or
 * scene to draw on. The pill's settings come from a brightness flag and are then scaled by a
 * strength t, while shadow and tint functions take the same kind of strength. Without a theme
 * extension the pill's tint is built by retoning the accent, and that tint is then faded or
 * replaced depending on whether the pill lies on glass. Settings and fills are compared exactly,
 * but tones only within 0.6.
 */
#include "ui_kit/glass/pill_layers_settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vusk::ui {
namespace {

TEST(PillLayersTest, PillGlassFollowsTheBrightness) {
  const GlassSettings light = pillGlassSettings(false);
  const GlassSettings dark = pillGlassSettings(true);
  EXPECT_EQ(light.tint, 0x00000000u);
  EXPECT_DOUBLE_EQ(light.thickness, -4.3);
  EXPECT_DOUBLE_EQ(light.edgeWidth, 5.5);
  EXPECT_DOUBLE_EQ(light.saturation, 1);
  EXPECT_DOUBLE_EQ(light.brightness, 1.0);
  EXPECT_DOUBLE_EQ(dark.brightness, 1.33);
  EXPECT_DOUBLE_EQ(light.rimOpacity, 0.6);
  EXPECT_DOUBLE_EQ(dark.rimOpacity, 0.3);
  EXPECT_DOUBLE_EQ(light.rimWidth, 1.1);
  EXPECT_DOUBLE_EQ(light.sheen, 0.045);
  EXPECT_DOUBLE_EQ(light.displacement, 6.5);
  EXPECT_DOUBLE_EQ(light.extraSpread, 1.5);
  EXPECT_DOUBLE_EQ(light.edgeShade, 0.42);
  EXPECT_EQ(light.lightBias + light.blur + light.frostMix + light.frostBlur, 0);
}

TEST(PillLayersTest, ScalingFadesTheLookInWithT) {
  GlassSettings s = pillGlassSettings(true);
  // The pill preset leaves these fields at zero, where scaling would not show, so they get
  // non-zero values first.
  s.tint = 0x80FFFFFF;
  s.lightBias = 0.4;
  s.blur = 3;
  s.frostMix = 0.5;
  s.frostBlur = 12;
  s.reserved1 = 7;
  // At 1 nothing changes (the reserved numbers aside, which go to 0).
  const GlassSettings full = scaleGlassSettings(s, 1);
  // This holds although reserved1 is 7 in s and 0 in full, so equality of GlassSettings does not
  // look at that field.
  EXPECT_EQ(full, s);
  EXPECT_EQ(full.reserved1, 0);
  EXPECT_EQ(scaleGlassSettings(pillGlassSettings(false), 1), pillGlassSettings(false));

  const GlassSettings half = scaleGlassSettings(s, 0.5);
  // 0x80 is 128, and half of that is 64. Only the alpha is scaled; the colour channels stay as
  // they were.
  EXPECT_EQ(qAlpha(half.tint), 64);
  EXPECT_EQ(half.tint & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_DOUBLE_EQ(half.lightBias, 0.2);
  EXPECT_DOUBLE_EQ(half.blur, 1.5);
  EXPECT_DOUBLE_EQ(half.frostMix, 0.25);
  EXPECT_DOUBLE_EQ(half.frostBlur, 12);  // the fourth leading number stays
  EXPECT_DOUBLE_EQ(half.thickness, -2.15);
  EXPECT_DOUBLE_EQ(half.edgeWidth, 5.5);  // stays
  EXPECT_DOUBLE_EQ(half.saturation, 1);
  // The neutral brightness is 1, not 0, so only the excess shrinks: 1 + 0.33 × 0.5 = 1.165.
  EXPECT_DOUBLE_EQ(half.brightness, 1.165);  // towards 1
  EXPECT_DOUBLE_EQ(half.rimOpacity, 0.15);
  EXPECT_DOUBLE_EQ(half.rimWidth, 1.1);  // stays
  EXPECT_DOUBLE_EQ(half.sheen, 0.0225);
  EXPECT_DOUBLE_EQ(half.displacement, 3.25);
  EXPECT_DOUBLE_EQ(half.extraSpread, 0.75);
  EXPECT_DOUBLE_EQ(half.edgeShade, 0.21);

  // Outside 0..1, t is held.
  EXPECT_EQ(scaleGlassSettings(s, 3), full);
  // t is held at 0 here, which leaves a transparent tint, no displacement and neutral brightness.
  const GlassSettings none = scaleGlassSettings(s, -1);
  EXPECT_EQ(qAlpha(none.tint), 0);
  EXPECT_DOUBLE_EQ(none.brightness, 1);
  EXPECT_DOUBLE_EQ(none.displacement, 0);
}

TEST(PillLayersTest, ThePillShadowIsThreeTimesStrongerInTheDark) {
  const auto light = pillShadows(std::nullopt, false, 1);
  ASSERT_EQ(light.size(), 1u);
  // Black stands in when no colour is given.
  EXPECT_EQ(light[0].color, withOpacity(0xFF000000, 0.055));
  EXPECT_DOUBLE_EQ(light[0].dy, 8);
  EXPECT_DOUBLE_EQ(light[0].blur, 5);
  EXPECT_DOUBLE_EQ(light[0].spread, 0);
  const auto dark = pillShadows(0xFF102030, true, 0.5);
  ASSERT_EQ(dark.size(), 1u);
  EXPECT_EQ(dark[0].color, withOpacity(0xFF102030, 3 * 0.055 * 0.5));
  // At strength 0 the list is empty, rather than holding one fully transparent shadow.
  EXPECT_TRUE(pillShadows(std::nullopt, true, 0).empty());
}

TEST(PillLayersTest, RetoningKeepsHueAndAlphaAndSetsTheTone) {
  const QRgb blue = 0xFF2563EB;
  const QRgb light = retoneColor(blue, 90);
  const QRgb dark = retoneColor(blue, 4);
  // Channels are whole numbers from 0 to 255, so a requested tone can only be met approximately.
  EXPECT_NEAR(colourTone(light), 90, 0.6);
  EXPECT_NEAR(colourTone(dark), 4, 0.6);
  // Still blue: blue is the strongest channel.
  EXPECT_GT(qBlue(light), qRed(light));
  EXPECT_GT(qBlue(light), qGreen(light));
  // Near black the channels are so small that rounding may make them equal, hence no strict
  // comparison.
  EXPECT_GE(qBlue(dark), qRed(dark));
  EXPECT_EQ(qAlpha(retoneColor(0x802563EB, 50)), 0x80);
  // Greys stay grey; white at tone 0 is black.
  const QRgb grey = retoneColor(0xFF808080, 70);
  EXPECT_EQ(qRed(grey), qGreen(grey));
  EXPECT_EQ(qGreen(grey), qBlue(grey));
  EXPECT_EQ(retoneColor(0xFFFFFFFF, 0), 0xFF000000u);
  EXPECT_EQ(retoneColor(0xFF000000, 100), 0xFFFFFFFFu);
  // A colour at its own tone comes back unchanged.
  EXPECT_EQ(retoneColor(blue, colourTone(blue)), blue);
}

TEST(PillLayersTest, TheTintFadesOnGlassAndBlendsTheHighlightOffGlass) {
  const QRgb base = pillTintBase(std::nullopt, 0xFF2563EB, false);
  // 0.85 × 255 = 216.75, rounded to 217.
  EXPECT_EQ(qAlpha(base), 217);  // 85 %
  // The alpha is forced to opaque so that the tone is measured on the colour alone.
  EXPECT_NEAR(colourTone(base | 0xFF000000), 90, 0.6);
  const GlassThemeExtension ext = GlassThemeExtension::fromPalette(0xFF2563EB, 0xFF101828);
  // An extension's accentFill is taken as it is, without retoning.
  EXPECT_EQ(pillTintBase(ext, 0xFF2563EB, true), ext.accentFill);

  EXPECT_EQ(pillTintFill(0xCC112233, true, 0, 0, 0), 0xCC112233u);
  // 0xCC is 204, and at t 0.5 half of it remains: 102.
  EXPECT_EQ(qAlpha(pillTintFill(0xCC112233, true, 0, 0, 0.5)), 102);
  EXPECT_EQ(qAlpha(pillTintFill(0xCC112233, true, 0, 0, 1)), 0);
  // Off glass the base tint plays no part: at t 0 the result is the third argument unchanged.
  EXPECT_EQ(pillTintFill(base, false, 0xFFF0F0F0, 0xFF000000, 0), 0xFFF0F0F0u);
  // t 1: black at 8 % over #F0F0F0 → 240 × 0.92 = 220.8.
  EXPECT_EQ(pillTintFill(base, false, 0xFFF0F0F0, 0xFF000000, 1), 0xFFDDDDDDu);
}

TEST(PillLayersTest, TheTrackGlassHasAPresetPerBrightnessAndAShadowOnlyAtUltra) {
  GlassSettings extension = GlassSettings::themeDefault();
  extension.tint = withOpacity(0xFF111111, 0.44);
  // With the first flag set, the theme default is used and only its tint is replaced, by the
  // passed colour at 0.44.
  EXPECT_EQ(segmentedTrackGlassSettings(true, true, 0xFF111111), extension);
  // The passed colour is 0, yet the tint is #F4F4F4: the light preset brings its own, while the
  // dark one below tints with the colour it is given.
  const GlassSettings light = segmentedTrackGlassSettings(false, false, 0);
  EXPECT_EQ(light.tint, withOpacity(0xFFF4F4F4, 0.576));
  EXPECT_DOUBLE_EQ(light.lightBias, 0.4);
  EXPECT_DOUBLE_EQ(light.frostMix, 0.72);
  EXPECT_DOUBLE_EQ(light.frostBlur, 15.6);
  EXPECT_DOUBLE_EQ(light.saturation, 2.1);
  EXPECT_DOUBLE_EQ(light.rimOpacity, 0.6);
  EXPECT_DOUBLE_EQ(light.edgeShade, 0.35);
  const GlassSettings dark = segmentedTrackGlassSettings(false, true, 0xFF1A1C22);
  EXPECT_EQ(dark.tint, withOpacity(0xFF1A1C22, 0.48));
  EXPECT_DOUBLE_EQ(dark.lightBias, -0.4);
  EXPECT_DOUBLE_EQ(dark.saturation, 1.925);
  EXPECT_DOUBLE_EQ(dark.rimOpacity, 0.35);
  EXPECT_DOUBLE_EQ(dark.edgeShade, 0);

  EXPECT_TRUE(segmentedTrackShadows(std::nullopt, LiquidGlassQuality::standard).empty());
  const auto ultra = segmentedTrackShadows(std::nullopt, LiquidGlassQuality::ultra);
  ASSERT_EQ(ultra.size(), 1u);
  EXPECT_EQ(ultra[0].color, withOpacity(0xFF000000, 0.013));
  EXPECT_DOUBLE_EQ(ultra[0].dy, 6.5);
  EXPECT_DOUBLE_EQ(ultra[0].blur, 3.8);
}

}  // namespace
}  // namespace vusk::ui
