// The skinned themes: the shared restyling replaces exactly its colour roles and control styles,
// each skin adds its own changes, and the backdrop's colours follow the palette.

#include <gtest/gtest.h>

#include "settings_actions/settings_holders.h"
#include "ui_kit/theme/app_theme.h"
#include "ui_kit/theme/backdrop.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::ui {
namespace {

// The skin id, the dark flag and the user's brand colour are global to the process. Tests here
// change some of them, and without this reset the next test would build its expected palettes from
// the wrong state.
class AppThemeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    setBuildTimeSkinId(kBuildTimeSkinId);
    setDarkActive(true);
    // An empty value removes the user's colour, so palettes are derived from the default one
    // again.
    setAppUserBrandColor(std::nullopt);
  }
};

// Expected colours are taken from the skin's palette at the moment of the call, so they follow the
// current brand colour. The palette is dereferenced unchecked: use this only for skins that have
// one.
ThemeColours colours(std::string_view skin, bool dark) {
  return themeColoursOf(*skinById(skin).paletteFor(dark), dark);
}

// A fixed palette, independent of skins and global state, so that results can be written as plain
// numbers. The accent, danger and three text colours all differ, so a swapped role shows up.
ThemeColours sample() {
  ThemeColours c;
  c.background = 0xFFEEF2F9;
  c.backgroundAlt = 0xFFE6EAF4;
  c.surface = 0xFFFFFFFF;
  c.surfaceVariant = 0xFFF0F4FB;
  c.border = 0xFFE1E8F4;
  c.borderStrong = 0xFFC9D3E4;
  c.accent = 0xFF2563EB;
  c.onAccent = 0xFFFFFFFF;
  c.danger = 0xFFD92D20;
  c.textPrimary = 0xFF0E1524;
  c.textSecondary = 0xFF5A6379;
  c.textTertiary = 0xFF8A93A6;
  c.radiusSmall = 10;
  c.radiusMedium = 14;
  c.radiusLarge = 16;
  return c;
}

TEST_F(AppThemeTest, AccentTintOverWhiteForTheDefaultBrandColour) {
  const AppTheme t = applyPaletteToTheme(stockTheme(false), sample());
  // The accent at 10 % over white. Red: 255 - 0.1 × (255 - 37) = 233.2, which is E9; green 239.4
  // gives EF and blue 253 gives FD.
  EXPECT_EQ(t.scheme.primaryContainer, 0xFFE9EFFDu);
  EXPECT_EQ(t.chip.selected, 0xFFE9EFFDu);
  // In dark the tint is 24 %; it is opaque either way.
  AppTheme dark = applyPaletteToTheme(stockTheme(true), sample());
  EXPECT_EQ(dark.scheme.primaryContainer, tintOver(0xFF2563EB, 0xFFFFFFFF, 0.24));
  EXPECT_EQ(qAlpha(dark.scheme.primaryContainer), 255);
  // Hovering lays the primary text colour over the control, at 5 % in light and 8 % in dark.
  EXPECT_EQ(t.hoverColour, withOpacity(0xFF0E1524, 0.05));
  EXPECT_EQ(dark.hoverColour, withOpacity(0xFF0E1524, 0.08));
}

TEST_F(AppThemeTest, SharedStepReplacesItsRolesAndKeepsTheOthers) {
  const AppTheme base = stockTheme(false);
  const ThemeColours c = sample();
  const AppTheme t = applyPaletteToTheme(base, c);
  const ColourScheme& s = t.scheme;
  // Five roles collapse into the one accent, so a control that reads any of them looks the same.
  for (QRgb role : {s.primary, s.secondary, s.tertiary, s.inversePrimary, s.onPrimaryContainer})
    EXPECT_EQ(role, c.accent);
  for (QRgb role : {s.onPrimary, s.onSecondary, s.onTertiary}) EXPECT_EQ(role, c.onAccent);
  EXPECT_EQ(s.surface, c.surface);
  EXPECT_EQ(s.surfaceContainerHighest, c.surfaceVariant);
  EXPECT_EQ(s.onSurface, c.textPrimary);
  EXPECT_EQ(s.onSurfaceVariant, c.textSecondary);
  EXPECT_EQ(s.outline, c.borderStrong);
  EXPECT_EQ(s.outlineVariant, c.border);
  EXPECT_EQ(s.error, c.danger);
  // The palette has no colour for text on danger, so white is expected outright.
  EXPECT_EQ(s.onError, 0xFFFFFFFFu);
  // Material tints raised surfaces with this role; a transparent value leaves the surface colour
  // as the palette gives it.
  EXPECT_EQ(s.surfaceTint, kTransparent);
  // Roles the step does not name keep the base's values.
  EXPECT_EQ(s.tertiaryContainer, base.scheme.tertiaryContainer);
  EXPECT_EQ(s.errorContainer, base.scheme.errorContainer);
  EXPECT_EQ(s.inverseSurface, base.scheme.inverseSurface);
  EXPECT_EQ(s.onSecondaryContainer, base.scheme.onSecondaryContainer);
  EXPECT_EQ(s.scrim, base.scheme.scrim);
  EXPECT_EQ(s.dark, base.scheme.dark);
}

