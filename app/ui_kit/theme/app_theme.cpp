/*
 * Builds complete themes in two stages. stockTheme fills a theme from a fixed colour scheme, and
 * adjustThemeForSkin then picks a skin function that reads the skin's palette, lays it over that
 * theme with applyPaletteToTheme and changes the few parts the skin draws differently. Themes are
 * passed and returned by value, so the base a caller hands in is never altered. A skin without a
 * palette for the wanted brightness leaves the base as it is.
 */
#include "ui_kit/theme/app_theme.h"

#include <cmath>

#include "ui_kit/theme/colour_math.h"

namespace vusk::ui {

namespace {

constexpr QRgb kWhiteOpaque = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kSnackDark = 0xFF3A3A3A;
// The top byte is alpha: 0xE6 is 230 of 255, so this is black at about 90 %, while the dark
// counterpart is fully opaque.
constexpr QRgb kSnackLight = 0xE6000000;

// Changes only size, weight and colour; whatever else the base style carries, such as letter
// spacing and line height, comes along. Callers that want other spacing must set it after this
// call.
TextStyle restyled(const TextStyle& base, double size, int weight, QRgb colour) {
  TextStyle t = base;
  t.size = size;
  t.weight = weight;
  t.colour = colour;
  return t;
}

// Both branches set the same roles, so a role added to one needs a value in the other as well.
// Shadow, scrim and surface tint follow the branches because they are common to both, and the tint
// copies the primary chosen there.
ColourScheme baselineScheme(bool dark) {
  ColourScheme s;
  s.dark = dark;
  if (!dark) {
    s.primary = 0xFF6750A4, s.onPrimary = 0xFFFFFFFF, s.primaryContainer = 0xFFEADDFF,
    s.onPrimaryContainer = 0xFF21005D;
    s.secondary = 0xFF625B71, s.onSecondary = 0xFFFFFFFF, s.secondaryContainer = 0xFFE8DEF8,
    s.onSecondaryContainer = 0xFF1D192B;
    s.tertiary = 0xFF7D5260, s.onTertiary = 0xFFFFFFFF, s.tertiaryContainer = 0xFFFFD8E4,
    s.onTertiaryContainer = 0xFF31111D;
    s.error = 0xFFB3261E, s.onError = 0xFFFFFFFF, s.errorContainer = 0xFFF9DEDC,
    s.onErrorContainer = 0xFF410E0B;
    s.surface = 0xFFFEF7FF, s.onSurface = 0xFF1D1B20, s.surfaceVariant = 0xFFE7E0EC,
    s.onSurfaceVariant = 0xFF49454F;
    s.surfaceContainerLow = 0xFFF7F2FA, s.surfaceContainer = 0xFFF3EDF7,
    s.surfaceContainerHigh = 0xFFECE6F0, s.surfaceContainerHighest = 0xFFE6E0E9;
    s.outline = 0xFF79747E, s.outlineVariant = 0xFFCAC4D0;
    s.inverseSurface = 0xFF322F35, s.onInverseSurface = 0xFFF5EFF7, s.inversePrimary = 0xFFD0BCFF;
  } else {
    s.primary = 0xFFD0BCFF, s.onPrimary = 0xFF381E72, s.primaryContainer = 0xFF4F378B,
    s.onPrimaryContainer = 0xFFEADDFF;
    s.secondary = 0xFFCCC2DC, s.onSecondary = 0xFF332D41, s.secondaryContainer = 0xFF4A4458,
    s.onSecondaryContainer = 0xFFE8DEF8;
    s.tertiary = 0xFFEFB8C8, s.onTertiary = 0xFF492532, s.tertiaryContainer = 0xFF633B48,
    s.onTertiaryContainer = 0xFFFFD8E4;
    s.error = 0xFFF2B8B5, s.onError = 0xFF601410, s.errorContainer = 0xFF8C1D18,
    s.onErrorContainer = 0xFFF9DEDC;
    s.surface = 0xFF141218, s.onSurface = 0xFFE6E0E9, s.surfaceVariant = 0xFF49454F,
    s.onSurfaceVariant = 0xFFCAC4D0;
    s.surfaceContainerLow = 0xFF1D1B20, s.surfaceContainer = 0xFF211F26,
    s.surfaceContainerHigh = 0xFF2B2930, s.surfaceContainerHighest = 0xFF36343B;
    s.outline = 0xFF938F99, s.outlineVariant = 0xFF49454F;
    s.inverseSurface = 0xFFE6E0E9, s.onInverseSurface = 0xFF322F35, s.inversePrimary = 0xFF6750A4;
  }
  s.shadow = kBlack;
  s.scrim = kBlack;
  s.surfaceTint = s.primary;
  return s;
}

// A token of the palette record that not every form of the record carries: its value when the
// record has the field and sets it, else none (the caller's fallback applies).
template <typename Palette, typename Get>
std::optional<QRgb> finerToken(const Palette& palette, Get get) {
  // The test asks whether the getter can be called on this palette type, so a record without the
  // field compiles and gives none. A field that is present but unset also gives none when it is an
  // optional.
  if constexpr (requires { get(palette); })
    return get(palette);
  else
    return std::nullopt;
}

// The palette of a skin for a brightness, read through the skin code.
std::optional<ThemeColours> coloursOf(std::string_view skinId, bool dark) {
  // The brightness is passed twice on purpose: once to choose the palette, once for the fallbacks
  // themeColoursOf uses where the palette leaves a colour open.
  const auto palette = skinById(skinId).paletteFor(dark);
  if (!palette) return std::nullopt;
  return themeColoursOf(*palette, dark);
}

}  // namespace

// Turns a palette into a full set of colours with no gaps. The order of the assignments matters,
// since later fallbacks read colours resolved earlier: the background, border, accent and
// secondary text must be set before the values that fall back to them.
ThemeColours themeColoursOf(const SkinPalette& palette, bool dark) {
  // The token and radius lookups take an optional palette, so the record is wrapped once here.
  const std::optional<SkinPalette> p = palette;
  const auto token = [&](SkinToken t) { return skinTokenColor(t, p, dark); };
  ThemeColours c;
  c.background = token(SkinToken::background);
  c.surfaceVariant = token(SkinToken::surfaceVariant);
  c.border = token(SkinToken::border);
  c.accent = token(SkinToken::accent);
  c.danger = token(SkinToken::danger);
  c.textPrimary = token(SkinToken::textPrimary);
  // The getters spell out their return type so that a missing field makes the call invalid, which
  // finerToken can test. With a deduced type the body would have to be compiled first, and a
  // missing field would be a build error.
  c.backgroundAlt = finerToken(palette, [](const auto& q) -> decltype(q.backgroundAlt) {
                      return q.backgroundAlt;
                    }).value_or(c.background);
  c.surface = finerToken(palette, [](const auto& q) -> decltype(q.surface) {
                return q.surface;
              }).value_or(dark ? 0xFF121A2B : 0xFFFFFFFF);
  c.borderStrong = finerToken(palette, [](const auto& q) -> decltype(q.borderStrong) {
                     return q.borderStrong;
                   }).value_or(c.border);
  // Without a text colour of its own the palette gets one computed from the accent, so the label
  // follows whatever accent was resolved above.
  c.onAccent = finerToken(palette, [](const auto& q) -> decltype(q.onAccent) {
                 return q.onAccent;
               }).value_or(foregroundForAccent(c.accent));
  c.textSecondary = finerToken(palette, [](const auto& q) -> decltype(q.textSecondary) {
                      return q.textSecondary;
                    }).value_or(dark ? 0xFF8B95A5 : 0xFF5A6379);
  // Falls back to the resolved secondary text, not to a constant: a dark palette with neither
  // field gets 0xFF8B95A5 for both.
  c.textTertiary = finerToken(palette, [](const auto& q) -> decltype(q.textTertiary) {
                     return q.textTertiary;
                   }).value_or(c.textSecondary);
  c.radiusSmall = skinRadius(SkinRadius::small, p);
  c.radiusMedium = skinRadius(SkinRadius::medium, p);
  c.radiusLarge = skinRadius(SkinRadius::large, p);
  return c;
}

// Every colour here comes from the baseline scheme; the platform is only recorded and changes no
// value. The filled, elevated, outlined, text and segmented button styles are not set and keep
// their defaults until a palette is applied.
AppTheme stockTheme(bool dark, TargetPlatform platform) {
  AppTheme t;
  t.scheme = baselineScheme(dark);
  t.platform = platform;
  const ColourScheme& s = t.scheme;
  t.pageBackground = s.surface;
  t.dividerColour = s.outlineVariant;
  t.cardColour = s.surfaceContainerLow;
  t.canvasColour = s.surface;
  // The three feedback colours are the text colour at rising strength, 8, 10 and 12 %, so they
  // darken a light surface and lighten a dark one.
  t.hoverColour = withOpacity(s.onSurface, 0.08);
  t.highlightColour = withOpacity(s.onSurface, 0.10);
  t.splashColour = withOpacity(s.onSurface, 0.12);
  // The other text styles of this theme are made from this one by restyled, so it has to be set
  // before them.
  t.body = TextStyle{14, 400, s.onSurface, 0, 0};
  t.appBar.background = s.surface;
  t.appBar.foreground = s.onSurface;
  t.appBar.icons = s.onSurfaceVariant;
  t.appBar.title = restyled(t.body, 22, 400, s.onSurface);
  t.appBar.scrolledUnderElevation = 3;
  t.appBar.surfaceTint = s.surfaceTint;
  t.iconButton = s.onSurfaceVariant;
  // The braced lists here and below assign by position. Reordering the fields of one of these
  // structs would move values to other fields, often without an error, since many neighbours share
  // a type.
  t.fab = {s.primaryContainer, s.onPrimaryContainer, 6, 16};
  t.card = {s.surfaceContainerLow, s.shadow, 1, 4, 12};
  t.divider = {s.outlineVariant, 1, 16};
  t.input.filled = false;
  t.input.fill = s.surfaceContainerHighest;
  t.input.paddingH = 12;
  t.input.paddingV = 16;
  t.input.hint = restyled(t.body, 16, 400, s.onSurfaceVariant);
  t.input.borderRadius = 4;
  t.input.borderDefault = t.input.borderEnabled = s.outline;
  t.input.borderFocused = s.primary;
  t.input.borderError = t.input.borderFocusedError = s.error;
  t.switches = {s.onPrimary,
                s.surface,
                s.primary,
                s.surfaceContainerHighest,
                withOpacity(s.onSurface, 0.12),
                withOpacity(s.surfaceContainerHighest, 0.12),
                s.outline,
                2,
                ThumbIcon::none,
                kTransparent};
  t.checkbox = {s.primary, kTransparent, s.onPrimary, s.onSurfaceVariant, 2, 2};
  t.radio = {s.primary, s.onSurfaceVariant};
  t.chip.background = s.surface;
  t.chip.selected = s.secondaryContainer;
  t.chip.label = restyled(t.body, 14, 500, s.onSurfaceVariant);
  t.dialog = {s.surfaceContainerHigh,
              s.surfaceTint,
              6,
              28,
              restyled(t.body, 24, 400, s.onSurface),
              restyled(t.body, 14, 400, s.onSurfaceVariant)};
  t.sheet = {s.surfaceContainerLow, s.surfaceContainerLow, 1, 1, 28, 0};
  t.menu = {s.surfaceContainer, kTransparent, s.shadow, s.surfaceTint, 0, 4, 3};
  t.snackBar = {s.inverseSurface, restyled(t.body, 14, 400, s.onInverseSurface), 6, 4, false};
  t.tooltip = {withOpacity(s.inverseSurface, 0.9), 4,
               restyled(t.body, 12, 400, s.onInverseSurface)};
  t.tabBar.indicator = s.primary;
  t.tabBar.divider = s.outlineVariant;
  t.tabBar.overlay = withOpacity(s.primary, 0.08);
  t.tabBar.selected = restyled(t.body, 14, 500, s.primary);
  t.tabBar.unselected = restyled(t.body, 14, 500, s.onSurfaceVariant);
  t.progress = {s.primary, s.surfaceContainerHighest};
  t.textSelection = {s.primary, s.primary, withOpacity(s.primary, 0.4)};
  t.listTile = {s.onSurfaceVariant, s.onSurface, kTransparent,
                restyled(t.body, 14, 400, s.onSurfaceVariant), 0};
  t.bottomBar = {80, 3, s.surfaceContainer, s.shadow, s.surfaceTint};
  t.slider = {s.primary, s.secondaryContainer, s.primary, withOpacity(s.primary, 0.12)};
  // One entry per platform. shieldTheme later walks the entries that exist, and iosTheme replaces
  // the two mobile ones.
  t.pageTransitions = {{TargetPlatform::android, {"zoom", false}},
                       {TargetPlatform::iOS, {"slide", false}},
                       {TargetPlatform::linuxDesktop, {"zoom", false}},
                       {TargetPlatform::macOS, {"slide", false}},
                       {TargetPlatform::windows, {"zoom", false}}};
  return t;
}

// Starts from a copy of the base, so whatever is not assigned below carries over: the platform,
// the page transitions, the body style and scheme roles such as shadow, scrim and the error
// container. The brightness is read from the base's scheme and not from the colours, so it is the
// base that decides between the dark and light strengths.
AppTheme applyPaletteToTheme(const AppTheme& base, const ThemeColours& c) {
  AppTheme t = base;
  const bool dark = base.scheme.dark;
  // The accent is mixed into the surface at 24 % in dark and 10 % in light. It serves as the
  // container colour in the scheme and as the fill of selected chips.
  const QRgb accentTint = tintOver(c.accent, c.surface, dark ? 0.24 : 0.10);
  const QRgb hoverTint = withOpacity(c.textPrimary, dark ? 0.08 : 0.05);

  // 1. Colour roles.
  ColourScheme& s = t.scheme;
  // Secondary and tertiary take the accent too, so a control that reads any of the three roles
  // shows one colour and the stock hues do not come through.
  s.primary = s.secondary = s.tertiary = s.inversePrimary = s.onPrimaryContainer = c.accent;
  s.primaryContainer = s.secondaryContainer = accentTint;
  s.onPrimary = s.onSecondary = s.onTertiary = c.onAccent;
  s.surface = s.surfaceContainerLow = s.surfaceContainer = c.surface;
  s.surfaceVariant = s.surfaceContainerHigh = s.surfaceContainerHighest = c.surfaceVariant;
  s.onSurface = c.textPrimary;
  s.onSurfaceVariant = c.textSecondary;
  s.outlineVariant = c.border;
  s.outline = c.borderStrong;
  s.error = c.danger;
  s.onError = kWhiteOpaque;
  // Together with the zero elevations below this keeps surfaces flat: raised parts show the
  // palette's surface colour without a tint of the primary.
  s.surfaceTint = kTransparent;

  // 2. Theme-wide colours.
  t.pageBackground = c.background;
  t.dividerColour = c.border;
  t.cardColour = t.canvasColour = c.surface;
  t.hoverColour = t.highlightColour = hoverTint;
  // No splash is drawn; the hover and highlight colours set just above are the touch feedback that
  // remains.
  t.splashColour = kTransparent;

  // 3. App bar.
  t.appBar.background = c.surface;
  t.appBar.foreground = t.appBar.icons = c.textPrimary;
  t.appBar.title = restyled(base.body, 17, 600, c.textPrimary);
  t.appBar.elevation = t.appBar.scrolledUnderElevation = 0;
  t.appBar.surfaceTint = kTransparent;
  t.appBar.centerTitle = true;

  // 4-6. Buttons.
  ButtonStyle filled;
  filled.background = c.accent;
  filled.foreground = c.onAccent;
  filled.disabledBackground = withOpacity(c.accent, 0.4);
  filled.disabledForeground = withOpacity(c.onAccent, 0.8);
  filled.elevation = 0;
  filled.label = restyled(base.body, 16, 600, c.onAccent);
  filled.radius = c.radiusMedium;
  filled.paddingH = 20;
  filled.paddingV = 12;
  filled.minWidth = 64;
  filled.minHeight = 44;
  // The elevated button is a copy of the finished filled style, so a change to the filled style
  // belongs above this line to reach both.
  t.filledButton = filled;
  t.elevatedButton = filled;
  // The copy already has zero elevation; shadow and tint are cleared as well, so that it looks the
  // same as the filled button.
  t.elevatedButton.shadowColour = kTransparent;
  t.elevatedButton.surfaceTint = kTransparent;
  ButtonStyle outlined;
  // Background and disabled colours are not set, so they stay at the defaults of ButtonStyle.
  outlined.foreground = c.accent;
  outlined.outlineColour = c.accent;
  outlined.outlineWidth = 1;
  outlined.label = restyled(base.body, 16, 600, c.accent);
  outlined.radius = c.radiusMedium;
  outlined.paddingH = 20;
  outlined.paddingV = 12;
  outlined.minWidth = 64;
  outlined.minHeight = 44;
  t.outlinedButton = outlined;
  ButtonStyle text;
  // Unlike the other two styles it sets neither padding nor minimum size.
  text.foreground = c.accent;
  text.label = restyled(base.body, 15, 500, c.accent);
  text.radius = c.radiusMedium;
  t.textButton = text;
  t.iconButton = c.textPrimary;

  // 7-9. Floating action button, cards, dividers.
  t.fab = {c.accent, c.onAccent, 0, c.radiusLarge};
  t.card = {c.surface, kTransparent, 0, 0, c.radiusLarge};
  t.divider = {c.border, 0.5, 0.5};

  // 10. Text fields.
  t.input.filled = true;
  t.input.dense = false;
  t.input.alignLabelWithHint = false;
  t.input.fill = c.surfaceVariant;
  t.input.paddingH = 12;
  t.input.paddingV = 13;
  t.input.hint = restyled(base.body, 15, 400, c.textTertiary);
  t.input.labelFloatsAuto = true;
  t.input.borderWidth = 1;
  t.input.borderRadius = c.radiusMedium;
  t.input.labelGap = 4;
  // Idle fields show the strong border; the accent marks focus, and an error keeps the danger
  // colour even while the field has focus.
  t.input.borderDefault = t.input.borderEnabled = c.borderStrong;
  t.input.borderFocused = c.accent;
  t.input.borderError = t.input.borderFocusedError = c.danger;

  // 11-13. Switches, check boxes, radio buttons.
  t.switches = {kWhiteOpaque,
                withOpacity(kWhiteOpaque, 0.6),
                c.accent,
                c.borderStrong,
                withOpacity(c.accent, 0.4),
                withOpacity(c.borderStrong, 0.4),
                kTransparent,
                0,
                ThumbIcon::none,
                kTransparent};
  // The unchecked outline uses the tertiary text colour, as the radio button does, so both look
  // alike when off.
  t.checkbox = {c.accent, kTransparent, c.onAccent, c.textTertiary, 3, 1.2};
  t.radio = {c.accent, c.textTertiary};

  // 14-17. Chips, dialogs, bottom sheets, pop-up menus.
  t.chip.background = c.surfaceVariant;
  t.chip.selected = accentTint;
  t.chip.label = restyled(base.body, 13, 400, c.textPrimary);
  t.chip.radius = c.radiusSmall;
  t.chip.outline = false;
  t.chip.elevation = 0;
  t.dialog.background = c.surface;
  t.dialog.elevation = 0;
  t.dialog.surfaceTint = kTransparent;
  t.dialog.radius = c.radiusLarge;
  t.dialog.title = restyled(base.body, 18, 600, c.textPrimary);
  // Keeps the weight of the body style, so a base with a heavier body carries it into dialogs.
  t.dialog.content = restyled(base.body, 15, base.body.weight, c.textSecondary);
  t.dialog.content.lineHeight = 1.5;
  t.sheet = {c.surface, c.surface, 0, 0, c.radiusLarge, 0};
  t.menu = {c.surface, c.border, withOpacity(kBlack, 0.18), kTransparent, 0.5, c.radiusMedium, 6};

  // 18-19. Snack bars and tooltips.
  const QRgb toast = dark ? kSnackDark : kSnackLight;
  // The text is white in both brightnesses, which works because both toast colours are dark.
  t.snackBar = {toast, restyled(base.body, 14, 400, kWhiteOpaque), 0, c.radiusMedium, true};
  t.tooltip = {toast, 3, restyled(base.body, 12, 400, kWhiteOpaque)};

  // 20-23. Tab bars, progress, segmented controls, text selection.
  t.tabBar.indicator = c.accent;
  t.tabBar.indicatorAsLabel = true;
  t.tabBar.divider = c.border;
  t.tabBar.dividerHeight = 0.5;
  t.tabBar.selected = restyled(base.body, 15, 600, c.accent);
  t.tabBar.unselected = restyled(base.body, 15, 400, c.textSecondary);
  t.tabBar.overlay = kTransparent;
  t.progress = {c.accent, c.border};
  ButtonStyle segmented;
  // Only the outline and the radius are given; the rest stays at the defaults of ButtonStyle.
  segmented.outlineColour = c.borderStrong;
  segmented.outlineWidth = 1;
  segmented.radius = c.radiusMedium;
  t.segmentedButton = segmented;
  t.textSelection = {c.accent, c.accent, withOpacity(c.accent, 0.25)};

  // List rows, the bottom bar and sliders follow the palette too.
  t.listTile = {c.textSecondary, c.textPrimary, kTransparent,
                restyled(base.body, base.body.size, base.body.weight, c.textSecondary), 0};
  t.bottomBar = {56, 0, c.surface, kTransparent, kTransparent};
  t.slider = {c.accent, c.border, kWhiteOpaque, kTransparent};
  return t;
}

AppTheme auroraTheme(const AppTheme& base) {
  const auto c = coloursOf("aurora", base.scheme.dark);
  if (!c) return base;
  AppTheme t = applyPaletteToTheme(base, *c);
  // applyPaletteToTheme has put the surface colour here. Setting the page background afterwards
  // lets the bar blend into the page; done earlier, it would be overwritten.
  t.appBar.background = c->background;
  return t;
}

AppTheme plainTheme(const AppTheme& base) {
  const auto c = coloursOf("plain", base.scheme.dark);
  if (!c) return base;
  AppTheme t = applyPaletteToTheme(base, *c);
  t.appBar.background = c->background;
  // Has to follow applyPaletteToTheme, which replaces the whole switch style and resets the icon
  // to none.
  t.switches.thumbIcon = ThumbIcon::materialCircle;
  t.switches.thumbIconColour = kTransparent;
  return t;
}

// Reads the dark palette whatever the base's brightness is. The scheme's dark flag stays that of
// the base, and so do the strengths applyPaletteToTheme chooses by it.
AppTheme shieldTheme(const AppTheme& base) {
  const auto c = coloursOf("shield", true);
  if (!c) return base;
  AppTheme t = applyPaletteToTheme(base, *c);
  t.appBar.background = c->background;
  // With a transparent page, what lies behind it shows through; the transitions are told to bring
  // a backdrop in the next step. The app bar keeps the palette's opaque or translucent background
  // as given.
  t.pageBackground = kTransparent;
  // Bound by reference, so the entries of the theme's own map are changed, not copies.
  for (auto& [platform, transition] : t.pageTransitions) transition.backdrop = true;
  t.glass = GlassThemeExtension::fromPalette(c->accent, c->surface);
  return t;
}

// Makes the largest changes of the four skins: type sizes, spacing, button shapes, icons, switch
// colours and, for Android, the platform itself. All of it is laid over the result of
// applyPaletteToTheme, so parts not named here, such as cards and text fields, keep the general
// palette look.
AppTheme iosTheme(const AppTheme& base) {
  const bool dark = base.scheme.dark;
  const auto c = coloursOf("ios", dark);
  if (!c) return base;
  AppTheme t = applyPaletteToTheme(base, *c);
  t.systemStyle = {true, dark, c->accent, c->background};
  // Both mobile platforms slide; the desktop entries stay as the base has them.
  for (TargetPlatform p : {TargetPlatform::android, TargetPlatform::iOS})
    t.pageTransitions[p] = PageTransition{"slide", false};
  t.appBar.title = restyled(base.body, 17, 600, c->textPrimary);
  t.appBar.title.letterSpacing = -0.4;
  t.appBar.icons = c->accent;
  t.appBar.background = c->background;
  t.backIcon = QStringLiteral("chevron.back");
  t.closeIcon = QStringLiteral("xmark");
  t.iconButton = c->accent;
  // The label is optional in a button style, so it is assigned before its spacing is reached
  // through it. Colours, padding and the elevated button's cleared shadow are kept.
  for (ButtonStyle* b : {&t.filledButton, &t.elevatedButton}) {
    b->label = restyled(base.body, 17, 600, c->onAccent);
    b->label->letterSpacing = -0.4;
    b->radius = 12;
    b->minWidth = 64;
    b->minHeight = 50;
  }
  // A fresh style replaces the outlined one, so nothing of its border colour is left: the button
  // shows a weak accent fill, 22 % in dark and 12 % in light, in place of an outline.
  ButtonStyle tinted;
  tinted.background = withOpacity(c->accent, dark ? 0.22 : 0.12);
  tinted.foreground = c->accent;
  tinted.label = restyled(base.body, 17, 600, c->accent);
  tinted.label->letterSpacing = -0.4;
  tinted.outlineWidth = 0;
  tinted.paddingH = 20;
  tinted.paddingV = 12;
  tinted.minWidth = 64;
  tinted.minHeight = 50;
  tinted.radius = 12;
  t.outlinedButton = tinted;
  // Changes single fields of the existing style, unlike the outlined button above, which is
  // replaced.
  t.textButton.foreground = c->accent;
  t.textButton.label = restyled(base.body, 17, 400, c->accent);
  t.textButton.label->letterSpacing = -0.4;
  t.textButton.radius = 12;
  // The track colours are fixed, not taken from the palette: the off colour depends on the
  // brightness, while the on colour is the same green in both and does not follow the accent.
  const QRgb off = dark ? 0xFF39393D : 0xFFE9E9EA;
  constexpr QRgb kOn = 0xFF34C759;
  t.switches = {kWhiteOpaque,
                withOpacity(kWhiteOpaque, 0.6),
                kOn,
                off,
                withOpacity(kOn, 0.4),
                withOpacity(off, 0.4),
                kTransparent,
                0,
                ThumbIcon::systemFilledCircle,
                kTransparent};
  t.dialog.radius = 14;
  t.dialog.title = restyled(base.body, 17, 600, c->textPrimary);
  t.dialog.title.letterSpacing = -0.4;
  t.dialog.content = restyled(base.body, 13.5, base.body.weight, c->textPrimary);
  t.dialog.content.lineHeight = 1.4;
  // Both sheet kinds get the page background, so they stand apart from cards, which keep the
  // surface colour.
  t.sheet.background = t.sheet.modalBackground = c->background;
  t.sheet.topRadius = 14;
  // Adjusts only the spacing; size, weight and colour are those applyPaletteToTheme gave the tabs.
  t.tabBar.selected.letterSpacing = -0.2;
  t.tabBar.unselected.letterSpacing = -0.2;
  // Code that later asks the theme for its platform gets iOS behaviour on Android, and the
  // transition found under either key is the same slide. Desktop platforms keep their own value.
  if (t.platform == TargetPlatform::android) t.platform = TargetPlatform::iOS;
  return t;
}

// The id is resolved through skinById first, as coloursOf does, so the choice of function and the
// palette rest on the same lookup. The base should be a theme no skin has adjusted yet:
// applyPaletteToTheme does not reset the glass, the back icon or the transitions, so those of an
// earlier skin would remain.
AppTheme adjustThemeForSkin(std::string_view skinId, const AppTheme& base) {
  const std::string_view id = skinById(skinId).id;
  if (id == "aurora") return auroraTheme(base);
  if (id == "ios") return iosTheme(base);
  if (id == "plain") return plainTheme(base);
  if (id == "shield") return shieldTheme(base);
  return base;
}

// The active skin is read at the moment of the call and the result keeps no link to it, so a
// change of skin takes effect only when the theme is built again.
AppTheme adjustThemeForSkin(const AppTheme& base) {
  return adjustThemeForSkin(activeSkin().id, base);
}

}  // namespace vusk::ui
