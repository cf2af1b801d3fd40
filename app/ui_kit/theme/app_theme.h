#pragma once

// The app's theme as one value: the colour roles, the theme-wide colours, the text styles and
// the styles of the common controls, for one brightness. The app root builds a light and a dark
// stock theme and hands each to the active skin's adjustment; the four skins with a palette
// restyle it from their tokens (applyPaletteToTheme plus each skin's own changes), the others
// return it unchanged. The kit's controls and the Quick Controls palette read the result through
// the SkinThemes singleton.

#include <QRgb>
#include <QString>
#include <map>
#include <optional>

#include "ui_kit/theme/colour_blend.h"
#include "ui_kit/theme/glass.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

inline constexpr QRgb kTransparent = 0x00000000;

// The colours a palette restyles a theme with, every one set. Built from a skin palette by
// themeColoursOf.
struct ThemeColours {
  QRgb background = 0;
  QRgb backgroundAlt = 0;
  QRgb surface = 0;
  QRgb surfaceVariant = 0;
  QRgb border = 0;
  QRgb borderStrong = 0;
  QRgb accent = 0;
  QRgb onAccent = 0;
  QRgb danger = 0;
  QRgb textPrimary = 0;
  QRgb textSecondary = 0;
  QRgb textTertiary = 0;
  double radiusSmall = 0;
  double radiusMedium = 0;
  double radiusLarge = 0;
  bool operator==(const ThemeColours&) const = default;
};

// The palette's tokens for the brightness; a token the palette leaves unset answers what its
// getter answers without a palette (the second background falls back to the first, so the
// backdrop stays flat; the strong border to the border; the text on the accent is the accent's
// readable foreground; the tertiary text the secondary one).
ThemeColours themeColoursOf(const SkinPalette& palette, bool dark);

// A copy of a base text style with some of its parts replaced (0 or none: the base's).
struct TextStyle {
  double size = 14;
  int weight = 400;
  QRgb colour = 0;
  double lineHeight = 0;  // a factor of the size; 0: the font's own
  double letterSpacing = 0;
  bool operator==(const TextStyle&) const = default;
};

struct ColourScheme {
  bool dark = false;
  QRgb primary = 0, onPrimary = 0, primaryContainer = 0, onPrimaryContainer = 0;
  QRgb secondary = 0, onSecondary = 0, secondaryContainer = 0, onSecondaryContainer = 0;
  QRgb tertiary = 0, onTertiary = 0, tertiaryContainer = 0, onTertiaryContainer = 0;
  QRgb error = 0, onError = 0, errorContainer = 0, onErrorContainer = 0;
  QRgb surface = 0, onSurface = 0, surfaceVariant = 0, onSurfaceVariant = 0;
  QRgb surfaceContainerLow = 0, surfaceContainer = 0, surfaceContainerHigh = 0,
       surfaceContainerHighest = 0;
  QRgb outline = 0, outlineVariant = 0;
  QRgb inverseSurface = 0, onInverseSurface = 0, inversePrimary = 0;
  QRgb shadow = 0, scrim = 0, surfaceTint = 0;
  bool operator==(const ColourScheme&) const = default;
};

struct ButtonStyle {
  std::optional<QRgb> background, foreground, disabledBackground, disabledForeground;
  std::optional<QRgb> outlineColour;
  double outlineWidth = 0;
  std::optional<double> elevation;
  std::optional<QRgb> shadowColour, surfaceTint;
  std::optional<TextStyle> label;
  std::optional<double> radius;
  double paddingH = 0, paddingV = 0;
  double minWidth = 0, minHeight = 0;
  bool operator==(const ButtonStyle&) const = default;
};

enum class ThumbIcon { none, materialCircle, systemFilledCircle };

struct SwitchStyle {
  QRgb thumb = 0, thumbDisabled = 0;
  QRgb trackSelected = 0, trackUnselected = 0;
  QRgb trackSelectedDisabled = 0, trackUnselectedDisabled = 0;
  QRgb trackOutline = kTransparent;
  double trackOutlineWidth = 0;
  ThumbIcon thumbIcon = ThumbIcon::none;
  QRgb thumbIconColour = kTransparent;
  bool operator==(const SwitchStyle&) const = default;
};

struct InputStyle {
  bool filled = true;
  bool dense = false;
  bool alignLabelWithHint = false;
  QRgb fill = 0;
  double paddingH = 0, paddingV = 0;
  TextStyle hint;
  bool labelFloatsAuto = true;
  double borderWidth = 1, borderRadius = 0, labelGap = 4;
  QRgb borderDefault = 0, borderEnabled = 0, borderFocused = 0, borderError = 0,
       borderFocusedError = 0;
  bool operator==(const InputStyle&) const = default;
};

