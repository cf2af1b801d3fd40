// The home shells' sizes and texts without a scene: the wide/narrow threshold, the wide
// layout's panel and hero, the narrow layout's caption reserve, hero and shrink, the shield
// shell's margin, node panel and orb, the classic shell's narrow gap, the detail line under a
// status title, and the brand button's border and label size.

#include <gtest/gtest.h>

#include "screens/home/shells/home_layouts.h"

namespace vusk::screens::home {
namespace {

TEST(HomeShellLayouts, WideFromSixForty_By_FourTwenty) {
  struct Case {
    double w, h;
    bool wide;
  };
  const Case cases[] = {
      {640, 420, true}, {639, 420, false}, {640, 419, false}, {1200, 800, true}, {400, 820, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isWideHomeLayout(c.w, c.h), c.wide) << c.w << "x" << c.h;
}

TEST(HomeShellLayouts, WidePanelAndHero) {
  EXPECT_DOUBLE_EQ(wideHomePanelWidth(600), 340);
  EXPECT_DOUBLE_EQ(wideHomePanelWidth(800), 360);
  EXPECT_DOUBLE_EQ(wideHomePanelWidth(1200), 440);
  // min(h − 130, 0.7 w) within 100..280.
  EXPECT_DOUBLE_EQ(wideHomeHeroSize(500, 330), 200);
  EXPECT_DOUBLE_EQ(wideHomeHeroSize(200, 600), 140);
  EXPECT_DOUBLE_EQ(wideHomeHeroSize(500, 150), 100);  // a very low area stays 100
  EXPECT_DOUBLE_EQ(wideHomeHeroSize(2000, 2000), 280);
}

TEST(HomeShellLayouts, NarrowReserveHeroAndShrink) {
  EXPECT_NEAR(narrowCaptionReserve(1.0), 129.8, 1e-9);
  EXPECT_NEAR(narrowCaptionReserve(1.2), 56 + 73.8 * 1.2, 1e-9);
  EXPECT_NEAR(narrowHeroMinHeight(1.0), (129.8 + 100) * 0.8, 1e-9);
  // Full hero: 0.56 of the width, up to 220; compact: 0.42, up to 260.
  EXPECT_DOUBLE_EQ(narrowHomeHeroSize(400, 600, 1.0, false), 220);
  EXPECT_NEAR(narrowHomeHeroSize(300, 600, 1.0, false), 168, 1e-9);
  EXPECT_NEAR(narrowHomeHeroSize(400, 600, 1.0, true), 168, 1e-9);
  EXPECT_DOUBLE_EQ(narrowHomeHeroSize(1000, 1000, 1.0, true), 260);
  EXPECT_DOUBLE_EQ(narrowHomeHeroSize(400, 150, 1.0, false), 100);
  EXPECT_NEAR(narrowHomeHeroSize(400, 300, 1.0, false), 300 - 129.8, 1e-9);
  EXPECT_DOUBLE_EQ(shrinkToFitScale(500, 600), 1);
  EXPECT_DOUBLE_EQ(shrinkToFitScale(600, 570), 0.95);
  // Never so small that an 11 px text is drawn under 10 px.
  EXPECT_DOUBLE_EQ(shrinkToFitScale(1000, 500), 10.0 / 11);
}

TEST(HomeShellLayouts, ShieldMarginPanelAndOrb) {
  EXPECT_DOUBLE_EQ(shieldWideMargin(1200), 80);
  EXPECT_NEAR(shieldNodePanelWidth(1200), 436.8, 1e-9);
  EXPECT_DOUBLE_EQ(shieldWideMargin(700), 16);
  EXPECT_DOUBLE_EQ(shieldNodePanelWidth(700), 340);  // 668 × 0.42 = 280.56, raised to 340
  EXPECT_DOUBLE_EQ(shieldOrbDiameter(300, 330), 240);
  EXPECT_DOUBLE_EQ(shieldOrbDiameter(300, 150), 160);
  EXPECT_DOUBLE_EQ(shieldOrbDiameter(900, 900), 380);
}

TEST(HomeShellLayouts, ClassicNarrowGapFollowsWindowHeight) {
  struct Case {
    double h, gap;
  };
  const Case cases[] = {{600, 8}, {690, 8}, {771, 24}, {852, 40}, {1000, 40}};
  for (const Case& c : cases) EXPECT_NEAR(classicNarrowGap(c.h), c.gap, 1e-9) << c.h;
}

TEST(HomeShellTexts, DetailLine) {
  const QString connected = QStringLiteral("Connected");
  const QString time = QStringLiteral("00:05:07");
  EXPECT_EQ(homeDetailLine(false, false, QStringLiteral("Disconnected"), {}, connected), " ");
  EXPECT_EQ(homeDetailLine(true, true, QStringLiteral("Direct · not proxied"), time, connected),
            time);
  EXPECT_EQ(homeDetailLine(true, false, connected, time, connected), time);
  EXPECT_EQ(homeDetailLine(true, false, QStringLiteral("Japan · Line 2"), time, connected),
            QStringLiteral("Japan · Line 2  ·  00:05:07"));
  EXPECT_EQ(homeStateWordKey(true, true), "directNotProxied");
  EXPECT_EQ(homeStateWordKey(true, false), "connected");
  EXPECT_EQ(homeStateWordKey(false, false), "disconnected");
}

TEST(HomeShellTexts, BrandDiscBorderAndLabelSize) {
  EXPECT_FALSE(brandDiscHasBorder(0xFF2563EB));
  EXPECT_TRUE(brandDiscHasBorder(0xFFF2F4F8));  // next to white
  EXPECT_DOUBLE_EQ(brandLabelSize(50), 11);
  EXPECT_DOUBLE_EQ(brandLabelSize(120), 14.4);
  EXPECT_DOUBLE_EQ(brandLabelSize(300), 20);
}

}  // namespace
}  // namespace vusk::screens::home
