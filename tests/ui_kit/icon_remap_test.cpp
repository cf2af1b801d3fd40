// The icon remap over the generated tables: which skins remap, the identity rule, the glyphs
// the two styles share or keep apart, and that every target glyph exists in its font.

#include "ui_kit/skins/icon_remap.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <string>
#include <vector>

namespace vusk::ui {
namespace {

// Checks the icon remap through two routes. Some tests set the process-wide build-time skin id and
// call remapIcon with the glyph alone, so the skin picks the style; the others pass a
// SkinIconStyle and leave the skin id as it is. Both routes start from a stock name looked up in
// the key table, and the last test takes every key through both styles and into the registered
// fonts.
class IconRemapTest : public ::testing::Test {
 protected:
  // The skin id outlives the fixture, so it goes back to the built-in value after each test, even
  // one stopped by a failed ASSERT. Without this a test would leave "ios" or "plain" in force for
  // the next.
  void TearDown() override { setBuildTimeSkinId(kBuildTimeSkinId); }
};

// An unknown name fails the test here but does not stop it: the caller gets an empty glyph. Two
// misspelt names would then compare equal, and this check is what still reports them.
IconGlyph stock(const std::string& name) {
  const auto icon = stockIcon(name);
  EXPECT_TRUE(icon) << name;
  return icon.value_or(IconGlyph{});
}

// Takes the style directly, so the result is tested without choosing a skin that uses that style.
IconGlyph under(SkinIconStyle style, const std::string& name) {
  return remapIcon(stock(name), style);
}

TEST_F(IconRemapTest, DistinctStockKeys) {
  // The key count is asserted again in EveryGlyphIsInItsFont; adding or removing a key means
  // changing both numbers.
  EXPECT_EQ(iconMapKeyCount(), 209u);
  // The filled and outlined home have the same code point, 0xE88A, and differ only in family, so a
  // code point alone does not identify an icon.
  EXPECT_EQ(stock("home"), (IconGlyph{0xE88A, kStockIconFamily, {}, false}));
  EXPECT_EQ(stock("home_outlined"), (IconGlyph{0xE88A, kStockOutlinedIconFamily, {}, false}));
  EXPECT_EQ(stock("refresh_rounded").family, kStockRoundIconFamily);
  EXPECT_TRUE(stock("chevron_left").matchTextDirection);
  EXPECT_FALSE(stockIcon("flag"));
  // The replacements use many fewer glyphs than there are keys.
  EXPECT_LT(distinctIconTargets(SkinIconStyle::systemIconStyle), 208u);
  // Together with the check above this fixes an order: the icon font has the fewest distinct
  // targets, then the system style, then the keys.
  EXPECT_LT(distinctIconTargets(SkinIconStyle::iconFontStyle),
            distinctIconTargets(SkinIconStyle::systemIconStyle));
}

TEST_F(IconRemapTest, SkinsWithoutAnIconStyleKeepEveryIcon) {
  for (const char* id : {"classic", "aurora", "brand", "orb", "shield"}) {
    setBuildTimeSkinId(id);
    for (const char* name : {"home", "home_outlined", "refresh", "settings", "chevron_left"})
      EXPECT_EQ(remapIcon(stock(name)), stock(name)) << id << " " << name;
  }
}

TEST_F(IconRemapTest, IosTakesTheSystemGlyphsAndKeepsForeignIcons) {
  setBuildTimeSkinId("ios");
  const IconGlyph home = remapIcon(stock("home"));
  EXPECT_EQ(home, (IconGlyph{0xF2DC, kSystemIconFamily, {}, false}));  // the filled house
  EXPECT_NE(remapIcon(stock("home_outlined")), home);
  // Not among the keys: the Material flag.
  const IconGlyph flag{0xE153, kStockIconFamily, {}, false};
  // An icon that is no key comes back unchanged, still in its stock family, even under a skin that
  // remaps.
  EXPECT_EQ(remapIcon(flag), flag);
  // The same code point in another family, package or direction is another icon.
  for (const IconGlyph& other : {IconGlyph{0xE88A, "forkawesome", {}, false},
                                 IconGlyph{0xE88A, kStockIconFamily, "some_package", false},
                                 IconGlyph{0xE88A, kStockIconFamily, {}, true}})
    EXPECT_EQ(remapIcon(other), other);
  // Mirroring icons keep their flag.
  EXPECT_TRUE(remapIcon(stock("chevron_right")).matchTextDirection);
}

TEST_F(IconRemapTest, PlainMapsRefreshAndSyncToOneGlyph) {
  setBuildTimeSkinId("plain");
  EXPECT_EQ(remapIcon(stock("refresh")), remapIcon(stock("sync")));
  EXPECT_EQ(remapIcon(stock("refresh")).family, kIconFontFamily);
}

// Names that share one glyph in a style.
void expectShared(SkinIconStyle style, const std::vector<std::string>& names) {
  // Comparing each name with the first is enough, as equality carries over to the rest. An empty
  // list runs no iteration, so names[0] is not read.
  for (const auto& n : names) EXPECT_EQ(under(style, n), under(style, names[0])) << n;
}
void expectApart(SkinIconStyle style, const std::string& a, const std::string& b) {
  EXPECT_NE(under(style, a), under(style, b)) << a << " / " << b;
}

TEST_F(IconRemapTest, SharedGlyphGroups) {
  const std::vector<std::string> arrows = {"refresh",   "refresh_rounded",    "sync",
                                           "autorenew", "autorenew_outlined", "cached_outlined"};
  const std::vector<std::string> calendar = {"calendar_today", "calendar_today_outlined", "today",
                                             "today_outlined"};
  for (auto style : {SkinIconStyle::systemIconStyle, SkinIconStyle::iconFontStyle}) {
    expectShared(style, arrows);
    expectShared(style, calendar);
  }
  const auto sys = SkinIconStyle::systemIconStyle;
  expectShared(sys, {"access_time", "access_time_outlined", "history", "schedule"});
  expectShared(sys, {"clear", "clear_all", "close", "close_rounded"});
  expectShared(sys, {"language", "language_outlined", "public", "public_outlined"});
  // Each base is paired with its "_outlined" name, as "edit" with "edit_outlined". The std::string
  // around base is needed because two C strings cannot be joined with +.
  for (const char* base : {"account_balance", "adjust", "auto_awesome", "block", "content_copy",
                           "edit", "link", "list_alt", "network_check", "power_settings_new",
                           "receipt_long", "speed", "support_agent", "tune"})
    expectShared(sys, {base, std::string(base) + "_outlined"});
  // The glyph differs in kind where the meaning asks for it.
  EXPECT_EQ(under(sys, "insights_outlined"), under(sys, "bar_chart"));
  EXPECT_EQ(under(sys, "cloud_off"), under(sys, "wifi_off"));
}

TEST_F(IconRemapTest, FilledAndOutlinedFormsKeptApart) {
  const auto sys = SkinIconStyle::systemIconStyle, font = SkinIconStyle::iconFontStyle;
  // Both names are written out because the suffix varies: "info_outline" but "home_outlined".
  for (const auto& [a, b] :
       std::vector<std::pair<std::string, std::string>>{{"check_circle", "check_circle_outline"},
                                                        {"circle", "circle_outlined"},
                                                        {"home", "home_outlined"},
                                                        {"info", "info_outline"},
                                                        {"notifications", "notifications_outlined"},
                                                        {"person", "person_outline"},
                                                        {"star", "star_outline"},
                                                        {"shopping_cart", "shopping_cart_outlined"},
                                                        {"settings", "settings_outlined"}}) {
    expectApart(sys, a, b);
    expectApart(font, a, b);
  }
  // These pairs are asserted for the system style alone. Some merge in the icon font: "send" and
  // "send_outlined" differ here but share one glyph there.
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
           {"lock", "lock_outline"},
           {"shield", "shield_outlined"},
           {"delete", "delete_outline"},
           {"apps", "apps_outlined"},
           {"bar_chart", "bar_chart_outlined"},
           {"send", "send_outlined"},
           {"verified_user", "verified_user_outlined"}})
    expectApart(sys, a, b);
  expectApart(font, "push_pin", "push_pin_outlined");
  expectApart(font, "verified_user", "verified_user_outlined");
  // Every other pair shares one icon-font glyph.
  for (const char* base :
       {"account_balance_wallet", "apps", "article", "bar_chart", "bolt", "card_giftcard",
        "data_usage", "monetization_on", "rocket_launch", "send", "shopping_bag", "edit", "speed"})
    expectShared(font, {base, std::string(base) + "_outlined"});
  // Stands outside the loop because its second name ends in "_outline", which the loop's
  // "_outlined" suffix cannot form.
  expectShared(font, {"delete", "delete_outline"});
}

