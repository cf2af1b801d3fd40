// The account form controls' and traffic record parts' rules, in the stock look and under a
// skin (no scene).

#include <gtest/gtest.h>

#include "ui_kit/controls/cover_image.h"
#include "ui_kit/controls/form_controls.h"
#include "ui_kit/theme/colour_blend.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {
namespace {

// The colour and radius functions read the current skin and brightness, which outlive a test, so
// both are put back after each one. The tests outside this fixture use plain inputs and set
// neither.
class FormControls : public ::testing::Test {
 protected:
  void TearDown() override {
    setBuildTimeSkinId(kBuildTimeSkinId);
    setDarkActive(true);
  }
};

// The value is divided by 1024 until it drops below that or reaches TB, the last unit, so 1024 TB
// stays as it is. It then gets two decimals below 10, one below 100 and none from there: 1536 /
// 1024 = 1.5 prints as "1.50 KB". Zero and negative counts print as "0 B".
TEST(FormControlsBytes, Table) {
  const double k = 1024, m = k * k, g = m * k, t = g * k;
  struct Case {
    double bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},          {-5, "0 B"},           {1, "1.00 B"},         {99.5, "99.5 B"},
      {100, "100 B"},      {1023, "1023 B"},      {1024, "1.00 KB"},     {1536, "1.50 KB"},
      {10 * k, "10.0 KB"}, {10 * m, "10.0 MB"},   {150 * m, "150 MB"},   {2.25 * g, "2.25 GB"},
      {3 * t, "3.00 TB"},  {1024 * t, "1024 TB"}, {5000 * t, "5000 TB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatTrafficBytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
  EXPECT_EQ(trafficRateLabel(QStringLiteral("1.5")), QStringLiteral("Rate: 1.5x"));
  EXPECT_EQ(totalText(), QStringLiteral("Total"));
}

TEST_F(FormControls, StockLookFallbacks) {
  setBuildTimeSkinId("classic");
  ASSERT_FALSE(isSkinActive());
  // In the dark look the muted tone reads 4.5:1 on the raised fields it labels.
  setDarkActive(true);
  EXPECT_GE(contrastRatio(mutedTextColor(), skinSurfaceVariantColor()), 4.5);
  EXPECT_EQ(qAlpha(mutedTextColor()), 0xFF);
  setDarkActive(false);
  // In the light look the tone is a fixed value, so it is compared exactly rather than by
  // contrast.
  EXPECT_EQ(mutedTextColor(), 0xFF636C81u);
  EXPECT_EQ(cardRadius(), 14);
}

TEST_F(FormControls, AccountFieldOutlineByState) {
  // The arguments are focus, then error. Focus alone decides the width and an error overrides the
  // colour, so a field with both is 1.4 wide in the danger colour. The rule is the same with and
  // without a skin.
  for (const char* skin : {"classic", "shield"}) {
    setBuildTimeSkinId(skin);
    EXPECT_EQ(authFieldOutline(false, false), (FieldOutline{1.0, skinBorderColor()})) << skin;
    EXPECT_EQ(authFieldOutline(true, false), (FieldOutline{1.4, skinAccentColor()})) << skin;
    EXPECT_EQ(authFieldOutline(false, true), (FieldOutline{1.0, skinDangerColor()})) << skin;
    EXPECT_EQ(authFieldOutline(true, true), (FieldOutline{1.4, skinDangerColor()})) << skin;
  }
}

TEST_F(FormControls, ThemeFieldOutlineAndFillFollowTheBrightness) {
  setBuildTimeSkinId("classic");
  // The colours handed in differ from each other, so a result shows which one was picked. In the
  // dark look the idle outline, the fill and the page background come from the caller; in the
  // light look they are fixed values. Focus and error colours come from the caller in both.
  const FormFieldColours c{
      .outline = 0xFF444444, .primary = 0xFF2563EB, .error = 0xFFE53935, .container = 0xFF1C1C1E};
  EXPECT_EQ(formFieldOutline(false, false, true, c), (FieldOutline{1.0, 0xFF444444}));
  EXPECT_EQ(formFieldOutline(false, false, false, c), (FieldOutline{1.0, 0xFFE0E5EC}));
  EXPECT_EQ(formFieldOutline(true, false, false, c), (FieldOutline{1.5, 0xFF2563EB}));
  EXPECT_EQ(formFieldOutline(false, true, true, c), (FieldOutline{1.0, 0xFFE53935}));
  EXPECT_EQ(formFieldOutline(true, true, false, c), (FieldOutline{1.5, 0xFFE53935}));
  EXPECT_EQ(formFieldFill(true, c), 0xFF1C1C1Eu);
  EXPECT_EQ(formFieldFill(false, c), 0xFFF5F7FAu);
  EXPECT_EQ(formPageBackground(true, 0xFF101010), 0xFF101010u);
  EXPECT_EQ(formPageBackground(false, 0xFF101010), 0xFFFAFBFDu);
}

TEST_F(FormControls, PrimaryButtonTakesPressesOnlyWithAnActionAndNotLoading) {
  setBuildTimeSkinId("classic");
  // The arguments are whether there is an action, whether it is loading, and whether a trailing
  // icon is wanted.
  const PrimaryButtonLook idle = primaryButtonLook(true, false, true);
  EXPECT_TRUE(idle.enabled);
  EXPECT_FALSE(idle.showsProgress);
  EXPECT_FALSE(idle.flat);
  EXPECT_EQ(idle.fillFrom, skinAccentColor());
  EXPECT_EQ(idle.fillTo, skinAccentSecondaryColor());
  EXPECT_EQ(idle.labelSize, 15.5);
  EXPECT_EQ(idle.labelWeight, 700);
  EXPECT_TRUE(idle.showsTrailingIcon);
  // Stops the test on a wrong count, since the next checks index into the list. The accent shadow
  // comes first, the secondary one after it.
  ASSERT_EQ(idle.shadows.size(), 2u);
  EXPECT_EQ(idle.shadows[0], (BoxShadow{withOpacity(skinAccentColor(), 0.35), 0, 6, 22, 0}));
  EXPECT_EQ(idle.shadows[1],
            (BoxShadow{withOpacity(skinAccentSecondaryColor(), 0.28), 0, 0, 26, -6}));
  EXPECT_EQ(idle.radius, skinRadiusMedium());

  // With an action while loading: the ring and no press, on the full colours so that the ring
  // stays readable.
  const PrimaryButtonLook loading = primaryButtonLook(true, true, false);
  EXPECT_FALSE(loading.enabled);
  EXPECT_TRUE(loading.showsProgress);
  EXPECT_EQ(loading.fillFrom, skinAccentColor());
  // Without an action and not loading: the disabled colours and no shadow.
  const PrimaryButtonLook none = primaryButtonLook(false, false, false);
  EXPECT_FALSE(none.enabled);
  EXPECT_FALSE(none.showsProgress);
  EXPECT_EQ(none.fillFrom, withOpacity(skinAccentColor(), 0.35));
  EXPECT_EQ(none.fillTo, withOpacity(skinAccentSecondaryColor(), 0.35));
  EXPECT_TRUE(none.shadows.empty());
  EXPECT_EQ(none.label, skinTextSecondaryColor());
}

TEST_F(FormControls, UnderASkinThePrimaryButtonIsFlat) {
  setBuildTimeSkinId("shield");
  ASSERT_TRUE(isSkinActive());
  const PrimaryButtonLook on = primaryButtonLook(true, false, true);
  EXPECT_TRUE(on.flat);
  EXPECT_EQ(on.fillFrom, skinAccentColor());
  // Both ends of the fill are the same colour, so the gradient of the stock look becomes one flat
  // tone. The trailing icon is asked for here and still left out.
  EXPECT_EQ(on.fillTo, skinAccentColor());
  EXPECT_EQ(on.label, skinOnAccentColor());
  EXPECT_TRUE(on.shadows.empty());
  EXPECT_EQ(on.labelSize, 0) << "the button's default text style";
  EXPECT_FALSE(on.showsTrailingIcon);
  const PrimaryButtonLook off = primaryButtonLook(false, false, true);
  // Disabled under a skin fades the fill to 0.40 and the label to 0.80, where the stock look fades
  // the fill to 0.35 and switches the label to the secondary text colour.
  EXPECT_EQ(off.fillFrom, withOpacity(skinAccentColor(), 0.40));
  EXPECT_EQ(off.label, withOpacity(skinOnAccentColor(), 0.80));
  const PrimaryButtonLook busy = primaryButtonLook(true, true, false);
  EXPECT_FALSE(busy.enabled);
  EXPECT_EQ(busy.fillFrom, skinAccentColor());
  // The skin's tokens answer the muted text and the card radius.
  const SkinPalette* p = activePalette();
  ASSERT_NE(p, nullptr);
  // A palette may leave a token unset. The muted text is then not checked here, while the card
  // radius falls back to the stock 14.
  if (p->textTertiary) {
    EXPECT_EQ(mutedTextColor(), *p->textTertiary);
  }
  EXPECT_EQ(cardRadius(), p->radiusCard.value_or(14));
}

// Half of 800 is 400: an inset of 400 is kept and 401 becomes 0. The other three insets pass
// through unchanged.
TEST(FormControlsInsets, ATopInsetOverHalfTheWindowCountsAsZero) {
  EXPECT_EQ(formPageInsets({30, 4, 5, 20}, 800), (PageInsets{30, 4, 5, 20}));
  EXPECT_EQ(formPageInsets({400, 4, 5, 20}, 800), (PageInsets{400, 4, 5, 20}));
  EXPECT_EQ(formPageInsets({401, 4, 5, 20}, 800), (PageInsets{0, 4, 5, 20}));
}

// The largest part with the target's shape is cut from the middle: a 200 by 100 picture for a
// square gives 100 by 100 starting at x = (200 - 100) / 2 = 50. An empty picture gives an empty
// rectangle.
TEST(FormControlsCover, TheCoverPartIsCentredAndKeepsTheAspect) {
  EXPECT_EQ(coverSourceRect({200, 100}, {58, 58}), QRectF(50, 0, 100, 100));
  EXPECT_EQ(coverSourceRect({100, 300}, {50, 50}), QRectF(0, 100, 100, 100));
  EXPECT_EQ(coverSourceRect({0, 0}, {58, 58}), QRectF());
}

}  // namespace
}  // namespace vusk::ui
