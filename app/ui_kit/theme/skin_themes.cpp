/*
 * Turns a finished AppTheme into nested QVariantMaps keyed by strings, and into a QPalette, so
 * that code without access to the C++ structs can read it. SkinThemes::theme takes the stock theme
 * for the host platform, has it adjusted for the skin and passes it to themeToVariant, which
 * converts it section by section and adds the colours of quickPaletteOf. The backdrop maps take
 * another path, straight from a skin's palette through its theme colours. Every call builds its
 * map afresh, so a caller holding an old one sees no later change of skin. The keys are a contract
 * with the readers: the compiler will not notice a renamed one.
 */
#include "ui_kit/theme/skin_themes.h"

#include <QColor>

#include "ui_kit/theme/backdrop.h"

namespace vusk::ui {

namespace {

// fromRgba keeps the alpha byte, so 0x801976D2 stays half transparent; the QColor constructor that
// takes a QRgb would make it opaque.
QColor col(QRgb argb) { return QColor::fromRgba(argb); }

QVariantMap textOf(const TextStyle& t) {
  return {{"size", t.size},
          {"weight", t.weight},
          {"color", col(t.colour)},
          {"lineHeight", t.lineHeight},
          {"letterSpacing", t.letterSpacing}};
}

// An unset colour becomes an invalid QVariant, which QML reads as undefined. That keeps "not set"
// apart from a transparent colour, which is a valid value.
QVariant opt(const std::optional<QRgb>& c) { return c ? QVariant(col(*c)) : QVariant(); }

// Absence has two forms here. An unset colour keeps its key with an invalid value, while an unset
// elevation, radius or label has no key at all, so C++ code that tests contains() sees a
// difference.
QVariantMap buttonOf(const ButtonStyle& b) {
  QVariantMap m{{"background", opt(b.background)},
                {"foreground", opt(b.foreground)},
                {"disabledBackground", opt(b.disabledBackground)},
                {"disabledForeground", opt(b.disabledForeground)},
                {"outlineColor", opt(b.outlineColour)},
                {"outlineWidth", b.outlineWidth},
                {"paddingH", b.paddingH},
                {"paddingV", b.paddingV},
                {"minWidth", b.minWidth},
                {"minHeight", b.minHeight}};
  // The test asks whether a value is set, not whether it is nonzero: an elevation of 0 is still
  // written, and a reader can tell it from no elevation.
  if (b.elevation) m["elevation"] = *b.elevation;
  if (b.radius) m["radius"] = *b.radius;
  if (b.label) m["label"] = textOf(*b.label);
  return m;
}

// Carries the five colours computed for the backdrop together with three of the theme colours they
// were computed from, so a reader needs no second lookup.
QVariantMap backdropOf(const ThemeColours& c) {
  const BackdropColours b = backdropColours(c);
  return {{"top", col(b.top)},
          {"middle", col(b.middle)},
          {"bottom", col(b.bottom)},
          {"glowCentre", col(b.glowCentre)},
          {"glowRim", col(b.glowRim)},
          {"background", col(c.background)},
          {"backgroundAlt", col(c.backgroundAlt)},
          {"accent", col(c.accent)}};
}

// The names are case-sensitive, and linuxDesktop is written as "linux". A value outside the enum
// gives an empty string.
QString platformName(TargetPlatform p) {
  switch (p) {
    case TargetPlatform::android:
      return QStringLiteral("android");
    case TargetPlatform::iOS:
      return QStringLiteral("iOS");
    case TargetPlatform::linuxDesktop:
      return QStringLiteral("linux");
    case TargetPlatform::macOS:
      return QStringLiteral("macOS");
    case TargetPlatform::windows:
      return QStringLiteral("windows");
  }
  return {};
}

// The platform this build runs on, as the stock theme targets it.
TargetPlatform hostPlatform() {
#if defined(Q_OS_WIN)
  // The choice is made when compiling, not at run time. Every system other than Windows and macOS
  // takes the Linux branch.
  return TargetPlatform::windows;
#elif defined(Q_OS_MACOS)
  return TargetPlatform::macOS;
#else
  return TargetPlatform::linuxDesktop;
#endif
}

}  // namespace

// Maps the theme onto the roles Qt's own controls read. The button roles come from the filled
// button style, and where that leaves a colour unset the scheme steps in, for example primary for
// the button's background.
QPalette quickPaletteOf(const AppTheme& t) {
  QPalette p;
  const ColourScheme& s = t.scheme;
  // setColor without a group writes the active, inactive and disabled groups alike, so each call
  // here covers all three.
  const auto set = [&p](QPalette::ColorRole role, QRgb c) { p.setColor(role, col(c)); };
  set(QPalette::Window, t.pageBackground);
  set(QPalette::WindowText, s.onSurface);
  set(QPalette::Base, t.input.fill);
  set(QPalette::AlternateBase, s.surfaceVariant);
  set(QPalette::Text, s.onSurface);
  set(QPalette::PlaceholderText, t.input.hint.colour);
  set(QPalette::Button, t.filledButton.background.value_or(s.primary));
  set(QPalette::ButtonText, t.filledButton.foreground.value_or(s.onPrimary));
  set(QPalette::BrightText, 0xFFFFFFFF);
  set(QPalette::Highlight, s.primary);
  set(QPalette::HighlightedText, s.onPrimary);
  set(QPalette::Light, s.surface);
  set(QPalette::Midlight, s.surfaceVariant);
  set(QPalette::Mid, s.outlineVariant);
  set(QPalette::Dark, s.outline);
  set(QPalette::Shadow, 0xFF000000);
  set(QPalette::ToolTipBase, t.tooltip.background);
  set(QPalette::ToolTipText, t.tooltip.text.colour);
  set(QPalette::Link, s.primary);
  set(QPalette::LinkVisited, s.primary);
  // The two disabled colours must be set after the general calls, which write the disabled group
  // as well and would otherwise overwrite them. The other roles look the same when disabled.
  p.setColor(QPalette::Disabled, QPalette::Button,
             col(t.filledButton.disabledBackground.value_or(s.surfaceVariant)));
  p.setColor(QPalette::Disabled, QPalette::ButtonText,
             col(t.filledButton.disabledForeground.value_or(s.onSurfaceVariant)));
  return p;
}

// Works from the theme alone and does not consult the active skin. A field added to AppTheme stays
// invisible to readers of the map until it gets a key here.
QVariantMap themeToVariant(const AppTheme& t) {
  const ColourScheme& s = t.scheme;
  // "dark" is a bool, the one entry in this map that is not a colour.
  QVariantMap colors{{"dark", s.dark},
                     {"primary", col(s.primary)},
                     {"onPrimary", col(s.onPrimary)},
                     {"primaryContainer", col(s.primaryContainer)},
                     {"onPrimaryContainer", col(s.onPrimaryContainer)},
                     {"secondary", col(s.secondary)},
                     {"onSecondary", col(s.onSecondary)},
                     {"secondaryContainer", col(s.secondaryContainer)},
                     {"tertiary", col(s.tertiary)},
                     {"onTertiary", col(s.onTertiary)},
                     {"error", col(s.error)},
                     {"onError", col(s.onError)},
                     {"surface", col(s.surface)},
                     {"onSurface", col(s.onSurface)},
                     {"surfaceVariant", col(s.surfaceVariant)},
                     {"onSurfaceVariant", col(s.onSurfaceVariant)},
                     {"surfaceContainer", col(s.surfaceContainer)},
                     {"surfaceContainerHigh", col(s.surfaceContainerHigh)},
                     {"outline", col(s.outline)},
                     {"outlineVariant", col(s.outlineVariant)},
                     {"inversePrimary", col(s.inversePrimary)},
                     {"surfaceTint", col(s.surfaceTint)}};
  QVariantMap m;
  // The map is stored by value, so anything added to colors after this line would not reach the
  // result.
  m["colors"] = colors;
  m["platform"] = platformName(t.platform);
  m["pageBackground"] = col(t.pageBackground);
  m["dividerColor"] = col(t.dividerColour);
  m["cardColor"] = col(t.cardColour);
  m["hoverColor"] = col(t.hoverColour);
  m["appBar"] = QVariantMap{{"background", col(t.appBar.background)},
                            {"foreground", col(t.appBar.foreground)},
                            {"icons", col(t.appBar.icons)},
                            {"title", textOf(t.appBar.title)},
                            {"elevation", t.appBar.elevation}};
  // The four button kinds share one set of keys, so a reader can handle them with the same code.
  m["filledButton"] = buttonOf(t.filledButton);
  m["outlinedButton"] = buttonOf(t.outlinedButton);
  m["textButton"] = buttonOf(t.textButton);
  m["segmentedButton"] = buttonOf(t.segmentedButton);
  // A bare colour rather than a map, unlike the button entries above it.
  m["iconButton"] = col(t.iconButton);
  m["fab"] = QVariantMap{{"background", col(t.fab.background)},
                         {"foreground", col(t.fab.foreground)},
                         {"radius", t.fab.radius}};
  m["card"] = QVariantMap{
      {"color", col(t.card.colour)}, {"radius", t.card.radius}, {"elevation", t.card.elevation}};
  m["divider"] = QVariantMap{{"color", col(t.divider.colour)}, {"thickness", t.divider.thickness}};
  // The keys do not always repeat the field names: "border" is the enabled border, and "radius" is
  // borderRadius.
  m["input"] = QVariantMap{{"fill", col(t.input.fill)},
                           {"paddingH", t.input.paddingH},
                           {"paddingV", t.input.paddingV},
                           {"hint", textOf(t.input.hint)},
                           {"radius", t.input.borderRadius},
                           {"border", col(t.input.borderEnabled)},
                           {"focusedBorder", col(t.input.borderFocused)},
                           {"errorBorder", col(t.input.borderError)}};
  // switch is a C++ keyword, so the field cannot share the key's name. "On" and "Off" in the keys
  // stand for selected and unselected in the struct.
  m["switch"] = QVariantMap{{"thumb", col(t.switches.thumb)},
                            {"thumbDisabled", col(t.switches.thumbDisabled)},
                            {"trackOn", col(t.switches.trackSelected)},
                            {"trackOff", col(t.switches.trackUnselected)},
                            {"trackOnDisabled", col(t.switches.trackSelectedDisabled)},
                            {"trackOffDisabled", col(t.switches.trackUnselectedDisabled)}};
  m["checkbox"] = QVariantMap{{"fill", col(t.checkbox.fillSelected)},
                              {"check", col(t.checkbox.check)},
                              {"outline", col(t.checkbox.outline)},
                              {"radius", t.checkbox.radius},
                              {"outlineWidth", t.checkbox.outlineWidth}};
  m["radio"] =
      QVariantMap{{"selected", col(t.radio.selected)}, {"unselected", col(t.radio.unselected)}};
  m["chip"] = QVariantMap{{"background", col(t.chip.background)},
                          {"selected", col(t.chip.selected)},
                          {"label", textOf(t.chip.label)},
                          {"radius", t.chip.radius}};
  m["dialog"] = QVariantMap{{"background", col(t.dialog.background)},
                            {"radius", t.dialog.radius},
                            {"title", textOf(t.dialog.title)},
                            {"content", textOf(t.dialog.content)}};
  m["sheet"] =
      QVariantMap{{"background", col(t.sheet.background)}, {"topRadius", t.sheet.topRadius}};
  m["menu"] = QVariantMap{{"color", col(t.menu.colour)},
                          {"outline", col(t.menu.outline)},
                          {"outlineWidth", t.menu.outlineWidth},
                          {"radius", t.menu.radius},
                          {"shadow", col(t.menu.shadow)}};
  m["snackBar"] = QVariantMap{{"background", col(t.snackBar.background)},
                              {"text", textOf(t.snackBar.text)},
                              {"radius", t.snackBar.radius}};
  m["tooltip"] = QVariantMap{{"background", col(t.tooltip.background)},
                             {"radius", t.tooltip.radius},
                             {"text", textOf(t.tooltip.text)}};
  m["tabBar"] = QVariantMap{{"indicator", col(t.tabBar.indicator)},
                            {"divider", col(t.tabBar.divider)},
                            {"selected", textOf(t.tabBar.selected)},
                            {"unselected", textOf(t.tabBar.unselected)}};
  m["progress"] = QVariantMap{{"color", col(t.progress.colour)}, {"track", col(t.progress.track)}};
  m["selection"] = QVariantMap{{"cursor", col(t.textSelection.cursor)},
                               {"selection", col(t.textSelection.selection)}};
  // Only the transition of the theme's own platform is exported. find is used because operator[]
  // on a map would insert a missing entry and cannot be called on a const one.
  const auto transition = t.pageTransitions.find(t.platform);
  // Without an entry for the platform the key is still there with an empty map, so reading its
  // "style" in QML gives undefined instead of failing on a missing object.
  m["pageTransition"] = transition == t.pageTransitions.end()
                            ? QVariantMap{}
                            : QVariantMap{{"style", transition->second.style},
                                          {"backdrop", transition->second.backdrop}};
  m["backIcon"] = t.backIcon;
  m["closeIcon"] = t.closeIcon;
  // The "glass" key, by contrast, exists only when the theme has glass colours. Readers must test
  // for it before reaching into it.
  if (t.glass) {
    m["glass"] = QVariantMap{{"accentFill", col(t.glass->accentFill)},
                             {"surfaceTint", col(t.glass->surfaceTint)},
                             {"foreground", col(t.glass->foreground)}};
  }
  // Going through quickPaletteOf keeps the fallbacks in one place, so the exported roles agree
  // with the QPalette made from the same theme.
  const QPalette p = quickPaletteOf(t);
  QVariantMap roles;
  // Only the first element names std::pair: it fixes the element type, and the bare braces after
  // it convert to that. Midlight, Shadow, BrightText and LinkVisited are set in the palette but
  // not exported. The active group alone is read, so the disabled button colours are found under
  // "filledButton" instead.
  for (auto [name, role] : {std::pair{"window", QPalette::Window},
                            {"windowText", QPalette::WindowText},
                            {"base", QPalette::Base},
                            {"alternateBase", QPalette::AlternateBase},
                            {"text", QPalette::Text},
                            {"placeholderText", QPalette::PlaceholderText},
                            {"button", QPalette::Button},
                            {"buttonText", QPalette::ButtonText},
                            {"highlight", QPalette::Highlight},
                            {"highlightedText", QPalette::HighlightedText},
                            {"mid", QPalette::Mid},
                            {"dark", QPalette::Dark},
                            {"light", QPalette::Light},
                            {"toolTipBase", QPalette::ToolTipBase},
                            {"toolTipText", QPalette::ToolTipText},
                            {"link", QPalette::Link}})
    roles[QString::fromLatin1(name)] = p.color(QPalette::Active, role);
  m["palette"] = roles;
  return m;
}

SkinThemes::SkinThemes(QObject* parent) : QObject(parent) {}

// The base theme and the "restyled" mark follow the dark argument, not the process-wide flag, so
// both looks can be requested side by side.
QVariantMap SkinThemes::theme(bool dark) const {
  const AppTheme base = stockTheme(dark, hostPlatform());
  QVariantMap m = themeToVariant(adjustThemeForSkin(base));
  // Added here because themeToVariant knows nothing of skins. It is true for "aurora", "ios",
  // "plain" and "shield", and false for "brand", "orb" and "classic".
  m["restyled"] = activeSkin().paletteFor(dark).has_value();
  return m;
}

QVariantMap SkinThemes::backdrop(bool dark) const {
  // The shield palette has one form, the dark one, for both brightnesses.
  const bool paletteDark = dark || activeSkin().id == "shield";
  // paletteFor returns a copy, so the palette stays intact here even if its builder rebuilds.
  // Under "shield" a call with dark false still goes on with true, so the theme colours are
  // derived for the brightness the palette really has.
  const auto palette = activeSkin().paletteFor(paletteDark);
  // "brand", "orb" and "classic" end here; the empty map tells the caller that there is no
  // backdrop to draw.
  if (!palette) return {};
  return backdropOf(themeColoursOf(*palette, paletteDark));
}

// Gives the shield backdrop whichever skin is active. Were the id ever missing from the skin list,
// skinById would return classic, which has no palette, and the result would be an empty map.
QVariantMap SkinThemes::shieldBackdrop() const {
  const auto palette = skinById("shield").paletteFor(true);
  if (!palette) return {};
  return backdropOf(themeColoursOf(*palette, true));
}

}  // namespace vusk::ui
