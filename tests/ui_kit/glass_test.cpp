// The glass records: equality leaves the reserved numbers out, the standard quality drops the
// frost pass and the displacement, and interpolating theme extensions never touches the
// settings.

#include <gtest/gtest.h>

#include <ostream>

#include "ui_kit/theme/glass.h"

namespace vusk::ui {

// Readable failures: the tint and the compared numbers.
void PrintTo(const GlassSettings& s, std::ostream* os) {
  *os << std::hex << s.tint << std::dec << " bias " << s.lightBias << " blur " << s.blur
      << " frost " << s.frostMix << "/" << s.frostBlur << " thickness " << s.thickness << " edge "
      << s.edgeWidth << " sat " << s.saturation << " bright " << s.brightness << " rim "
      << s.rimOpacity << "/" << s.rimWidth << " sheen " << s.sheen << " disp " << s.displacement
      << " spread " << s.extraSpread << " shade " << s.edgeShade;
}

namespace {

TEST(GlassSettings, EqualityIgnoresOnlyTheReservedFields) {
  GlassSettings a = GlassSettings::themeDefault();
  GlassSettings b = a;
  // The three values differ from one another, so a comparison that looked at any of these fields
  // would have something to trip over.
  b.reserved1 = 3;
  b.reserved2 = -1;
  b.reserved3 = 0.5;
  EXPECT_EQ(a, b);
  // Every compared field breaks equality on its own.
  const std::vector<double GlassSettings::*> compared = {
      &GlassSettings::lightBias,   &GlassSettings::blur,       &GlassSettings::frostMix,
      &GlassSettings::frostBlur,   &GlassSettings::thickness,  &GlassSettings::edgeWidth,
      &GlassSettings::saturation,  &GlassSettings::brightness, &GlassSettings::rimOpacity,
      &GlassSettings::rimWidth,    &GlassSettings::sheen,      &GlassSettings::displacement,
      &GlassSettings::extraSpread, &GlassSettings::edgeShade};
  // Each round starts from a fresh copy, so exactly one field differs and a field left out of the
  // comparison cannot hide behind another. A new double field has to be added to the list above to
  // be covered.
  for (auto field : compared) {
    GlassSettings c = a;
    c.*field += 0.25;
    EXPECT_NE(a, c);
  }
  GlassSettings tinted = a;
  // The tint is a packed colour, not a double, so it cannot join the list. The theme's alpha is 31
  // and 0x20 is 32, so a single alpha step is enough to break equality.
  tinted.tint = 0x20FFFFFF;
  EXPECT_NE(a, tinted);
}

TEST(GlassSettings, DefaultsOfTheThemeAndOfANewLayer) {
  const GlassSettings theme = GlassSettings::themeDefault();
  EXPECT_EQ(theme.tint, qRgba(255, 255, 255, 31));
  EXPECT_DOUBLE_EQ(theme.lightBias, -0.1);
  EXPECT_DOUBLE_EQ(theme.frostMix, 0.72);
  EXPECT_DOUBLE_EQ(theme.frostBlur, 15.6);
  EXPECT_DOUBLE_EQ(theme.rimOpacity, 0.35);
  const GlassSettings layer = GlassSettings::shapeLayerInitial();
  EXPECT_EQ(layer.tint, 0x00000000u);
  EXPECT_DOUBLE_EQ(layer.blur, 2.5);
  EXPECT_DOUBLE_EQ(layer.saturation, 1.5);
  EXPECT_DOUBLE_EQ(layer.rimOpacity, 0.6);
  // A default light has a radius of 1, not 0, with no intensity.
  EXPECT_EQ(GlassLight{}, (GlassLight{QPointF(0, 0), 1.0, 0, 0}));
}

TEST(GlassQuality, StandardDrawsTheFrostBlurAsTheOnePass) {
  GlassSettings s = GlassSettings::themeDefault();
  // A blur of 4 is clearly apart from the frost blur of 15.6, so the result shows which of the two
  // was kept.
  s.blur = 4;
  s.reserved2 = 9;
  const GlassSettings reduced = settingsForQuality(s, LiquidGlassQuality::standard);
  EXPECT_DOUBLE_EQ(reduced.blur, 15.6);
  EXPECT_DOUBLE_EQ(reduced.frostMix, 0);
  EXPECT_DOUBLE_EQ(reduced.frostBlur, 0);
  // The reduced record loses the reserved number, while ultra below hands back the 9. Both are
  // read directly because record equality would not notice the difference.
  EXPECT_DOUBLE_EQ(reduced.reserved2, 0);
  EXPECT_DOUBLE_EQ(reduced.thickness, s.thickness);
  EXPECT_EQ(reduced.tint, s.tint);
  // At ultra nothing changes.
  const GlassSettings ultra = settingsForQuality(s, LiquidGlassQuality::ultra);
  EXPECT_DOUBLE_EQ(ultra.blur, 4);
  EXPECT_DOUBLE_EQ(ultra.frostMix, 0.72);
  EXPECT_DOUBLE_EQ(ultra.reserved2, 9);
}

TEST(GlassQuality, DisplacementAloneKeepsTheBlurAndGoes) {
  GlassSettings s;
  s.blur = 6;
  s.displacement = 12;
  // The frost blur replaces the blur only when frost is mixed in. Here the displacement alone
  // triggers the reduction, so the result keeps 6 and the 30 is dropped.
  s.frostBlur = 30;  // no frost mixed in: its blur is not used
  const GlassSettings reduced = settingsForQuality(s, LiquidGlassQuality::standard);
  EXPECT_DOUBLE_EQ(reduced.blur, 6);
  EXPECT_DOUBLE_EQ(reduced.displacement, 0);
  EXPECT_DOUBLE_EQ(reduced.frostBlur, 0);
}

TEST(GlassQuality, NoFrostNoDisplacementIsUnchangedAtBothLevels) {
  GlassSettings s = GlassSettings::shapeLayerInitial();
  s.reserved1 = 7;  // untouched: the record is used as it is
  for (auto q : {LiquidGlassQuality::standard, LiquidGlassQuality::ultra}) {
    const GlassSettings out = settingsForQuality(s, q);
    EXPECT_EQ(out, s);
    // Equality skips the reserved fields, so this separate check is what tells an untouched record
    // from a reduced one.
    EXPECT_DOUBLE_EQ(out.reserved1, 7);
  }
}

TEST(GlassThemeExtension, LerpKeepsTheThemeDefaultSettings) {
  GlassThemeExtension a = GlassThemeExtension::fromPalette(0xFFA0B5E3, 0xFF26314A);
  GlassThemeExtension b = GlassThemeExtension::fromPalette(0xFF2563EB, 0xFFFFFFFF);
  EXPECT_EQ(qAlpha(a.accentFill), 82);
  // The fill is the palette colour at a lower alpha. Rebuilding it through qRgb makes it opaque
  // again, which shows that the channels were not premultiplied.
  EXPECT_EQ(qRgb(qRed(a.accentFill), qGreen(a.accentFill), qBlue(a.accentFill)), 0xFFA0B5E3u);
  EXPECT_EQ(a.foreground, 0xFFFFFFFFu);
  EXPECT_EQ(qAlpha(a.surfaceTint), 255);
  a.glassSettings.blur = 40;  // a changed record is not carried over either
  // The ends are included on purpose: even at 0, where the colours are those of the first
  // extension, its blur of 40 does not come through.
  for (double t : {0.0, 0.3, 0.5, 1.0}) {
    const GlassThemeExtension m = a.lerp(b, t);
    EXPECT_EQ(m.glassSettings, GlassSettings::themeDefault()) << t;
  }
  const GlassThemeExtension half = a.lerp(b, 0.5);
  EXPECT_EQ(half.accentFill, lerpColor(a.accentFill, b.accentFill, 0.5));
  EXPECT_EQ(a.lerp(b, 1).surfaceTint, b.surfaceTint);
  EXPECT_EQ(a.lerp(b, 0).accentFill, a.accentFill);
  // Without another extension the extension itself comes back.
  EXPECT_EQ(a.lerp(std::nullopt, 0.5), a);
}

TEST(GlassThemeExtension, ColourInterpolationPerChannel) {
  // Each channel, alpha included, lands on 127.5 and rounds up to 128, which is 0x80. The colour
  // channels are not weighted by alpha.
  EXPECT_EQ(lerpColor(0x00000000, 0xFFFFFFFF, 0.5), 0x80808080u);
  // Equal ends must give the same colour back at an uneven fraction, with no channel lost to
  // rounding.
  EXPECT_EQ(lerpColor(0xFF102030, 0xFF102030, 0.7), 0xFF102030u);
  EXPECT_EQ(lerpColor(0xFF000000, 0xFFFF0000, 2.0), 0xFFFF0000u);  // clamped
}

}  // namespace
}  // namespace vusk::ui
