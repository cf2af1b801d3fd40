// Styling reads in the stock look and under a skin (no scene).

#include <gtest/gtest.h>

#include "ui_kit/theme/colour_math.h"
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
  EXPECT_GE(contrastRatio(ink, 0xFFEAF6FD), 4.5);
  EXPECT_NEAR(toHsl(ink).hue, toHsl(kStockAccent).hue, 2);
  // An accent that already reads stays; so does every accent in dark.
  EXPECT_EQ(accentInk(0xFF1B2140, false), 0xFF1B2140u);
  EXPECT_EQ(accentInk(kStockAccent, true), kStockAccent);
  // Under a skin its own accent is the ink.
  setBuildTimeSkinId("shield");
  EXPECT_EQ(accentInk(kStockAccent, false), kStockAccent);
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

TEST_F(Styling, GlassQualityOfTheMode) {
  EXPECT_EQ(glassQualityOf(LiquidGlassMode::ultra), LiquidGlassQuality::ultra);
  EXPECT_EQ(glassQualityOf(LiquidGlassMode::standard), LiquidGlassQuality::standard);
  EXPECT_EQ(glassQualityOf(LiquidGlassMode::off), LiquidGlassQuality::standard);
}

}  // namespace
}  // namespace vusk::ui
