// The skinned sign-in layouts' looks: which layout each skin takes, the page colour and the app
// bar's system style per brightness (shield always dark, orb's light page white), the
// palette tokens each layout reads, the buttons' colours and the links' contrast on a dark page.

#include <gtest/gtest.h>

#include "settings_actions/settings_holders.h"
#include "ui_kit/skins/sign_in_layouts.h"
#include "ui_kit/skins/skin_answers.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/palettes.h"

namespace vusk::ui {
namespace {

class SignInLayoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setBuildTimeBrandColorText("2563EB");
    setAppUserBrandColor(std::nullopt);
  }
  void TearDown() override {
    setBuildTimeSkinId(kBuildTimeSkinId);
    setDarkActive(true);
  }
  SignInPageLook lookOf(const char* id, bool dark) {
    setBuildTimeSkinId(id);
    setDarkActive(dark);
    return signInPageLook(skinById(id), dark);
  }
};

TEST_F(SignInLayoutsTest, EverySkinTakesItsOwnLayoutAndAnUnknownOneTheClassic) {
  for (const Skin* skin : builtInSkins())
    EXPECT_EQ(toString(signInLayoutFor(skin->id)).toStdString(), skin->id);
  EXPECT_EQ(signInLayoutFor("neon"), SignInLayout::classic);
  EXPECT_EQ(signInLayoutFor(""), SignInLayout::classic);
}

TEST_F(SignInLayoutsTest, ShieldStaysDarkUnderALightTheme) {
  const SignInPageLook light = lookOf("shield", false);
  const SignInPageLook dark = lookOf("shield", true);
  EXPECT_EQ(light, dark);
  EXPECT_TRUE(light.darkPage);
  EXPECT_EQ(light.statusBar, StatusBarStyle::lightContent);
  const SkinPalette& p = shieldPalette(true);
  EXPECT_EQ(light.pageColor, *p.background);
  EXPECT_EQ(light.textPrimary, *p.textPrimary);
  EXPECT_EQ(light.buttonColours, (std::array<QRgb, 2>{*p.accent, *p.accent}));
  EXPECT_EQ(light.buttonText, *p.onAccent);
  EXPECT_LT(relativeLuminance(light.pageColor), 0.1);
}

TEST_F(SignInLayoutsTest, PageColoursAndSystemStylesFollowTheBrightness) {
  struct Case {
    const char* skin;
    bool dark;
    QRgb page;  // 0: checked against the palette below
    StatusBarStyle style;
  };
  const Case cases[] = {
      {"orb", false, 0xFFFFFFFF, StatusBarStyle::darkContent},
      {"orb", true, 0xFF0B1024, StatusBarStyle::lightContent},
      {"brand", false, 0xFFFFFFFF, StatusBarStyle::darkContent},
      {"brand", true, 0xFF141A2E, StatusBarStyle::lightContent},
      {"aurora", true, 0, StatusBarStyle::lightContent},
      {"aurora", false, 0, StatusBarStyle::darkContent},
      {"ios", false, 0, StatusBarStyle::darkContent},
      {"ios", true, 0, StatusBarStyle::lightContent},
      {"plain", false, 0, StatusBarStyle::darkContent},
      {"classic", false, 0, StatusBarStyle::darkContent},
      {"classic", true, 0, StatusBarStyle::lightContent},
  };
  for (const Case& c : cases) {
    const SignInPageLook look = lookOf(c.skin, c.dark);
    if (c.page != 0) {
      EXPECT_EQ(look.pageColor, c.page) << c.skin << " " << c.dark;
    }
    if (std::string_view(c.skin) != "brand") {  // the brand page takes its skin's app-bar style
      EXPECT_EQ(look.statusBar, c.style) << c.skin << " " << c.dark;
    }
  }
  // The palette layouts: aurora on its background, ios on its background (dark) or surface
  // (light), plain on its surface; ios leaves the support action untinted.
  EXPECT_EQ(lookOf("aurora", true).pageColor, *auroraPalette(true).background);
  EXPECT_EQ(lookOf("ios", true).pageColor, *iosPalette(true).background);
  EXPECT_EQ(lookOf("ios", false).pageColor, *iosPalette(false).surface);
  EXPECT_FALSE(lookOf("ios", false).supportTint.has_value());
  EXPECT_EQ(lookOf("plain", true).pageColor, *plainPalette(true).surface);
  EXPECT_EQ(lookOf("plain", true).supportTint, plainPalette(true).textSecondary);
  EXPECT_EQ(lookOf("classic", false).horizontalPadding, 28);
  EXPECT_EQ(lookOf("orb", false).horizontalPadding, 24);
}

// The links read on a dark page: 5.5:1 on the page and on the form's surface over it, so that
// the register row still reads 4.5:1 over the login control's glow; in the light the skin's own
// link colour stays.
TEST_F(SignInLayoutsTest, TheLinksReadOnADarkPage) {
  for (const char* skin : {"aurora", "brand", "classic", "ios", "orb", "plain", "shield"}) {
    for (const bool dark : {false, true}) {
      const SignInPageLook look = lookOf(skin, dark);
      if (!look.darkPage) {
        EXPECT_EQ(look.link, skinLinkColor(skinById(skin), dark)) << skin;
        continue;
      }
      const QRgb page = opaqueOver(look.pageColor, 0xFF000000);
      EXPECT_GE(contrastRatio(look.link, page), 5.5) << skin << " " << dark;
      EXPECT_GE(contrastRatio(look.link, opaqueOver(look.surface, page)), 5.5)
          << skin << " " << dark;
    }
  }
}

TEST_F(SignInLayoutsTest, TheBrandAndOrbButtonsUseTheBrandColourAndItsSecondTone) {
  EXPECT_EQ(brandButtonTextColor(), foregroundForAccent(defaultBrandColor()));
  const SignInPageLook brand = lookOf("brand", false);
  EXPECT_EQ(brand.buttonColours, (std::array<QRgb, 2>{defaultBrandColor(), accentColor()}));
  EXPECT_EQ(brand.buttonText, brandButtonTextColor());
  EXPECT_EQ(brand.bodyGradient, brandGradientColors(false));
  EXPECT_EQ(brand.appBarForeground, onBrandGradientColor(false));
  const SignInPageLook orb = lookOf("orb", false);
  EXPECT_EQ(orb.buttonColours, brand.buttonColours);
  EXPECT_EQ(orb.textPrimary, 0xFF1B2140u);
  EXPECT_EQ(qAlpha(orb.cardFill), qRound(0.85 * 255));
  EXPECT_EQ(orb.bodyGradient, (std::array<QRgb, 2>{0xFFEAF1FF, 0xFFFFFFFF}));
  // A pale user colour turns the brand button's text dark.
  setAppUserBrandColor(0xFFFFF5C0);
  EXPECT_EQ(brandButtonTextColor(), foregroundForAccent(0xFFFFF5C0));
  EXPECT_NE(brandButtonTextColor(), 0xFFFFFFFFu);
  setAppUserBrandColor(std::nullopt);
}

}  // namespace
}  // namespace vusk::ui