TEST_F(AppThemeTest, SharedStepControlStyles) {
  const ThemeColours c = sample();
  const AppTheme t = applyPaletteToTheme(stockTheme(false), c);
  EXPECT_EQ(t.pageBackground, c.background);
  EXPECT_EQ(t.appBar.background, c.surface);
  EXPECT_EQ(t.appBar.title, (TextStyle{17, 600, c.textPrimary, 0, 0}));
  EXPECT_EQ(t.filledButton.background, c.accent);
  // A disabled button keeps its hue: the accent drops to 40 % and the text on it to 80 %.
  EXPECT_EQ(t.filledButton.disabledBackground, withOpacity(c.accent, 0.4));
  EXPECT_EQ(t.filledButton.disabledForeground, withOpacity(c.onAccent, 0.8));
  EXPECT_EQ(t.filledButton.radius, 14);
  EXPECT_EQ(t.filledButton.minHeight, 44);
  EXPECT_EQ(t.elevatedButton.shadowColour, kTransparent);
  // An unset shadow differs from a transparent one: the filled button leaves the choice open,
  // while the elevated button above switches its shadow off.
  EXPECT_FALSE(t.filledButton.shadowColour);
  EXPECT_EQ(t.outlinedButton.outlineColour, c.accent);
  EXPECT_EQ(t.outlinedButton.outlineWidth, 1);
  EXPECT_EQ(t.textButton.label->size, 15);
  EXPECT_EQ(t.fab.radius, 16);
  EXPECT_EQ(t.card.shadow, kTransparent);
  EXPECT_EQ(t.card.radius, 16);
  EXPECT_EQ(t.divider.thickness, 0.5);
  EXPECT_EQ(t.input.fill, c.surfaceVariant);
  EXPECT_EQ(t.input.paddingV, 13);
  EXPECT_EQ(t.input.hint.colour, c.textTertiary);
  EXPECT_EQ(t.input.borderEnabled, c.borderStrong);
  EXPECT_EQ(t.input.borderFocused, c.accent);
  EXPECT_EQ(t.input.borderFocusedError, c.danger);
  EXPECT_EQ(t.checkbox.radius, 3);
  EXPECT_EQ(t.checkbox.outlineWidth, 1.2);
  EXPECT_EQ(t.radio.unselected, c.textTertiary);
  EXPECT_EQ(t.chip.radius, 10);
  EXPECT_EQ(t.dialog.content.lineHeight, 1.5);
  EXPECT_EQ(t.sheet.bottomRadius, 0);
  EXPECT_EQ(t.menu.shadow, withOpacity(0xFF000000, 0.18));
  EXPECT_EQ(t.menu.elevation, 6);
  // Black with an alpha of E6, 230 of 255, or about 90 %.
  EXPECT_EQ(t.snackBar.background, 0xE6000000u);
  EXPECT_TRUE(t.snackBar.floating);
  EXPECT_EQ(applyPaletteToTheme(stockTheme(true), c).tooltip.background, 0xFF3A3A3Au);
  EXPECT_EQ(t.tabBar.selected, (TextStyle{15, 600, c.accent, 0, 0}));
  EXPECT_EQ(t.tabBar.unselected, (TextStyle{15, 400, c.textSecondary, 0, 0}));
  EXPECT_EQ(t.progress.track, c.border);
  EXPECT_EQ(t.segmentedButton.outlineColour, c.borderStrong);
  EXPECT_FALSE(t.segmentedButton.background);
  EXPECT_EQ(t.textSelection.selection, withOpacity(c.accent, 0.25));
  EXPECT_EQ(t.bottomBar.height, 56);
}