TEST_F(IconRemapTest, EveryGlyphIsInItsFont) {
  // Registration has to come before the family list and the raw fonts are asked for, and nothing
  // below means anything if it fails, hence the ASSERT.
  ASSERT_TRUE(registerGlyphFonts());
  EXPECT_TRUE(registerGlyphFonts());  // once only
  const QStringList families = QFontDatabase::families();
  for (std::string_view f : {kStockIconFamily, kSystemIconFamily, kIconFontFamily})
    EXPECT_TRUE(families.contains(QString::fromUtf8(f.data(), qsizetype(f.size()))))
        << std::string(f);
  // The size is passed along because a string_view need not end in a null character.
  const auto metricsOf = [](std::string_view family) {
    QFont font(QString::fromUtf8(family.data(), qsizetype(family.size())));
    return QRawFont::fromFont(font);
  };
  const QRawFont stockFont = metricsOf(kStockIconFamily);
  const QRawFont systemFont = metricsOf(kSystemIconFamily);
  const QRawFont iconFont = metricsOf(kIconFontFamily);
  ASSERT_TRUE(stockFont.isValid() && systemFont.isValid() && iconFont.isValid());
  // Qt may substitute another font for a family it cannot match, and that font would be valid too.
  // Comparing the resolved name shows that the glyph lookups below read the intended font.
  EXPECT_EQ(stockFont.familyName().toStdString(), std::string(kStockIconFamily));
  EXPECT_EQ(iconFont.familyName().toStdString(), std::string(kIconFontFamily));
  const auto names = stockIconNames();
  // Stops the test if the list is short or empty; otherwise the loop could pass having checked few
  // names or none.
  ASSERT_EQ(names.size(), 209u);
  for (std::string_view n : names) {
    const std::string name(n);
    const IconGlyph s = stock(name);
    EXPECT_TRUE(stockFont.supportsCharacter(uint(s.codePoint))) << name;
    const IconGlyph sys = remapIcon(s, SkinIconStyle::systemIconStyle);
    const IconGlyph font = remapIcon(s, SkinIconStyle::iconFontStyle);
    // A key without a replacement would keep its stock family and fail here. The family must also
    // match for the code point lookup below to be made in the right font.
    EXPECT_EQ(sys.family, kSystemIconFamily) << name;
    EXPECT_EQ(font.family, kIconFontFamily) << name;
    EXPECT_TRUE(systemFont.supportsCharacter(uint(sys.codePoint))) << name;
    EXPECT_TRUE(iconFont.supportsCharacter(uint(font.codePoint))) << name;
  }
}

}  // namespace
}  // namespace vusk::ui
