// Styling reads in the stock look and under a skin (no scene).

#include <gtest/gtest.h>

#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/palettes.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/styling.h"

namespace vusk::ui {
namespace {

class Styling : public ::testing::Test {
 protected:
  void TearDown() override {
    setBuildTimeSkinId(kBuildTimeSkinId);
    setDarkActive(true);
  }
};

TEST_F(Styling, StockLookDefaults) {
  setBuildTimeSkinId("classic");
  ASSERT_FALSE(isSkinActive());
  EXPECT_EQ(skinAwareTextColor(true), 0xFFFFFFFFu);
  EXPECT_EQ(skinAwareTextColor(false), 0xFF2A2550u);
  EXPECT_EQ(radiusLargeOr18(), 18);
  EXPECT_EQ(zeroWhenSkinned(12), 12);
  // No view, so no scope: the stock accent and white on it.
  EXPECT_EQ(accentColorOf(nullptr), 0xFF29C9F2u);
  EXPECT_EQ(onAccentColorOf(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(accentScopeOf(nullptr), std::nullopt);
}

TEST_F(Styling, AccentInkReadsOnTheLightStockCard) {
  setBuildTimeSkinId("classic");
  // Light: the pale stock accent deepened in tone until it reads on the card's tint; its hue kept.
  const QRgb ink = accentInk(kStockAccent, false);
  EXPECT_NE(ink, kStockAccent);
  EXPECT_GE(contrastRatio(ink, 0xFFEAF6FD), 5.2);
  EXPECT_NEAR(toHsl(ink).hue, toHsl(kStockAccent).hue, 2);
  // An accent that already reads stays; so does every accent in dark.
  EXPECT_EQ(accentInk(0xFF1B2140, false), 0xFF1B2140u);
  EXPECT_EQ(accentInk(kStockAccent, true), kStockAccent);
  // Under a skin the accent reads as a small text on the skin's tiles and on its page (the
  // shield's, a backdrop whose light end lies under faint white tiles); one that reads stays.
  setBuildTimeSkinId("shield");
  const QRgb shieldInk = accentInk(kStockAccent, false);
  EXPECT_EQ(shieldInk, accentInk(kStockAccent, true));
  for (QRgb under : {opaqueOver(skinSurfaceVariantColor(), kWhite),
                     tintOver(kWhite, pageBackgroundColor(), 0.06)})
    EXPECT_GE(contrastRatio(shieldInk, under), 4.5) << std::hex << under;
  EXPECT_NEAR(toHsl(shieldInk).hue, toHsl(kStockAccent).hue, 2);
  EXPECT_EQ(accentInk(0xFFFFFFFF, false), 0xFFFFFFFFu);
  setBuildTimeSkinId("ios");
  for (const bool dark : {false, true}) {
    setDarkActive(dark);
    const QRgb own = skinAccentColor();
    EXPECT_GE(contrastRatio(accentInk(own, dark), opaqueOver(skinSurfaceVariantColor(), kWhite)),
              4.5);
  }
}

TEST_F(Styling, UnderASkinTheTokensAnswer) {
  setBuildTimeSkinId("shield");
  ASSERT_TRUE(isSkinActive());
  EXPECT_EQ(skinAwareTextColor(false), skinTextPrimaryColor());
  EXPECT_EQ(radiusLargeOr18(), skinRadiusLarge());
  EXPECT_EQ(zeroWhenSkinned(12), 0);
}

TEST_F(Styling, OutsideAScopeTheLightSkinsTakeTheirOwnAccent) {
  for (const char* id : {"aurora", "ios", "plain"}) {
    setBuildTimeSkinId(id);
    for (bool dark : {false, true}) {
      setDarkActive(dark);
      const SkinPalette* p = activePalette();
      ASSERT_TRUE(p && p->accent && p->onAccent) << id;
      EXPECT_EQ(accentColorOf(nullptr), *p->accent) << id << dark;
      EXPECT_EQ(onAccentColorOf(nullptr), *p->onAccent) << id << dark;
    }
  }
  for (const char* id : {"shield", "brand", "orb"}) {
    setBuildTimeSkinId(id);
    EXPECT_EQ(accentColorOf(nullptr), 0xFF29C9F2u) << id;
  }
}

TEST_F(Styling, AccentTintKeepsTheFallbackForTheStockAccent) {
  for (int alpha : {0, 38, 255}) EXPECT_EQ(accentTint(0xFF29C9F2, 0x2629C9F2, alpha), 0x2629C9F2u);
  EXPECT_EQ(accentTint(0xFF7C5CFF, 0x2629C9F2, 38), 0x267C5CFFu);
  EXPECT_EQ(accentTint(0x807C5CFF, 0, 255), 0xFF7C5CFFu);  // the alpha is replaced, not scaled
}

TEST_F(Styling, CardGradientAndTheSharedCardLook) {
  setBuildTimeSkinId("classic");
  // Light: white to a tenth of the way towards the accent; the stock accent has its own tint.
  EXPECT_EQ(cardGradient(false, 0xFF7C5CFF), (CardGradient{true, 0xFFFFFFFF, 0xFFF2EFFF}));
  EXPECT_EQ(cardGradient(false, kStockAccent).to, 0xFFEAF6FDu);
  // Dark: the accent at alpha 38 (the stock tint for the stock accent) to white at alpha 20.
  EXPECT_EQ(cardGradient(true, 0xFF7C5CFF), (CardGradient{true, 0x267C5CFF, 0x14FFFFFF}));
  EXPECT_EQ(cardGradient(true, kStockAccent).from, 0x2629C9F2u);
  const CardLook stock = sharedCardLook(true, 0xFF7C5CFF);
  EXPECT_EQ(stock.radius, 18);
  EXPECT_EQ(stock.border, 0x4D7C5CFFu);  // 30 %
  ASSERT_EQ(stock.shadows.size(), 1u);
  EXPECT_EQ(stock.shadows[0], (BoxShadow{0x1F7C5CFF, 0, 0, 20, -6}));
  EXPECT_EQ(sharedCardLook(false, 0xFF7C5CFF).border, 0x387C5CFFu);  // 22 %

  // Under a skin the card is flat in the skin's card colour with the skin's frame.
  setBuildTimeSkinId("shield");
  const CardGradient flat = cardGradient(false, 0xFF7C5CFF);
  EXPECT_FALSE(flat.diagonal);
  EXPECT_EQ(flat.from, skinCardColor());
  EXPECT_EQ(flat.to, skinCardColor());
  const CardLook skinned = sharedCardLook(false, 0xFF7C5CFF);
  EXPECT_EQ(skinned.radius, skinRadiusLarge());
  EXPECT_EQ(skinned.shadows, skinCardShadows());
}

// The muted ink of a card's hints: on both ends of the stock gradient, over the raised surface
// (in dark with the backdrop's glow), at 5.2:1; under a skin the skin's own secondary text.
TEST_F(Styling, CardMutedInkReadsOnBothEndsOfTheGradient) {
  setBuildTimeSkinId("classic");
  for (const bool dark : {false, true}) {
    for (const QRgb accent : {kStockAccent, QRgb(0xFF7C5CFF), QRgb(0xFF2563EB)}) {
      const QRgb ink = cardMutedInk(dark, accent);
      EXPECT_EQ(qAlpha(ink), 255) << dark;
      const CardGradient g = cardGradient(dark, accent);
      const QRgb raised = opaqueOver(skinSurfaceVariantColor(), dark ? 0xFF000000u : 0xFFFFFFFFu);
      const QRgb under = dark ? tintOver(0xFFFFFFFF, raised, 0.10) : raised;
      for (const QRgb end : {g.from, g.to})
        EXPECT_GE(contrastRatio(ink, opaqueOver(end, under)), 5.2) << dark << " " << accent;
    }
  }
  setBuildTimeSkinId("shield");
  EXPECT_EQ(cardMutedInk(true, 0xFF7C5CFF), skinTextSecondaryColor());
}

// The tone a card's text reads least on: the lighter of the stock gradient's ends in dark, the
// darker in light; under a skin the skin's card colour.
TEST_F(Styling, CardSurfaceIsTheGradientsEndATextReadsLeastOn) {
  setBuildTimeSkinId("classic");
  for (const bool dark : {false, true}) {
    setDarkActive(dark);
    for (const QRgb accent : {kStockAccent, QRgb(0xFF7C5CFF)}) {
      const CardGradient g = cardGradient(dark, accent);
      const QRgb raised = opaqueOver(skinSurfaceVariantColor(), dark ? 0xFF000000u : 0xFFFFFFFFu);
      const QRgb under = dark ? tintOver(0xFFFFFFFF, raised, 0.10) : raised;
      const QRgb ends[] = {opaqueOver(g.from, under), opaqueOver(g.to, under)};
      const QRgb surface = cardSurface(dark, accent);
      EXPECT_TRUE(surface == ends[0] || surface == ends[1]) << dark;
      for (const QRgb end : ends) {
        if (dark)
          EXPECT_GE(relativeLuminance(surface), relativeLuminance(end));
        else
          EXPECT_LE(relativeLuminance(surface), relativeLuminance(end));
      }
    }
  }
  setBuildTimeSkinId("shield");
  EXPECT_EQ(cardSurface(true, 0xFF7C5CFF), skinCardColor());
}

// The ink on a fill: the preferred one while it reaches 4.5:1 (3:1 large), else the better of
// the two texts; a translucent fill is seen over what lies behind it.
TEST_F(Styling, InkOnAFillKeepsThePreferredInkWhileItReads) {
  constexpr QRgb kDark = 0xFF1B2140, kLight = 0xFFFFFFFF, kWhiteBehind = 0xFFFFFFFF,
                 kBlackBehind = 0xFF000000;
  struct Case {
    QRgb fill, preferred;
    bool large;
    QRgb behind, expected;
  } const cases[] = {
      // ios blue and white: 4.02:1, enough for large text only; for small text neither reaches
      // 4.5:1 and white still reads better than the dark text (3.8:1).
      {0xFF007AFF, kLight, true, kWhiteBehind, kLight},
      {0xFF007AFF, kDark, false, kWhiteBehind, kLight},
      // The stock cyan and white: 1.96:1, the dark text instead.
      {0xFF29C9F2, kLight, true, kWhiteBehind, kDark},
      // A deep accent keeps white; a dark preferred ink on it gives way to white.
      {0xFF0A3D91, kLight, false, kWhiteBehind, kLight},
      {0xFF0A3D91, 0xFF3A2A00, true, kWhiteBehind, kLight},
      // A preferred ink that is neither text stays while it reads.
      {0xFFFFD60A, 0xFF3A2A00, false, kWhiteBehind, 0xFF3A2A00},
      // ios blue at 40 %: pale over white (dark text), deep over black (white kept).
      {0x66007AFF, kLight, true, kWhiteBehind, kDark},
      {0x66007AFF, kLight, true, kBlackBehind, kLight},
      // A translucent ink is seen over the fill: white at 30 % on the deep accent fails.
      {0xFF0A3D91, 0x4DFFFFFF, true, kWhiteBehind, kLight},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inkOn(c.fill, c.preferred, c.large, kDark, kLight, c.behind), c.expected)
        << std::hex << c.fill << " " << c.preferred << " " << c.large << " " << c.behind;
  }
}

// The skin's own texts: the light look's primary text as the dark ink, the dark look's as the
// light one; a skin of one dark form takes #1B2140 as its dark ink, the stock look #1B2140 and
// white.
TEST_F(Styling, InkOnAFillTakesTheSkinsTexts) {
  // Copies: a palette's builder keeps one brightness at a time.
  const QRgb iosLightText = *iosPalette(false).textPrimary;
  const QRgb iosDarkText = *iosPalette(true).textPrimary;
  const QRgb shieldText = *shieldPalette().textPrimary;
  struct Case {
    const char* skin;
    QRgb darkInk, lightInk;
  } const cases[] = {
      {"ios", iosLightText, iosDarkText},
      {"shield", kDarkAccentText, shieldText},
      {"classic", kDarkAccentText, kWhite},
  };
  for (const Case& c : cases) {
    setBuildTimeSkinId(c.skin);
    for (const bool dark : {false, true}) {
      setDarkActive(dark);
      SCOPED_TRACE(std::string(c.skin) + (dark ? " dark" : " light"));
      EXPECT_EQ(inkOn(0xFF29C9F2, kWhite, true), c.darkInk);
      EXPECT_EQ(inkOn(0xFF0A3D91, 0xFF3A2A00, true), c.lightInk);
      EXPECT_EQ(inkOn(0xFF007AFF, kWhite, true), kWhite);
    }
  }
}

TEST_F(Styling, GlassQualityOfTheMode) {
  EXPECT_EQ(glassQualityOf(LiquidGlassMode::ultra), LiquidGlassQuality::ultra);
  EXPECT_EQ(glassQualityOf(LiquidGlassMode::standard), LiquidGlassQuality::standard);
  EXPECT_EQ(glassQualityOf(LiquidGlassMode::off), LiquidGlassQuality::standard);
}

}  // namespace
}  // namespace vusk::ui