TEST_F(AppThemeTest, AuroraDisabledSelectedSwitch) {
  const AppTheme t = auroraTheme(stockTheme(false));
  const ThemeColours c = colours("aurora", false);
  EXPECT_EQ(t.switches.trackSelectedDisabled, withOpacity(c.accent, 0.4));
  // 0.4 × 255 = 102; the thumb's 153 below is 60 % of 255 in the same way.
  EXPECT_EQ(qAlpha(t.switches.trackSelectedDisabled), 102);
  EXPECT_EQ(t.switches.thumbDisabled, qRgba(255, 255, 255, 153));
  // Aurora lets the bar merge with the page, where the shared step alone gives it the surface
  // colour.
  EXPECT_EQ(t.appBar.background, c.background);
}

TEST_F(AppThemeTest, ShieldTurnsALightThemeDarkWithATransparentPage) {
  const AppTheme t = shieldTheme(stockTheme(false));
  // The expected colours come from the dark palette although the base theme is light: this skin
  // has to ignore the base's brightness.
  const ThemeColours c = colours("shield", true);
  EXPECT_EQ(t.scheme.primary, c.accent);
  EXPECT_EQ(t.scheme.surface, c.surface);
  EXPECT_EQ(t.scheme.onSurface, c.textPrimary);
  EXPECT_EQ(t.appBar.background, c.background);
  // The page lets the backdrop behind it show through, while the app bar keeps a solid colour.
  EXPECT_EQ(t.pageBackground, kTransparent);
  ASSERT_TRUE(t.glass);
  EXPECT_EQ(t.glass->accentFill, withOpacity(c.accent, 0.32));
  // White with an alpha of 31 of 255, about 12 %, blended into the surface to one opaque colour.
  EXPECT_EQ(t.glass->surfaceTint, tintOver(0xFFFFFFFF, c.surface, 31.0 / 255));
  EXPECT_EQ(t.glass->foreground, 0xFFFFFFFFu);
  EXPECT_EQ(t.glass->glassSettings, GlassSettings::themeDefault());
}

TEST_F(AppThemeTest, ShieldWrapsEveryPresentPlatformAndAddsNone) {
  AppTheme base = stockTheme(true);
  // With one platform taken out of the base, adding it back and skipping another would both be
  // noticed: the sizes must match and macOS must stay absent.
  base.pageTransitions.erase(TargetPlatform::macOS);
  const AppTheme t = shieldTheme(base);
  ASSERT_EQ(t.pageTransitions.size(), base.pageTransitions.size());
  EXPECT_FALSE(t.pageTransitions.count(TargetPlatform::macOS));
  for (const auto& [platform, transition] : t.pageTransitions) {
    // The wrap adds the backdrop flag and leaves the style of the base untouched, so each platform
    // still moves in its own way.
    EXPECT_TRUE(transition.backdrop);
    EXPECT_EQ(transition.style, base.pageTransitions.at(platform).style);  // the inner style
  }
}

TEST_F(AppThemeTest, IosTargetsIosOnlyInPlaceOfAndroid) {
  EXPECT_EQ(iosTheme(stockTheme(false, TargetPlatform::android)).platform, TargetPlatform::iOS);
  // Only Android is retargeted; a Windows theme stays a Windows theme and keeps its zoom
  // transition, as checked below.
  EXPECT_EQ(iosTheme(stockTheme(false, TargetPlatform::windows)).platform, TargetPlatform::windows);
  const AppTheme t = iosTheme(stockTheme(true));
  const ThemeColours c = colours("ios", true);
  EXPECT_EQ(t.pageTransitions.at(TargetPlatform::android),
            t.pageTransitions.at(TargetPlatform::iOS));
  EXPECT_EQ(t.pageTransitions.at(TargetPlatform::windows).style, "zoom");
  EXPECT_EQ(t.appBar.title.letterSpacing, -0.4);
  EXPECT_EQ(t.appBar.icons, c.accent);
  EXPECT_EQ(t.iconButton, c.accent);
  // These replace the 44 and 14 of the shared step, so the skin's own changes have to be applied
  // after it.
  EXPECT_EQ(t.filledButton.minHeight, 50);
  EXPECT_EQ(t.filledButton.radius, 12);
  EXPECT_EQ(t.outlinedButton.outlineWidth, 0);
  // With its outline at width 0 the button is told apart by a tinted fill, 22 % in dark and 12 %
  // in light.
  EXPECT_EQ(t.outlinedButton.background, withOpacity(c.accent, 0.22));
  EXPECT_EQ(iosTheme(stockTheme(false)).outlinedButton.background,
            withOpacity(colours("ios", false).accent, 0.12));
  // The switch uses a fixed green rather than the accent, so it does not follow the brand colour;
  // only its unselected track differs between dark and light.
  EXPECT_EQ(t.switches.trackSelected, 0xFF34C759u);
  EXPECT_EQ(t.switches.trackUnselected, 0xFF39393Du);
  EXPECT_EQ(iosTheme(stockTheme(false)).switches.trackUnselected, 0xFFE9E9EAu);
  EXPECT_EQ(t.switches.thumbIcon, ThumbIcon::systemFilledCircle);
  EXPECT_EQ(t.dialog.radius, 14);
  EXPECT_EQ(t.dialog.content.size, 13.5);
  EXPECT_EQ(t.sheet.background, c.background);
  EXPECT_EQ(t.tabBar.selected.letterSpacing, -0.2);
  EXPECT_TRUE(t.systemStyle.set);
  EXPECT_FALSE(t.backIcon.isEmpty());
}