// Which transition a platform's pages come in with, and whether the page is first wrapped in
// the brand backdrop (the shield skin's wrapper around the platform's own style).
enum class TargetPlatform { android, iOS, linuxDesktop, macOS, windows };
struct PageTransition {
  QString style;  // "zoom", "slide", "fade", ...
  bool backdrop = false;
  bool operator==(const PageTransition&) const = default;
};
using PageTransitions = std::map<TargetPlatform, PageTransition>;

struct AppTheme {
  ColourScheme scheme;
  TargetPlatform platform = TargetPlatform::linuxDesktop;
  // Theme-wide colours.
  QRgb pageBackground = 0, dividerColour = 0, cardColour = 0, canvasColour = 0;
  QRgb hoverColour = 0, highlightColour = 0, splashColour = 0;
  TextStyle body;  // the base text style the others copy

  struct {
    QRgb background = 0, foreground = 0, icons = 0;
    TextStyle title;
    double elevation = 0, scrolledUnderElevation = 0;
    QRgb surfaceTint = 0;
    bool centerTitle = false;
  } appBar;
  ButtonStyle filledButton, elevatedButton, outlinedButton, textButton, segmentedButton;
  QRgb iconButton = 0;
  struct {
    QRgb background = 0, foreground = 0;
    double elevation = 0, radius = 0;
  } fab;
  struct {
    QRgb colour = 0, shadow = 0;
    double elevation = 0, margin = 0, radius = 0;
  } card;
  struct {
    QRgb colour = 0;
    double thickness = 1, space = 1;
  } divider;
  InputStyle input;
  SwitchStyle switches;
  struct {
    QRgb fillSelected = 0, fillUnselected = 0, check = 0, outline = 0;
    double radius = 2, outlineWidth = 2;
  } checkbox;
  struct {
    QRgb selected = 0, unselected = 0;
  } radio;
  struct {
    QRgb background = 0, selected = 0;
    TextStyle label;
    double radius = 8, elevation = 0;
    bool outline = true;
  } chip;
  struct {
    QRgb background = 0, surfaceTint = 0;
    double elevation = 0, radius = 0;
    TextStyle title, content;
  } dialog;
  struct {
    QRgb background = 0, modalBackground = 0;
    double elevation = 0, modalElevation = 0, topRadius = 0, bottomRadius = 0;
  } sheet;
  struct {
    QRgb colour = 0, outline = 0, shadow = 0, surfaceTint = 0;
    double outlineWidth = 0, radius = 0, elevation = 0;
  } menu;
  struct {
    QRgb background = 0;
    TextStyle text;
    double elevation = 0, radius = 0;
    bool floating = false;
  } snackBar;
  struct {
    QRgb background = 0;
    double radius = 0;
    TextStyle text;
  } tooltip;
  struct {
    QRgb indicator = 0, divider = 0, overlay = 0;
    bool indicatorAsLabel = false;
    double dividerHeight = 1;
    TextStyle selected, unselected;
  } tabBar;
  struct {
    QRgb colour = 0, track = 0;
  } progress;
  struct {
    QRgb cursor = 0, handle = 0, selection = 0;
  } textSelection;
  // Rows of lists.
  struct {
    QRgb icon = 0, text = 0, tile = 0;
    TextStyle subtitle;
    double radius = 0;
  } listTile;
  struct {
    double height = 0, elevation = 0;
    QRgb background = 0, shadow = 0, surfaceTint = 0;
  } bottomBar;
  struct {
    QRgb active = 0, inactive = 0, thumb = 0, overlay = 0;
  } slider;
  // Under "ios": the system-style part and its navigation glyphs.
  struct {
    bool set = false;
    bool dark = false;
    QRgb primary = 0, background = 0;
  } systemStyle;
  QString backIcon, closeIcon;  // empty: the stock arrows
  PageTransitions pageTransitions;
  std::optional<GlassThemeExtension> glass;
};

// The app root's stock theme for a brightness and platform, before any skin.
AppTheme stockTheme(bool dark, TargetPlatform platform = TargetPlatform::linuxDesktop);

// The shared restyling from a palette's colours.
AppTheme applyPaletteToTheme(const AppTheme& base, const ThemeColours& colours);

// The four skins' adjustments; each reads its palette for the base's brightness (the shield
// skin always its dark form).
AppTheme auroraTheme(const AppTheme& base);
AppTheme iosTheme(const AppTheme& base);
AppTheme plainTheme(const AppTheme& base);
AppTheme shieldTheme(const AppTheme& base);

// The active skin's adjustment ("brand", "orb" and "classic" keep the base).
AppTheme adjustThemeForSkin(const AppTheme& base);
AppTheme adjustThemeForSkin(std::string_view skinId, const AppTheme& base);

}  // namespace vusk::ui
