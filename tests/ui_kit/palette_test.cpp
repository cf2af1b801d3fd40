// The four palettes with their worked colours, the builders' caches, the brand colour and its
// gradient, the token getters not covered by the skin test, and the frame and home
// backgrounds.

#include "ui_kit/theme/palettes.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "settings_actions/settings_actions.h"
#include "settings_actions/settings_holders.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::ui {
namespace {

class PaletteTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    setBuildTimeSkinId(kBuildTimeSkinId);
    setBuildTimeBrandColorText("2563EB");
    setAppUserBrandColor(std::nullopt);
    setDarkActive(true);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(PaletteTest, WorkedExampleForTheBuiltInBrandColour) {
  const SkinPalette& light = auroraPalette(false);
  EXPECT_EQ(*light.background, 0xFFEEF2F9u);
  EXPECT_EQ(*light.backgroundAlt, 0xFFEEF2F9u);
  EXPECT_EQ(*light.surfaceVariant, 0xFFE6EAF4u);
  // The accent reads 4.6:1 on the raised surface: the brand colour a little darker.
  EXPECT_EQ(*light.accent, 0xFF1C5CEAu);
  EXPECT_EQ(*light.onAccent, 0xFFFFFFFFu);
  // The accent tint a light aurora theme lays over white.
  EXPECT_EQ(tintOver(*light.accent, *light.surface, 0.10), 0xFFE8EFFDu);

  const SkinPalette& dark = auroraPalette(true);
  EXPECT_EQ(*dark.background, 0xFF0B101Bu);
  EXPECT_EQ(*dark.surface, 0xFF181D28u);
  EXPECT_EQ(*dark.surfaceVariant, 0xFF212736u);
  // In dark it is lightened as far, and the dark ink reads on its fill.
  EXPECT_EQ(*dark.accent, 0xFF6692F1u);
  EXPECT_EQ(*dark.onAccent, 0xFF1B2140u);

  const SkinPalette& shield = shieldPalette();
  EXPECT_EQ(*shield.background, 0xFF19202Eu);
  EXPECT_EQ(*shield.backgroundAlt, 0xFF354D82u);
  EXPECT_EQ(*shield.surface, 0xFF26314Au);
  EXPECT_EQ(*shield.surfaceVariant, 0xFF313F5Eu);
  EXPECT_EQ(*shield.accent, 0xFFCCD7F0u);
  EXPECT_EQ(*shield.onAccent, 0xFF1B2140u);
  EXPECT_EQ(shield.success, shield.accent);

  // The tokens every palette shares.
  for (const SkinPalette* p : {&light, &dark, &shield, &iosPalette(true), &plainPalette(false)}) {
    EXPECT_EQ(p->accentSecondary, p->accent);
    EXPECT_EQ(p->link, p->accent);
    EXPECT_EQ(p->focus, p->accent);
    EXPECT_TRUE(p->elevated);
    EXPECT_TRUE(p->cardShadows.empty());
    EXPECT_TRUE(p->radiusCard.has_value());
  }
  EXPECT_EQ(iosPalette(false).divider, std::optional<QRgb>(0x00000000));
  EXPECT_FALSE(plainPalette(false).divider);
}

TEST_F(PaletteTest, WithoutAnyBrandColourTheFixedAccentsServe) {
  setBuildTimeBrandColorText("not a colour");
  EXPECT_FALSE(hasBrandColor());
  EXPECT_EQ(*auroraPalette(false).accent, 0xFF07745Fu);
  EXPECT_EQ(*auroraPalette(false).onAccent, 0xFFFFFFFFu);
  EXPECT_EQ(*auroraPalette(true).onAccent, 0xFF04211Cu);
  EXPECT_EQ(*iosPalette(true).accent, 0xFF0A84FFu);
  EXPECT_EQ(*plainPalette(false).accent, 0xFF0052D9u);
  EXPECT_EQ(*plainPalette(true).onAccent, 0xFFFFFFFFu);
  // The tints derive from the skins' own base colours.
  EXPECT_EQ(auroraBaseColor(), 0xFF34D3B5u);
  EXPECT_EQ(*auroraPalette(false).background, hslTint(0xFF34D3B5, 0.45, 0.955));
  EXPECT_EQ(shieldBaseColor(), 0xFF3FA37Cu);
  EXPECT_EQ(*shieldPalette().background, hslTint(0xFF3FA37C, 0.30, 0.14));
  // A user colour is a brand colour even so.
  setAppUserBrandColor(0xFF00A040);
  EXPECT_TRUE(hasBrandColor());
  EXPECT_EQ(*iosPalette(true).accent, lightenForContrast(0xFF00A040, 4.6, 0xFF2C2C2E));
}

TEST_F(PaletteTest, CachesKeepThePaletteUntilTheBrandColourChanges) {
  const SkinPalette* shieldLight = &shieldPalette(false);
  EXPECT_EQ(shieldLight, &shieldPalette(true));  // one object for both flags

  // Hits build nothing.
  auroraPalette(true);
  auroraPalette(false);
  shieldPalette();
  iosPalette(true);
  plainPalette(false);
  const long before = paletteBuildCount();
  for (int i = 0; i < 100; ++i) {
    auroraPalette(i % 2 == 0);
    shieldPalette(i % 2 == 0);
    iosPalette(true);
    plainPalette(false);
  }
  EXPECT_EQ(paletteBuildCount(), before);

  // "ios" and "plain" keep one entry: alternating brightness rebuilds each time.
  iosPalette(false);
  iosPalette(true);
  EXPECT_EQ(paletteBuildCount(), before + 2);

  // A new user colour rebuilds on the next call, for either brightness.
  const QRgb oldAccent = *auroraPalette(true).accent;
  setAppUserBrandColor(0xFFC0392B);
  EXPECT_NE(*auroraPalette(true).accent, oldAccent);
  EXPECT_EQ(*auroraPalette(false).accent,
            darkenForContrast(0xFFC0392B, 4.6, *auroraPalette(false).surfaceVariant));
  EXPECT_NE(*shieldPalette().background, 0xFF19202Eu);
  EXPECT_EQ(*iosPalette(false).accent, darkenForContrast(0xFFC0392B, 4.6, 0xFFF2F2F7));
  // And back to none.
  setAppUserBrandColor(std::nullopt);
  EXPECT_EQ(*shieldPalette().background, 0xFF19202Eu);
  EXPECT_EQ(*auroraPalette(true).accent, 0xFF6692F1u);
}

TEST_F(PaletteTest, ContrastSearchesOfTheAccent) {
  // A very dark brand colour is lightened in the dark palette until it reads.
  setAppUserBrandColor(0xFF0A0A30);
  const QRgb accent = *iosPalette(true).accent;
  EXPECT_GE(contrastRatio(accent, 0xFF2C2C2E), 4.6);
  Hsl back = toHsl(accent);
  back.lightness -= 0.02;
  EXPECT_LT(contrastRatio(fromHsl(back), 0xFF2C2C2E), 4.6);
  // A very light one is darkened in the light palette.
  setAppUserBrandColor(0xFFE8F0FF);
  EXPECT_GE(contrastRatio(*plainPalette(false).accent, 0xFFF3F3F3), 5);
  // Plain's danger tone (field errors, failed checks) reads as its accent does on the grey
  // fields, in both looks.
  for (bool dark : {false, true}) {
    const SkinPalette& plain = plainPalette(dark);
    EXPECT_GE(contrastRatio(*plain.danger, *plain.surfaceVariant), 4.6) << dark;
  }
  // An achromatic brand colour gives grey tints.
  setAppUserBrandColor(0xFF777777);
  EXPECT_EQ(toHsl(*shieldPalette().surface).saturation, 0);
}

TEST_F(PaletteTest, BrandColourAndItsGradient) {
  EXPECT_EQ(defaultBrandColor(), 0xFF2563EBu);
  EXPECT_EQ(accentColor(), secondaryTone(0xFF2563EB));
  const auto light = brandGradientColors(false);
  EXPECT_EQ(light[0], 0xFF2563EBu);
  EXPECT_EQ(light[1], accentColor());
  const auto dark = brandGradientColors(true);
  EXPECT_EQ(dark[0], 0xFF184099u);
  EXPECT_EQ(dark[1], mixTowardBlack(accentColor(), 0.35));
  EXPECT_EQ(mixTowardBlack(0x00FFFFFF, 0.35), 0x59A6A6A6u);  // alpha moves toward 255 too

  EXPECT_TRUE(isDefaultBrandColorValid());
  // Without a brand colour: the palette's second accent, else #7C5CFF.
  setBuildTimeBrandColorText("");
  EXPECT_FALSE(isDefaultBrandColorValid());
  EXPECT_EQ(accentColor(), *shieldPalette().accentSecondary);
  EXPECT_EQ(defaultBrandColor(), skinAccentColor());
  setBuildTimeSkinId("orb");
  EXPECT_EQ(accentColor(), 0xFF7C5CFFu);
  EXPECT_EQ(defaultBrandColor(), 0xFF29C9F2u);
}

TEST_F(PaletteTest, LoadingTheStoredColour) {
  auto prefs = SharedPreferences::load(tempPath("prefs.json"));
  const QString key = QString::fromLatin1(kBrandColorKey);
  struct Case {
    QString stored;
    std::optional<std::int64_t> loaded;
  };
  for (const auto& c : std::vector<Case>{{"#abcdef", 0xFFABCDEF},
                                         {"ABCDEF", 0xFFABCDEF},
                                         {"  #2563ec ", 0xFF2563EC},
                                         {"ABCDE", std::nullopt},
                                         {"0xABCD", std::nullopt},
                                         {"+ABCDE", std::nullopt},
                                         {"# ABCDE", std::nullopt},
                                         {"##ABCDEF", std::nullopt},
                                         {"ABCDEF00", std::nullopt}}) {
    prefs->setString(key, c.stored);
    setAppUserBrandColor(0xFF111111);
    loadUserBrandColor(*prefs);
    EXPECT_EQ(appUserBrandColor(), c.loaded) << c.stored.toStdString();
  }
  prefs->remove(key);
  loadUserBrandColor(*prefs);
  EXPECT_EQ(appUserBrandColor(), std::nullopt);
  // A value of another type is unreadable: no colour, nothing raised.
  prefs->setBool(key, true);
  loadUserBrandColor(*prefs);
  EXPECT_EQ(appUserBrandColor(), std::nullopt);
  // Under "classic" the preference is not read.
  prefs->setString(key, "ABCDEF");
  setBuildTimeSkinId("classic");
  loadUserBrandColor(*prefs);
  EXPECT_EQ(appUserBrandColor(), std::nullopt);
}

TEST_F(PaletteTest, GettersOfTheRestOfTheTokens) {
  for (bool dark : {true, false}) {
    setBuildTimeSkinId("classic");
    setDarkActive(dark);
    EXPECT_EQ(skinCardColor(), dark ? 0xFF121A2Bu : 0xFFFFFFFFu);
    EXPECT_EQ(pageBackgroundColor(), dark ? 0xFF060910u : 0xFFE7EDF9u);
    EXPECT_EQ(skinOnAccentColor(), 0xFF041019u);
    EXPECT_EQ(skinTextSecondaryColor(), dark ? 0xFF8B95A5u : 0xFF5A6379u);
    EXPECT_TRUE(skinCardShadows().empty());
    setBuildTimeSkinId("plain");
    EXPECT_EQ(skinCardColor(), *plainPalette(dark).surface);
    EXPECT_EQ(pageBackgroundColor(), *plainPalette(dark).backgroundAlt);
    EXPECT_EQ(skinOnAccentColor(), *plainPalette(dark).onAccent);
    EXPECT_EQ(skinTextSecondaryColor(), *plainPalette(dark).textSecondary);
    EXPECT_TRUE(skinCardShadows().empty());
  }
}

TEST_F(PaletteTest, DarkFlagFollowsTheModeElseTheSkin) {
  EXPECT_TRUE(darkActiveFor(ThemeMode::dark, false));
  EXPECT_TRUE(darkActiveFor(ThemeMode::system, true));
  EXPECT_TRUE(darkActiveFor(ThemeMode::light, false));  // shield forces dark
  setBuildTimeSkinId("ios");
  EXPECT_FALSE(darkActiveFor(ThemeMode::system, false));
  EXPECT_FALSE(darkActiveFor(ThemeMode::light, true));
  EXPECT_TRUE(darkActiveFor(ThemeMode::dark, false));
}

TEST_F(PaletteTest, FrameAndHomeBackgrounds) {
  struct Case {
    const char* skin;
    QRgb frameDark, frameLight;
  };
  for (const auto& c : std::vector<Case>{{"brand", 0xFF141A2E, 0xFFFFFFFF},
                                         {"classic", 0xFF0B0620, 0xFFFAFBFD},
                                         {"orb", 0xFF0B1024, 0xFFFFFFFF},
                                         {"shield", 0xFF354D82, 0xFF354D82},
                                         {"ios", 0xFF000000, 0xFFF2F2F7},
                                         {"plain", 0xFF181818, 0xFFF3F3F3},
                                         {"aurora", 0xFF0B101B, 0xFFEEF2F9}}) {
    EXPECT_EQ(skinFrameBackground(skinById(c.skin), true), c.frameDark) << c.skin;
    EXPECT_EQ(skinFrameBackground(skinById(c.skin), false), c.frameLight) << c.skin;
  }
  // The frame follows the screen's brightness, not the process-wide flag.
  setBuildTimeSkinId("orb");
  setDarkActive(true);
  EXPECT_EQ(skinFrameBackground(false), 0xFFFFFFFFu);

  EXPECT_EQ(skinHomeBackground(skinById("brand"), true), 0xFF184099u);
  EXPECT_EQ(skinHomeBackground(skinById("brand"), false), 0xFF2563EBu);
  EXPECT_EQ(skinHomeBackground(skinById("classic"), true), 0xFF0B1120u);
  EXPECT_EQ(skinHomeBackground(skinById("classic"), false), 0xFFF4F7FEu);
  EXPECT_EQ(skinHomeBackground(skinById("orb"), true), 0xFF1C2347u);
  EXPECT_EQ(skinHomeBackground(skinById("orb"), false), 0xFFEAF1FFu);
  EXPECT_EQ(skinHomeBackground(skinById("plain"), false), *plainPalette(false).accent);
  EXPECT_EQ(skinHomeBackground(skinById("plain"), true), *plainPalette(true).accent);
  EXPECT_EQ(skinHomeBackground(skinById("shield"), false), 0xFF19202Eu);
}

}  // namespace
}  // namespace vusk::ui
