// The active skin's id rules, the colour, radius and divider remaps over real skins, the section
// frames, the skin answers and the per-skin component registry.

#include <gtest/gtest.h>

#include <vector>

#include "settings_actions/settings_holders.h"
#include "ui_kit/skins/remaps.h"
#include "ui_kit/skins/skin_answers.h"
#include "ui_kit/skins/skin_components.h"
#include "ui_kit/theme/accent_theme.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/palettes.h"

namespace vusk::ui {
namespace {

// Checks the skin answers in C++ alone, without QML, by setting process-wide state and comparing
// what the remaps, link colours, app bar styles and component registry return. Some functions read
// the active skin and brightness, others take a skin or brightness as an argument, and several
// also depend on the brand colour. A test therefore has to set each of these it relies on before
// it asks. The fixture resets them on both sides of a test, to this build's skin, a fixed blue
// brand colour and dark.
class SkinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setBuildTimeSkinId(kBuildTimeSkinId);
    setBuildTimeBrandColorText("2563EB");
    setAppUserBrandColor(std::nullopt);
    setDarkActive(true);
    clearSkinComponents();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(SkinsTest, BuildIdIsTrimmedAndComparedWithoutCase) {
  struct Case {
    const char* id;
    const char* skin;
  };
  // Tabs and newlines are trimmed as well as spaces, so "\tIOS\n" becomes ios. The whole id must
  // match: "shield2" is not taken for shield, and an unknown id falls back to classic.
  for (const auto& c : std::vector<Case>{{" Shield ", "shield"},
                                         {"\tIOS\n", "ios"},
                                         {"plain", "plain"},
                                         {"", "classic"},
                                         {"   ", "classic"},
                                         {"neon", "classic"},
                                         {"shield2", "classic"}}) {
    setBuildTimeSkinId(c.id);
    EXPECT_EQ(activeSkin().id, c.skin) << "'" << c.id << "'";
  }
}

TEST_F(SkinsTest, ClassicRemapsAreTheIdentity) {
  // Brand and orb have no palette either, so they take the same path as classic and the stock
  // values come back unchanged.
  for (const char* id : {"classic", "brand", "orb"}) {
    setBuildTimeSkinId(id);
    for (bool dark : {true, false}) {
      setDarkActive(dark);
      EXPECT_FALSE(isSkinActive()) << id;
      EXPECT_EQ(remapColor(0xFF29C9F2), 0xFF29C9F2u) << id;
      EXPECT_EQ(remapRadius(20), 20) << id;
      EXPECT_EQ(dividerOrColor(0xFFE0E5EC), 0xFFE0E5ECu) << id;
      EXPECT_EQ(skinDividerColor(), skinBorderColor()) << id;
    }
  }
}

TEST_F(SkinsTest, ShieldRemaps) {
  setBuildTimeSkinId("shield");
  // Shield has one palette for both brightnesses, so each expectation must hold in both passes.
  for (bool dark : {true, false}) {
    setDarkActive(dark);
    struct Case {
      double stock, want;
    };
    // From 16 up the large radius 20 applies, from 8 the medium 16, from 6 the small 10, and
    // anything below 6 stays. So 14 and 8 both become 16, while 5 remains 5.
    for (const auto& c : std::vector<Case>{{16, 20}, {14, 16}, {6, 10}, {5, 5}, {28, 20}, {8, 16}})
      EXPECT_EQ(remapRadius(c.stock), c.want) << c.stock;
    const SkinPalette& p = shieldPalette();
    EXPECT_EQ(remapColor(0x8029C9F2), 0x8029C9F2u);  // another alpha: not a stock colour
    // One step off the stock 0xFFF4F7FE is enough to be left alone; the match is exact, not by
    // nearness.
    EXPECT_EQ(remapColor(0xFFF4F7FD), 0xFFF4F7FDu);
    EXPECT_EQ(remapColor(0xFF29C9F2), *p.accent);
    EXPECT_EQ(remapColor(0xFFFAFBFD), *p.background);
    EXPECT_EQ(remapColor(0xFFF4F7FE), *p.background);
    EXPECT_EQ(remapColor(0xFFF5F5F5), *p.surfaceVariant);
    // No divider in the shield palette: the border token.
    EXPECT_EQ(dividerOrColor(0xFFE0E5EC), *p.border);
  }
}

TEST_F(SkinsTest, DividerIsTransparentUnderIosAndTheBorderElsewhere) {
  setDarkActive(false);
  setBuildTimeSkinId("ios");
  // Full transparency is a real answer here, not a sign of a missing divider: dividerOrColor
  // returns it instead of the colour it was given.
  EXPECT_EQ(skinDividerColor(), 0x00000000u);
  EXPECT_EQ(dividerOrColor(0xFFE0E5EC), 0x00000000u);
  for (const char* id : {"aurora", "plain", "shield"}) {
    setBuildTimeSkinId(id);
    EXPECT_EQ(skinDividerColor(), skinBorderColor()) << id;
  }
}

TEST_F(SkinsTest, SectionFramesOfTheTwoIconStyles) {
  // The values are inset, fill and radius, and the argument is true for dark. Shield is active
  // here, so these frames do not depend on the active skin.
  EXPECT_EQ(skinCard(false), (SectionFrame{16, 0xFFFFFFFF, 10}));
  EXPECT_EQ(skinCard(true), (SectionFrame{16, 0xFF1C1C1E, 10}));
  EXPECT_EQ(skinFlatCard(false), (SectionFrame{0, 0xFFFFFFFF, 0}));
  EXPECT_EQ(skinFlatCard(true), (SectionFrame{0, 0xFF242424, 0}));
  EXPECT_EQ(skinById("ios").iconStyle, SkinIconStyle::systemIconStyle);
  EXPECT_EQ(skinById("plain").iconStyle, SkinIconStyle::iconFontStyle);
  for (const char* id : {"aurora", "brand", "classic", "orb", "shield"})
    EXPECT_EQ(skinById(id).iconStyle, SkinIconStyle::none) << id;
}

TEST_F(SkinsTest, LinkColours) {
  const SkinPalette& shield = shieldPalette();
  EXPECT_EQ(skinLinkColor(skinById("shield"), false), *shield.accent);
  EXPECT_EQ(skinLinkColor(skinById("shield"), true), *shield.accent);
  EXPECT_EQ(skinLinkColor(skinById("brand"), true), accentBaseColor(true));
  EXPECT_EQ(skinLinkColor(skinById("orb"), false), accentBaseColor(false));
  // This is the blue that follows the brand colour; with no brand colour the same skin answers
  // 0xFF34D3B5, as checked below.
  EXPECT_EQ(skinLinkColor(skinById("aurora"), true), 0xFF6692F1u);
  setBuildTimeSkinId("classic");
  for (bool dark : {true, false}) {
    setDarkActive(dark);
    const QRgb link = skinLinkColor(skinById("classic"), dark);
    if (dark) {
      EXPECT_EQ(link, 0xFF29C9F2u);
    } else {  // the stock accent's hue, deep enough to read on the light page
      // The tolerance leaves room for rounding to 8-bit channels when the colour is deepened.
      EXPECT_NEAR(toHsl(link).hue, toHsl(0xFF29C9F2).hue, 2);
      EXPECT_GE(contrastRatio(link, 0xFFFFFFFF), 4.5);
    }
  }
  // Without a brand colour the fixed accents switch with the screen's brightness.
  setBuildTimeBrandColorText("zz");
  // "zz" is no hex colour and the fixture has cleared the user's choice, so no brand colour is
  // left from either source.
  struct Case {
    const char* skin;
    QRgb dark, light;
  };
  for (const auto& c : std::vector<Case>{{"aurora", 0xFF34D3B5, 0xFF07745F},
                                         {"ios", 0xFF0A84FF, 0xFF007AFF},
                                         {"plain", 0xFF4582E6, 0xFF0052D9}}) {
    // The loop above left the brightness at light, so the dark answer can only come from the
    // argument.
    EXPECT_EQ(skinLinkColor(skinById(c.skin), true), c.dark) << c.skin;
    EXPECT_EQ(skinLinkColor(skinById(c.skin), false), c.light) << c.skin;
  }
}

TEST_F(SkinsTest, AppBarStyles) {
  // The names describe the bar, not its content: a dark bar needs light content and a light bar
  // dark content.
  const auto dark = StatusBarStyle::lightContent, light = StatusBarStyle::darkContent;
  EXPECT_EQ(skinAppBarStyle(skinById("shield"), false), dark);
  EXPECT_EQ(skinAppBarStyle(skinById("aurora"), false), light);
  EXPECT_EQ(skinAppBarStyle(skinById("aurora"), true), dark);
  EXPECT_EQ(skinAppBarStyle(skinById("ios"), true), dark);
  EXPECT_EQ(skinAppBarStyle(skinById("classic"), false), light);
  EXPECT_EQ(skinAppBarStyle(skinById("orb"), true), std::nullopt);
  // "brand" follows the text colour on its gradient: white on #2563EB and its dark form.
  EXPECT_EQ(onBrandGradientColor(false), kWhite);
  // White text on the gradient means light content, so brand answers as a dark bar even in light
  // mode.
  EXPECT_EQ(skinAppBarStyle(skinById("brand"), false), dark);
  setAppUserBrandColor(0xFFFFE082);  // a pale brand colour takes the dark text in light mode
  EXPECT_EQ(onBrandGradientColor(false), kDarkAccentText);
  EXPECT_EQ(skinAppBarStyle(skinById("brand"), false), light);
  // In dark mode the text is chosen for the brand colour already mixed toward black, so a pale
  // colour need not get the same text as in light mode.
  EXPECT_EQ(onBrandGradientColor(true), foregroundForAccent(mixTowardBlack(0xFFFFE082, 0.35)));
  // "plain" follows its onAccent: without a brand colour white in both brightnesses.
  setAppUserBrandColor(std::nullopt);
  // Clearing the user's colour alone would bring back the build's 2563EB, so the build text has to
  // go too.
  setBuildTimeBrandColorText("");
  EXPECT_EQ(skinAppBarStyle(skinById("plain"), false), dark);
}

TEST_F(SkinsTest, ComponentRegistryAnswersNoneForAnAbsentPiece) {
  EXPECT_EQ(activeSkinComponent(SkinScreenPart::homeShell), std::nullopt);
  const QUrl shell(QStringLiteral("qrc:/Vusk/Home/ShieldHomeShell.qml"));
  registerSkinComponent("shield", SkinScreenPart::homeShell, shell);
  EXPECT_EQ(activeSkinComponent(SkinScreenPart::homeShell), shell);
  // A piece is registered for one skin and one part: neither another part of shield nor the same
  // part of ios finds it.
  EXPECT_EQ(activeSkinComponent(SkinScreenPart::navigationBar), std::nullopt);
  EXPECT_EQ(skinComponent("ios", SkinScreenPart::homeShell), std::nullopt);
  // Registering an empty URL withdraws the piece; the answer is then nullopt, not an empty URL.
  registerSkinComponent("shield", SkinScreenPart::homeShell, QUrl());
  EXPECT_EQ(activeSkinComponent(SkinScreenPart::homeShell), std::nullopt);
  EXPECT_EQ(skinScreenPartFromName("planCard"), SkinScreenPart::planCard);
  EXPECT_EQ(skinScreenPartFromName("nope"), std::nullopt);
}

}  // namespace
}  // namespace vusk::ui
