// Contrast, the two contrast searches, the text colour on an accent and the second tone.

#include "ui_kit/theme/colour_math.h"

#include "ui_kit/theme/brand_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vusk::ui {
namespace {

QRgb fromHslValues(double h, double s, double l) { return fromHsl(Hsl{h, s, l, 1}); }

TEST(ColourMath, HslRoundTripsAndKnownValues) {
  for (QRgb c : {0xFF2563EBu, 0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFFFF0000u, 0xFF00FF00u,
                 0xFF0000FFu, 0xFF1B2140u, 0x80A0B5E3u})
    EXPECT_EQ(fromHsl(toHsl(c)), c) << std::hex << c;
  const Hsl brand = toHsl(0xFF2563EB);
  EXPECT_NEAR(brand.hue, 221.2, 0.05);
  EXPECT_NEAR(brand.saturation, 0.832, 0.001);
  EXPECT_NEAR(brand.lightness, 0.533, 0.001);
  const Hsl grey = toHsl(0xFF808080);  // achromatic: hue and saturation 0
  EXPECT_EQ(grey.hue, 0);
  EXPECT_EQ(grey.saturation, 0);
  EXPECT_DOUBLE_EQ(toHsl(0x80FFFFFF).alpha, 128 / 255.0);
}

TEST(ColourMath, ContrastRatio) {
  EXPECT_NEAR(contrastRatio(0xFF000000, 0xFFFFFFFF), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(0xFFFFFFFF, 0xFF000000), 21.0, 1e-9);
  EXPECT_DOUBLE_EQ(contrastRatio(0xFF2563EB, 0xFF2563EB), 1.0);
  // The 0.03928 threshold: a channel of 10/255 (0.0392) is still on the linear part.
  EXPECT_DOUBLE_EQ(relativeLuminance(0xFF0A0A0A), (10 / 255.0) / 12.92);
  EXPECT_NEAR(contrastRatio(0xFF767676, 0xFFFFFFFF), 4.54, 0.01);
}

TEST(ColourMath, ForegroundForAccent) {
  EXPECT_EQ(foregroundForAccent(0xFF0D47A1), kWhite);           // dark blue
  EXPECT_EQ(foregroundForAccent(0xFF1A237E), kWhite);           // indigo
  EXPECT_EQ(foregroundForAccent(0xFFFFF59D), kDarkAccentText);  // pale yellow
  EXPECT_EQ(foregroundForAccent(0xFFFFFFFF), kDarkAccentText);
  EXPECT_EQ(kDarkAccentText, 0xFF1B2140u);
}

TEST(ColourMath, SecondaryToneTurnsTheHueAndHoldsTheLightness) {
  struct Case {
    double hue, lightness;
    double wantHue, wantLightness;
  };
  for (const auto& c : std::vector<Case>{{10, 0.5, 350, 0.39},
                                         {200, 0.5, 180, 0.39},
                                         {20, 0.5, 0, 0.39},
                                         {120, 0.9, 100, 0.6},
                                         {120, 0.1, 100, 0.18},
                                         {120, 0.7, 100, 0.546}}) {
    const Hsl out = toHsl(secondaryTone(fromHslValues(c.hue, 0.6, c.lightness)));
    EXPECT_NEAR(std::fmod(out.hue, 360.0), c.wantHue, 0.8) << c.hue << " " << c.lightness;
    EXPECT_NEAR(out.lightness, c.wantLightness, 0.003) << c.hue << " " << c.lightness;
    EXPECT_NEAR(out.saturation, 0.6, 0.02) << c.hue << " " << c.lightness;
  }
  EXPECT_EQ(qAlpha(secondaryTone(qRgba(200, 40, 40, 90))), 90);
}

TEST(ColourMath, DarkenWithoutBackgroundStopsAtTheFirstDarkEnoughStep) {
  const QRgb out = darkenForContrast(0xFFFFFFFF);
  EXPECT_LE(relativeLuminance(out), 0.3);
  const Hsl hsl = toHsl(out);
  EXPECT_EQ(hsl.saturation, 0);  // a grey
  // One step lighter was still too bright.
  EXPECT_GT(relativeLuminance(fromHslValues(0, 0, hsl.lightness + 0.03)), 0.3);
  // Already dark enough: unchanged.
  EXPECT_EQ(darkenForContrast(0xFF2563EB), 0xFF2563EBu);
  EXPECT_EQ(darkenForContrast(0xFF101010), 0xFF101010u);
}

TEST(ColourMath, LightenWithoutBackgroundWorksAgainstTheDarkSurface) {
  const QRgb out = lightenForContrast(0xFF000000);
  const Hsl hsl = toHsl(out);
  EXPECT_TRUE(contrastRatio(out, kDarkContrastSurface) >= 3 || hsl.lightness >= 0.95);
  EXPECT_LT(contrastRatio(fromHslValues(0, 0, hsl.lightness - 0.03), kDarkContrastSurface), 3);
  // Reads already: unchanged.
  EXPECT_EQ(lightenForContrast(0xFF2563EB), 0xFF2563EBu);
}

TEST(ColourMath, ContrastSearchesWithABackgroundReachTheRatio) {
  const QRgb lightBg = 0xFFF2F2F7, darkBg = 0xFF2C2C2E;
  const QRgb darker = darkenForContrast(0xFF8AB4F8, 4.5, lightBg);
  EXPECT_GE(contrastRatio(darker, lightBg), 4.5);
  Hsl oneStepBack = toHsl(darker);
  oneStepBack.lightness += 0.02;
  EXPECT_LT(contrastRatio(fromHsl(oneStepBack), lightBg), 4.5);  // the first step that reads
  const QRgb lighter = lightenForContrast(0xFF0A1A3A, 3, darkBg);
  EXPECT_GE(contrastRatio(lighter, darkBg), 3);
  // An impossible ratio ends at the lightness limits.
  EXPECT_EQ(darkenForContrast(0xFF8080FF, 30, 0xFFFFFFFF), 0xFF000000u);
  EXPECT_EQ(lightenForContrast(0xFF202080, 30, 0xFF000000), 0xFFFFFFFFu);
  // Hue, saturation and alpha stay.
  const Hsl before = toHsl(0xFF0A1A3A), after = toHsl(lighter);
  EXPECT_NEAR(after.hue, before.hue, 1.5);
  EXPECT_NEAR(after.saturation, before.saturation, 0.02);
}

TEST(ColourMath, TintOverAndHslTint) {
  EXPECT_EQ(tintOver(0xFFFFFFFF, 0xFF000000, 0.5), 0xFF808080u);
  EXPECT_EQ(tintOver(0xFF2563EB, 0xFFFFFFFF, 0), 0xFFFFFFFFu);
  EXPECT_EQ(tintOver(0xFF2563EB, 0xFFFFFFFF, 1), 0xFF2563EBu);
  const Hsl tint = toHsl(hslTint(0xFF2563EB, 0.30, 0.14));
  EXPECT_NEAR(tint.saturation, 0.30, 0.02);
  EXPECT_NEAR(tint.lightness, 0.14, 0.003);
  EXPECT_EQ(qAlpha(hslTint(0x10FFFFFF, 1, 0.5)), 255);
  // Achromatic input gives grey tints.
  EXPECT_EQ(toHsl(hslTint(0xFF777777, 0.5, 0.4)).saturation, 0);
}

// The brand colour on a background: one search without a tint, the tinted surface re-checked
// at most 20 more times, translucent backgrounds laid over the look's base first.
// A faint text gets the least opacity that reads on its background: kept when it already
// reads, raised to the first hundredth that does (its own alpha counted), whole when none does.
TEST(ColourMath, OpacityReadingOnABackground) {
  struct Case {
    const char* name;
    QRgb colour, background;
    double from, ratio;
  };
  for (const Case& c : std::vector<Case>{
           {"black on white already reads", 0xFF000000, 0xFFFFFFFF, 0.8, 4.5},
           {"faint black on white", 0xFF000000, 0xFFFFFFFF, 0.5, 4.5},
           {"translucent ink on light grey", 0xE6111418, 0xFFF2F2F7, 0.5, 4.5},
           {"white on blue", 0xFFFFFFFF, 0xFF1C5CEA, 0.5, 4.6},
           {"translucent background counts as opaque", 0xFF000000, 0x80FFFFFF, 0.5, 4.5},
       }) {
    const double got = opacityReadingOn(c.colour, c.background, c.from, c.ratio);
    const QRgb under = c.background | 0xFF000000u;
    const double own = qAlpha(c.colour) / 255.0;
    EXPECT_GE(got, c.from) << c.name;
    EXPECT_GE(contrastRatio(tintOver(c.colour, under, own * got), under), c.ratio) << c.name;
    if (got > c.from) {  // one hundredth less does not read
      EXPECT_LT(contrastRatio(tintOver(c.colour, under, own * (got - 0.01)), under), c.ratio)
          << c.name;
    }
  }
  EXPECT_DOUBLE_EQ(opacityReadingOn(0xFF000000, 0xFFFFFFFF, 0.8, 4.5), 0.8);
  // Grey on grey never reads: the whole colour.
  EXPECT_DOUBLE_EQ(opacityReadingOn(0xFF777777, 0xFF888888, 0.5, 4.5), 1);
}

TEST(ColourMath, InkReadingOnABackground) {
  // Dark text on a light page stays.
  EXPECT_EQ(inkReadingOn(0xE6111418, 0xFFF2F2F7), 0xE6111418u);
  // Dark text on a saturated blue cannot read: the blue's own foreground, white.
  EXPECT_EQ(inkReadingOn(0xE6000000, 0xFF1C5CEA), 0xFFFFFFFFu);
  // On a light accent the dark foreground.
  EXPECT_EQ(inkReadingOn(0x80FFFFFF, 0xFF29C9F2), foregroundForAccent(0xFF29C9F2));
  EXPECT_NE(foregroundForAccent(0xFF29C9F2), 0xFFFFFFFFu);
  // The colour's alpha counts: white at a quarter does not read on black, white does.
  EXPECT_EQ(inkReadingOn(0x40FFFFFF, 0xFF000000), 0xFFFFFFFFu);
  EXPECT_EQ(inkReadingOn(0xFFFFFFFF, 0xFF000000), 0xFFFFFFFFu);
}

TEST(ColourMath, BrandColourAdjustedToItsBackground) {
  struct Case {
    QRgb colour, background;
    bool dark;
  };
  const std::vector<Case> cases = {{0xFF2563EB, 0xFFFFFFFF, false},
                                   {0xFF2563EB, 0xFF121212, true},
                                   {0xFF8AB4F8, 0xFFF4F6FB, false},
                                   {0xFF1E3A8A, 0xFF0B1024, true}};
  for (const Case& c : cases) {
    int searches = 0;
    const QRgb plain = adjustBrandColorForBackground(c.colour, c.background, c.dark, 0, &searches);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(plain, c.dark ? lightenForContrast(c.colour, 4.5, c.background)
                            : darkenForContrast(c.colour, 4.5, c.background));
    EXPECT_GE(contrastRatio(plain, c.background), 4.5) << std::hex << c.colour;
    // A dark look lightens, a light one darkens.
    if (c.dark) {
      EXPECT_GE(toHsl(plain).lightness, toHsl(c.colour).lightness - 1e-9);
    } else {
      EXPECT_LE(toHsl(plain).lightness, toHsl(c.colour).lightness + 1e-9);
    }

    searches = 0;
    const QRgb tinted =
        adjustBrandColorForBackground(c.colour, c.background, c.dark, 0.1, &searches);
    EXPECT_GE(searches, 1);
    EXPECT_LE(searches, 21);
    const QRgb surface = tintOver(tinted, c.background, 0.1);
    EXPECT_TRUE(contrastRatio(tinted, surface) >= 4.5 || searches == 21) << std::hex << c.colour;
  }
  // A heavy tint cannot be read against itself: the rounds stop at the cap.
  int searches = 0;
  (void)adjustBrandColorForBackground(0xFF2563EB, 0xFFFFFFFF, false, 0.9, &searches);
  EXPECT_EQ(searches, 21);
  // Half-transparent white in the light look is white; in the dark look it is mid grey.
  EXPECT_EQ(adjustBrandColorForBackground(0xFF2563EB, 0x80FFFFFF, false, 0),
            adjustBrandColorForBackground(0xFF2563EB, 0xFFFFFFFF, false, 0));
  EXPECT_EQ(adjustBrandColorForBackground(0xFF2563EB, 0x80FFFFFF, true, 0),
            adjustBrandColorForBackground(0xFF2563EB, 0xFF808080, true, 0));
}

// The brand colour on a page: lightened in the dark look, darkened in the light one.
TEST(ColourMath, BrandColourOnThePagesBackground) {
  const QRgb brand = defaultBrandColor();
  const QRgb onDark = brandColorOn(true, 0xFF101010);
  const QRgb onLight = brandColorOn(false, 0xFFF8F8F8);
  EXPECT_EQ(onDark, adjustBrandColorForBackground(brand, 0xFF101010, true, 0));
  EXPECT_EQ(onLight, adjustBrandColorForBackground(brand, 0xFFF8F8F8, false, 0));
  EXPECT_GE(toHsl(onDark).lightness, toHsl(brand).lightness);
  EXPECT_LE(toHsl(onLight).lightness, toHsl(brand).lightness);
  EXPECT_GE(contrastRatio(onDark, 0xFF101010), 4.5);
  EXPECT_GE(contrastRatio(onLight, 0xFFF8F8F8), 4.5);
}

}  // namespace
}  // namespace vusk::ui
