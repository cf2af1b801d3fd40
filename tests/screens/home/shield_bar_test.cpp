// The shield bar's looks: which mode segment is selected (none in direct mode), the colours of
// selected and idle segments, and the navigation item's icon.

#include <gtest/gtest.h>

#include "screens/home/nav/shield_looks.h"
#include "support/test_language.h"
#include "ui_kit/theme/colour_blend.h"

namespace vusk::screens::home {
namespace {

constexpr QRgb kShieldAccent = 0xFF2563EB, kShieldOnAccent = 0xFFFFFFFF, kSecondary = 0xFF9AA3B5;

TEST(ShieldBarTest, OnlyTheCurrentModesSegmentIsSelectedAndDirectMarksNothing) {
  struct Case {
    Mode current, segment;
    bool selected;
  };
  // Direct has no segment of its own, so its two rows compare it with rule and global and expect
  // no selection from either.
  const std::vector<Case> cases = {
      {Mode::rule, Mode::rule, true},     {Mode::rule, Mode::global, false},
      {Mode::global, Mode::global, true}, {Mode::global, Mode::rule, false},
      {Mode::direct, Mode::rule, false},  {Mode::direct, Mode::global, false}};
  for (const Case& c : cases) {
    const ShieldSegmentLook look =
        shieldModeSegmentLook(c.current, c.segment, kShieldAccent, kShieldOnAccent, kSecondary);
    EXPECT_EQ(look.selected, c.selected);
    EXPECT_EQ(look.content, c.selected ? kShieldOnAccent : kSecondary);
    // The tint changes sides with the selection: on-accent at 28 % over a selected segment, accent
    // at 28 % over an idle one.
    EXPECT_EQ(look.tint, ui::withOpacity(c.selected ? kShieldOnAccent : kShieldAccent, 0.28));
  }
  // The TUN segment takes a plain on or off instead of a mode, but uses the same colours: off
  // gives the secondary content colour.
  EXPECT_TRUE(shieldTunSegmentLook(true, kShieldAccent, kShieldOnAccent, kSecondary).selected);
  EXPECT_EQ(shieldTunSegmentLook(false, kShieldAccent, kShieldOnAccent, kSecondary).content,
            kSecondary);
}

TEST(ShieldBarTest, ModeSegmentsCarryTheirIconAndLabel) {
  test::useTestLanguage("en");
  EXPECT_EQ(shieldModeLabel(Mode::rule), "Rule");
  EXPECT_EQ(shieldModeLabel(Mode::global), "Global");
  EXPECT_EQ(shieldModeIcon(Mode::rule), "call_split_rounded");
  EXPECT_EQ(shieldModeIcon(Mode::global), "public");
  // Switching within the test shows that the label is looked up at each call: the same mode gave
  // "Rule" above and must now give the Chinese text.
  test::useTestLanguage("zh_CN");
  EXPECT_EQ(shieldModeLabel(Mode::rule), QString::fromUtf8("规则"));
  test::resetTestLanguage();
}

TEST(ShieldBarTest, TheNavItemShowsItsSelectedIconOnlyWhenSelectedAndGiven) {
  EXPECT_EQ(shieldNavItemLook(true, "home", "home_filled"),
            (ShieldNavItemLook{"home_filled", 0xFFFFFFFF}));
  // An empty selected icon means none was given: the normal icon stays, but still in full white.
  EXPECT_EQ(shieldNavItemLook(true, "home", ""), (ShieldNavItemLook{"home", 0xFFFFFFFF}));
  // An idle item ignores the selected icon even when there is one, and its white drops to 60 %.
  EXPECT_EQ(shieldNavItemLook(false, "home", "home_filled"),
            (ShieldNavItemLook{"home", ui::withOpacity(0xFFFFFFFF, 0.6)}));
}

}  // namespace
}  // namespace vusk::screens::home