TEST_F(AppThemeTest, PlainAddsTheThumbCircleAndSkinsWithoutPaletteKeepTheBase) {
  const AppTheme plain = plainTheme(stockTheme(false));
  EXPECT_EQ(plain.switches.thumbIcon, ThumbIcon::materialCircle);
  EXPECT_EQ(plain.switches.trackSelected, colours("plain", false).accent);
  const AppTheme base = stockTheme(true);
  // An id that is not known behaves like a skin without a palette: the base comes back unchanged
  // and nothing fails.
  for (std::string_view id : {"classic", "brand", "orb", "unknown"}) {
    const AppTheme t = adjustThemeForSkin(id, base);
    EXPECT_EQ(t.scheme, base.scheme) << id;
    EXPECT_EQ(t.pageBackground, base.pageBackground) << id;
    EXPECT_FALSE(t.glass) << id;
  }
  // The overload without an id reads the build-time skin, which teardown puts back.
  setBuildTimeSkinId("aurora");
  EXPECT_EQ(adjustThemeForSkin(base).scheme.primary, colours("aurora", true).accent);
}

TEST_F(AppThemeTest, BackdropColoursFollowThePalette) {
  // The shield palette of the default brand colour.
  const BackdropColours b = backdropColours(0xFF19202E, 0xFF354D82, 0xFFA0B5E3);
  EXPECT_EQ(b.top, 0xFF19202Eu);
  // The middle colour lies 45 % of the way from top to bottom. Red: 25 + 0.45 × (53 - 25) = 37.6,
  // rounded to 38, which is 26 in hex.
  EXPECT_EQ(b.middle, 0xFF263454u);
  EXPECT_EQ(b.bottom, 0xFF354D82u);
  // An alpha of 1A is 26, or 10 % of 255 rounded. The rim keeps the same red, green and blue at
  // alpha 0, so the glow fades out without changing hue.
  EXPECT_EQ(b.glowCentre, 0x1AA0B5E3u);
  EXPECT_EQ(b.glowRim, 0x00A0B5E3u);
  // Equal backgrounds: a flat page under the glow.
  const BackdropColours flat = backdropColours(0xFFF2F2F7, 0xFFF2F2F7, 0xFF0A84FF);
  EXPECT_EQ(flat.top, flat.middle);
  EXPECT_EQ(flat.middle, flat.bottom);
  // A translucent accent: its alpha is replaced, and the rim is fully transparent.
  const BackdropColours faint = backdropColours(0xFF000000, 0xFF000000, 0x40FF0000);
  // The 40 that came in as alpha is gone; the centre always gets 1A, whatever the accent's own
  // transparency.
  EXPECT_EQ(faint.glowCentre, 0x1AFF0000u);
  EXPECT_EQ(qAlpha(faint.glowRim), 0);
  // Geometry of the glow.
  const QRectF area(0, 0, 200, 400);
  // Centred across the width and a little above the middle: 170 is 42.5 % of the height of 400.
  EXPECT_EQ(backdropGlowCentre(area), QPointF(100, 170));
  EXPECT_DOUBLE_EQ(backdropGlowRadius(area), 160);
}

TEST_F(AppThemeTest, ShieldBackdropIsFetchedAnewAfterABrandColourChange) {
  const BackdropColours before = shieldBackdropColours();
  EXPECT_EQ(before, backdropColours(colours("shield", true)));
  // The colours are asked for again after this change and compared with a palette derived afresh,
  // so a result kept from the first call would fail.
  setAppUserBrandColor(0xFFE0457B);
  const BackdropColours after = shieldBackdropColours();
  EXPECT_EQ(after, backdropColours(colours("shield", true)));
  // Guards the comparison above: if the brand colour had no effect, both sides could agree and
  // still be stale.
  EXPECT_NE(after.glowCentre, before.glowCentre);
}

}  // namespace
}  // namespace vusk::ui
