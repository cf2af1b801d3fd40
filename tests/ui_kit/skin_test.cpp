// The seven skins, the active skin and its palette, the token getters with their defaults, the
// stock-colour and radius remaps, the brand colour and the accent scope.

#include "ui_kit/theme/skin.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/client_helpers.h"
#include "settings_actions/settings_holders.h"
#include "ui_kit/skins/sign_in_layouts.h"
#include "ui_kit/theme/accent_theme.h"
#include "ui_kit/theme/app_theme.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/theme_singleton.h"

namespace vusk::ui {
namespace {

// Puts the process-wide choices back after each test.
class SkinTest : public ::testing::Test {
 protected:
  void TearDown() override {
    setBuildTimeSkinId(kBuildTimeSkinId);
    setDarkActive(true);
    setAppUserBrandColor(std::nullopt);
  }
};

// A palette whose every token is a colour no stock colour or default equals.
SkinPalette distinctPalette() {
  SkinPalette p;
  p.background = 0xFF000001;
  p.surfaceVariant = 0xFF000002;
  p.border = 0xFF000003;
  p.accent = 0xFF000004;
  p.accentSecondary = 0xFF000005;
  p.success = 0xFF000006;
  p.warning = 0xFF000007;
  p.danger = 0xFF000008;
  p.textPrimary = 0xFF000009;
  p.radiusSmall = 3;
  p.radiusMedium = 5;
  p.radiusLarge = 9;
  return p;
}

TEST_F(SkinTest, RemapColorTakesExactlyTheStockValuesOfTheTable) {
  const std::optional<SkinPalette> palette = distinctPalette();
  struct Case {
    QRgb stock;
    QRgb token;
  };
  const std::vector<Case> table = {
      {0xFF1976D2, 0xFF000004}, {0xFF29C9F2, 0xFF000004}, {0xFF42A5F5, 0xFF000004},
      {0xFF1A2138, 0xFF000009}, {0xFF1B2140, 0xFF000009}, {0xFF4CAF50, 0xFF000006},
      {0xFF7C5CFF, 0xFF000005}, {0xFFD32F2F, 0xFF000008}, {0xFFE53935, 0xFF000008},
      {0xFFE0E5EC, 0xFF000003}, {0xFFE1E8F4, 0xFF000003}, {0xFFF3F6FC, 0xFF000002},
      {0xFFF5F5F5, 0xFF000002}, {0xFFF5F7FA, 0xFF000002}, {0xFFF4F7FE, 0xFF000001},
      {0xFFFAFBFD, 0xFF000001}, {0xFFFF9800, 0xFF000007}};
  for (const auto& c : table) {
    EXPECT_EQ(remapColor(c.stock, palette, true), c.token) << std::hex << c.stock;
    EXPECT_EQ(remapColor(c.stock, palette, false), c.token) << std::hex << c.stock;
    // Without a palette every colour stays.
    EXPECT_EQ(remapColor(c.stock, std::nullopt, true), c.stock) << std::hex << c.stock;
  }
  // Near misses and other alphas are not in the table.
  for (QRgb other :
       {0xFFF5F5F4u, 0xFFF5F5F6u, 0x80F5F5F5u, 0x00F5F5F5u, 0xFF1976D3u, 0xFFFFFFFFu, 0xFF000000u})
    EXPECT_EQ(remapColor(other, palette, true), other) << std::hex << other;
}

TEST_F(SkinTest, UnsetTokensAnswerTheDefaultForTheBrightness) {
  SkinPalette noWarning = distinctPalette();
  noWarning.warning.reset();
  EXPECT_EQ(skinTokenColor(SkinToken::warning, noWarning, true), 0xFFFF9F0Au);
  EXPECT_EQ(skinTokenColor(SkinToken::warning, noWarning, false), 0xFFC77700u);
  EXPECT_EQ(remapColor(0xFFFF9800, noWarning, true), 0xFFFF9F0Au);
  EXPECT_EQ(skinTokenColor(SkinToken::danger, noWarning, true), 0xFF000008u);

  struct Case {
    SkinToken token;
    QRgb dark, light;
  };
  for (const auto& c : std::vector<Case>{{SkinToken::background, 0xFF0B1120, 0xFFF4F7FE},
                                         {SkinToken::surfaceVariant, 0xFF19233A, 0xFFF0F4FB},
                                         {SkinToken::border, 0xFF223052, 0xFFE1E8F4},
                                         {SkinToken::accent, 0xFF29C9F2, 0xFF29C9F2},
                                         {SkinToken::accentSecondary, 0xFF7C5CFF, 0xFF7C5CFF},
                                         {SkinToken::success, 0xFF34D07F, 0xFF12A150},
                                         {SkinToken::warning, 0xFFFF9F0A, 0xFFC77700},
                                         {SkinToken::danger, 0xFFF47167, 0xFFB42318},
                                         {SkinToken::textPrimary, 0xFFF3F6FC, 0xFF0E1524}}) {
    EXPECT_EQ(skinTokenColor(c.token, std::nullopt, true), c.dark);
    EXPECT_EQ(skinTokenColor(c.token, std::nullopt, false), c.light);
    EXPECT_EQ(skinTokenColor(c.token, SkinPalette{}, false), c.light);
  }
  EXPECT_EQ(skinRadius(SkinRadius::small, std::nullopt), 10);
  EXPECT_EQ(skinRadius(SkinRadius::medium, SkinPalette{}), 14);
  EXPECT_EQ(skinRadius(SkinRadius::large, std::nullopt), 16);
}

TEST_F(SkinTest, RemapRadiusByStep) {
  const std::optional<SkinPalette> palette = distinctPalette();
  struct Case {
    double radius, want;
  };
  for (const auto& c : std::vector<Case>{{24, 9},
                                         {16, 9},
                                         {15.9, 5},
                                         {12, 5},
                                         {8, 5},
                                         {7.9, 3},
                                         {7, 3},
                                         {6, 3},
                                         {5.99, 5.99},
                                         {4, 4},
                                         {0, 0},
                                         {-2, -2}})
    EXPECT_EQ(remapRadius(c.radius, palette), c.want) << c.radius;
  EXPECT_TRUE(std::isnan(remapRadius(std::numeric_limits<double>::quiet_NaN(), palette)));
  EXPECT_EQ(remapRadius(24, std::nullopt), 24);
  EXPECT_EQ(remapRadius(7, std::nullopt), 7);
  // Unset radii fall back to 16 / 14 / 10.
  EXPECT_EQ(remapRadius(24, SkinPalette{}), 16);
  EXPECT_EQ(remapRadius(12, SkinPalette{}), 14);
  EXPECT_EQ(remapRadius(7, SkinPalette{}), 10);
}

TEST_F(SkinTest, SevenSkinsAndWhichHavePalettes) {
  const auto skins = builtInSkins();
  ASSERT_EQ(skins.size(), kSkinIds.size());
  for (std::size_t i = 0; i < skins.size(); ++i) EXPECT_EQ(skins[i]->id, kSkinIds[i]);
  for (std::string_view id : {"classic", "brand", "orb"}) {
    EXPECT_FALSE(skinById(id).paletteFor(true)) << id;
    EXPECT_FALSE(skinById(id).paletteFor(false)) << id;
  }
  for (std::string_view id : {"aurora", "ios", "plain", "shield"}) {
    EXPECT_TRUE(skinById(id).paletteFor(true)) << id;
    EXPECT_TRUE(skinById(id).paletteFor(false)) << id;
  }
  // Shield is dark whatever the brightness.
  EXPECT_EQ(skinById("shield").paletteFor(false), skinById("shield").paletteFor(true));
  EXPECT_NE(skinById("ios").paletteFor(false), skinById("ios").paletteFor(true));
  EXPECT_EQ(skinById("neon").id, "classic");
}

TEST_F(SkinTest, ActiveSkinFollowsTheBuildIdAndTheBrightness) {
  EXPECT_EQ(activeSkin().id, "shield");  // this build's skin
  setBuildTimeSkinId(" Shield ");
  EXPECT_EQ(activeSkin().id, "shield");
  setDarkActive(false);
  EXPECT_TRUE(isSkinActive());
  EXPECT_EQ(skinPaletteOrNull(), skinById("shield").paletteFor(true));
  EXPECT_EQ(remapRadius(24), 20);
  EXPECT_EQ(skinRadiusMedium(), 16);

  setBuildTimeSkinId("neon");
  EXPECT_EQ(activeSkin().id, "classic");
  EXPECT_TRUE(isClassicSkinActive());
  for (bool dark : {true, false}) {
    setDarkActive(dark);
    EXPECT_FALSE(isSkinActive());
    EXPECT_EQ(remapColor(0xFFF5F5F5), 0xFFF5F5F5u);
    EXPECT_EQ(remapRadius(24), 24);
    EXPECT_EQ(skinWarningColor(), dark ? 0xFFFF9F0Au : 0xFFC77700u);
    EXPECT_EQ(skinBackgroundColor(), dark ? 0xFF0B1120u : 0xFFF4F7FEu);
    EXPECT_EQ(skinRadiusLarge(), 16);
  }

  setBuildTimeSkinId("ios");
  setDarkActive(false);
  EXPECT_EQ(skinBackgroundColor(), 0xFFF2F2F7u);
  EXPECT_EQ(remapColor(0xFFF5F5F5), 0xFFEEEEF0u);
  EXPECT_EQ(skinWarningColor(), 0xFFC93400u);
  setDarkActive(true);
  EXPECT_EQ(remapColor(0xFFF5F5F5), 0xFF2C2C2Eu);
  EXPECT_EQ(remapRadius(12), 12);
  EXPECT_EQ(remapRadius(6), 6);
  EXPECT_EQ(remapRadius(16), 10);
}

TEST_F(SkinTest, ShieldPaletteDerivesFromTheBrandHue) {
  const auto p = skinById("shield").paletteFor(true);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p->background, 0xFF19202Eu);
  EXPECT_EQ(*p->surfaceVariant, 0xFF313F5Eu);
  EXPECT_EQ(*p->accent, 0xFFCCD7F0u);
  EXPECT_EQ(foregroundForAccent(*p->accent), kDarkAccentText);
  EXPECT_EQ(p->success, p->accent);
  // A user colour moves every surface to its hue.
  setAppUserBrandColor(0xFF00A040);
  const auto green = skinById("shield").paletteFor(true);
  EXPECT_NE(green->background, p->background);
  EXPECT_NEAR(toHsl(*green->background).hue, toHsl(0xFF00A040).hue, 2);
  // The muted tones read 4.5:1 on the raised surface under either hue (a green tint is much
  // brighter than a blue one), the secondary never fainter than the tertiary.
  for (const SkinPalette& q : {*p, *green}) {
    const QRgb under = *q.surfaceVariant;
    for (QRgb muted : {*q.textSecondary, *q.textTertiary})
      EXPECT_GE(contrastRatio(tintOver(muted | 0xFF000000u, under, qAlpha(muted) / 255.0), under),
                4.5)
          << std::hex << muted;
    EXPECT_GE(qAlpha(*q.textSecondary), qAlpha(*q.textTertiary));
    EXPECT_GT(qAlpha(*q.textPrimary), qAlpha(*q.textSecondary));
  }
  // Under the blue hue they also read where a translucent tile lies over the backdrop's light
  // end; the danger colour reads as text on the raised surface.
  const QRgb tile = tintOver(0xFFFFFFFF, *p->backgroundAlt, 0.06);
  for (QRgb muted : {*p->textSecondary, *p->textTertiary})
    EXPECT_GE(contrastRatio(tintOver(muted | 0xFF000000u, tile, qAlpha(muted) / 255.0), tile), 4.5)
        << std::hex << muted;
  EXPECT_GE(contrastRatio(*p->danger, *p->surfaceVariant), 4.5);
  // The accent is a small text too (links, discounts, delays): 4.5:1 there as well; under a
  // light hue, whose light end is too bright for that, it stays a tint of the hue.
  EXPECT_GT(toHsl(*green->accent).saturation, 0.3);
  EXPECT_NEAR(toHsl(*green->accent).hue, toHsl(0xFF00A040).hue, 3);
  const QRgb lightEnd = relativeLuminance(*p->backgroundAlt) > relativeLuminance(*p->surfaceVariant)
                            ? *p->backgroundAlt
                            : *p->surfaceVariant;
  EXPECT_GE(contrastRatio(*p->accent, tintOver(0xFFFFFFFF, lightEnd, 0.06)), 4.5);
}

TEST_F(SkinTest, LightMutedAndErrorTonesReadOnTheRaisedSurface) {
  // Field labels, placeholders, hints and field errors sit on the raised fields and tiles.
  for (const char* id : {"aurora", "ios", "plain"}) {
    const SkinPalette q = *skinById(id).paletteFor(false);
    const QRgb under = *q.surfaceVariant;
    for (QRgb ink : {*q.textSecondary, *q.textTertiary, *q.danger})
      EXPECT_GE(contrastRatio(tintOver(ink | 0xFF000000u, under, qAlpha(ink) / 255.0), under), 4.5)
          << id << " " << std::hex << ink;
    EXPECT_GT(qAlpha(*q.textSecondary), qAlpha(*q.textTertiary)) << id;
    EXPECT_GT(qAlpha(*q.textPrimary), qAlpha(*q.textSecondary)) << id;
  }
}

TEST_F(SkinTest, DarkErrorToneOfTheSkinsWithoutAPaletteReadsOnTheirRaisedSurfaces) {
  // A field's or a dialog's refusal under brand, orb and classic in dark: on the dialog, on the
  // field's fill and on the orb sign-in form's faint white card over the top of its gradient.
  for (const char* id : {"brand", "orb", "classic"}) {
    setBuildTimeSkinId(id);
    setDarkActive(true);
    ASSERT_FALSE(isSkinActive()) << id;
    const QRgb danger = skinDangerColor();
    const SignInPageLook look = signInPageLook(activeSkin(), true);
    std::vector<QRgb> surfaces = {adjustThemeForSkin(stockTheme(true)).dialog.background,
                                  skinSurfaceVariantColor(), skinCardColor()};
    if (look.layout == SignInLayout::orb)
      surfaces.push_back(opaqueOver(look.cardFill, look.bodyGradient[0]));
    for (QRgb under : surfaces)
      EXPECT_GE(contrastRatio(danger, under), 4.5) << id << " " << std::hex << under;
  }
}

TEST_F(SkinTest, ReadableOnMovesAColourOnlyAsFarAsItMustAwayFromItsBackground) {
  const ThemeSingleton theme;
  struct Case {
    QRgb colour, background;
    double ratio;
    bool lighter;  // which way it must move (none when it already reads)
    bool kept;
  } cases[] = {
      {0xFF9C27B0, 0xFF26314A, 3.0, true, false},   // a purple icon on a dark card
      {0xFFF44336, 0xFF26314A, 4.5, true, false},   // a red status text on a dark card
      {0xFF4CAF50, 0xFFFFFFFF, 4.5, false, false},  // a green text on white
      {0xFFFFFFFF, 0xFF26314A, 4.5, true, true},    // already reads
  };
  for (const Case& c : cases) {
    const QRgb out =
        theme.readableOn(QColor::fromRgba(c.colour), QColor::fromRgba(c.background), c.ratio)
            .rgba();
    EXPECT_GE(contrastRatio(out, c.background), c.ratio) << std::hex << c.colour;
    if (c.kept) {
      EXPECT_EQ(out, c.colour);
      continue;
    }
    const double moved = toHsl(out).lightness - toHsl(c.colour).lightness;
    EXPECT_TRUE(c.lighter ? moved > 0 : moved < 0) << std::hex << c.colour;
    EXPECT_NEAR(toHsl(out).hue, toHsl(c.colour).hue, 2) << "the hue stays";
  }
}

TEST_F(SkinTest, ReadableOnJudgesOnTheGroundThePageLiesOn) {
  setBuildTimeSkinId("shield");
  const ThemeSingleton theme;
  ASSERT_TRUE(theme.wrapsPages());
  // A text on a dark card reads on the backdrop's light end too, where the translucent tiles
  // lie; a translucent background (a wrapped page's own, transparent) lies on that ground.
  const QRgb lightEnd = tintOver(kWhite, pageBackgroundColor(), 0.06);
  for (const QColor background :
       {QColor::fromRgba(skinCardColor()), QColor(Qt::transparent), QColor::fromRgba(0x1F4CAF50)}) {
    const QRgb out = theme.readableOn(QColor(0xFF4CAF50), background).rgba();
    EXPECT_GE(contrastRatio(out, lightEnd), 4.5) << std::hex << background.rgba();
    EXPECT_GE(contrastRatio(out, opaqueOver(background.rgba(), pageBackgroundColor())), 4.5);
  }
  // Without a backdrop a text on a light card is judged on the card alone.
  setBuildTimeSkinId("classic");
  EXPECT_FALSE(theme.wrapsPages());
  EXPECT_EQ(theme.readableOn(QColor(0xFF1B2140), QColor(Qt::white)).rgba(), 0xFF1B2140u);
}

TEST_F(SkinTest, BrandColorIsTheUsersChoiceElseTheBuiltInOne) {
  EXPECT_EQ(defaultBrandColor(), 0xFF2563EBu);
  setAppUserBrandColor(0xFF00A040);
  EXPECT_EQ(defaultBrandColor(), 0xFF00A040u);
  // The palettes that follow the brand colour follow the user's one.
  setBuildTimeSkinId("plain");
  setDarkActive(false);
  EXPECT_EQ(skinAccentColor(), darkenForContrast(0xFF00A040, 5, 0xFFF3F3F3));
  setAppUserBrandColor(std::nullopt);
  EXPECT_EQ(skinAccentColor(), darkenForContrast(0xFF2563EB, 5, 0xFFF3F3F3));
}

TEST_F(SkinTest, AccentBaseColorReadsOnTheBrightness) {
  // The built-in brand colour already reads both ways.
  EXPECT_EQ(accentBaseColor(true, 0xFF2563EB), 0xFF2563EBu);
  EXPECT_EQ(accentBaseColor(false, 0xFF2563EB), 0xFF2563EBu);
  const QRgb darkBrand = 0xFF102040, paleBrand = 0xFFA0C0FF;
  const QRgb onDark = accentBaseColor(true, darkBrand);
  EXPECT_NE(onDark, darkBrand);
  EXPECT_GE(contrastRatio(onDark, kDarkContrastSurface), 3);
  const QRgb onLight = accentBaseColor(false, paleBrand);
  EXPECT_LE(relativeLuminance(onLight), 0.3);
  setAppUserBrandColor(darkBrand);
  EXPECT_EQ(accentBaseColor(true), onDark);
}

TEST_F(SkinTest, ClassicLeavesDialogsUnwrappedEveryOtherSkinWraps) {
  EXPECT_FALSE(withAccentTheme("classic", true, 0xFF0B1120, 0xFF2563EB));
  EXPECT_FALSE(withAccentTheme("classic", false, 0xFFFFFFFF, 0xFF2563EB));
  for (std::string_view id : {"shield", "aurora", "ios", "plain", "brand", "orb"})
    EXPECT_TRUE(withAccentTheme(id, true, 0xFF0B1120, 0xFF2563EB)) << id;

  const QRgb brand = 0xFF102040;
  const auto dark = withAccentTheme("orb", true, 0xFF0B1120, brand);
  ASSERT_TRUE(dark);
  EXPECT_EQ(dark->primary, accentBaseColor(true, brand));
  EXPECT_EQ(dark->secondary, secondaryTone(brand));
  EXPECT_EQ(dark->foreground, foregroundForAccent(dark->primary));
  EXPECT_EQ(dark->scheme.primary, dark->primary);
  EXPECT_EQ(dark->scheme.onPrimary, dark->foreground);
  EXPECT_EQ(dark->scheme.primaryContainer, tintOver(dark->primary, 0xFF0B1120, 0.28));
  EXPECT_EQ(dark->scheme.onPrimaryContainer, kWhite);
  const auto light = withAccentTheme("orb", false, 0xFFFFFFFF, brand);
  EXPECT_EQ(light->primary, accentBaseColor(false, brand));
  EXPECT_EQ(light->scheme.onPrimaryContainer, light->primary);
  EXPECT_EQ(light->secondary, dark->secondary);  // the second tone is of the brand colour

  // Over the active skin and the brand colour.
  EXPECT_TRUE(withAccentTheme(true, 0xFF0B1120));
  setBuildTimeSkinId("CLASSIC");
  EXPECT_FALSE(withAccentTheme(true, 0xFF0B1120));
}

}  // namespace
}  // namespace vusk::ui
