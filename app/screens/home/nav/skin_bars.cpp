/*
 * Builds each skin's navigation bar look as a SkinBarStyle, flattens it to a map for QML, and ties
 * skin ids to their bar components. skinBarStyle picks a branch by id, starts from palette tokens
 * or fixed colours, and in several branches shifts the item colours until small labels read on
 * what lies behind them. That makes order matter inside a branch: surface first, then tint, then
 * the selected colour. One table of ids and file names serves both the URL lookup and the
 * registration.
 */
#include "screens/home/nav/skin_bars.h"

#include <QColor>
#include <QVariantList>
#include <algorithm>
#include <array>

#include "ui_kit/skins/skin_components.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/palettes.h"

namespace vusk::screens::home {

namespace {

// Replaces the colour's alpha, whatever it was, and does not multiply it. The result is rounded to
// 8 bits, so 0.06 becomes 15 of 255.
QRgb withAlpha(QRgb colour, double alpha) {
  QColor c = QColor::fromRgba(colour);
  c.setAlphaF(std::clamp(alpha, 0.0, 1.0));
  return c.rgba();
}

// The test is on the optional, not on its value: a palette that sets a fully transparent colour
// keeps it, and only an unset token falls back to the stock one.
QRgb tokenOf(const std::optional<QRgb>& token, ui::SkinToken fallback, bool dark) {
  return token ? *token : ui::skinTokenColor(fallback, nullptr, dark);
}

// The brand and orb bars' text colour and brand colour made readable for the brightness.
QRgb brandText(bool dark) { return dark ? 0xFFFFFFFF : 0xFF1B2140; }
// Only a starting point: the brand and orb branches pass the result through readableOn, which
// measures it against their real background.
QRgb readableBrand(bool dark) {
  const QRgb brand = ui::defaultBrandColor();
  return dark ? ui::lightenForContrast(brand) : ui::darkenForContrast(brand);
}

// `over` (with its alpha) laid on the opaque `under`.
QRgb laidOn(QRgb over, QRgb under) {
  // The alpha travels separately as a share from 0 to 1 (0x80 gives 128 / 255, about 0.5), so the
  // colour itself is made opaque first and its alpha is not applied twice.
  return ui::tintOver(over | 0xFF000000u, under, qAlpha(over) / 255.0);
}

// What the items' labels (11 px, small text even in bold) need, with a margin over 4.5:1.
constexpr double kSmallLabel = 4.6;

// The selected colour made to read on what the item's label sits on: lightened in the dark look,
// darkened in the light one (kept when it already reads).
QRgb readableOn(QRgb colour, QRgb under, bool dark, double ratio) {
  // `under` should be opaque, so a translucent tint has to go through laidOn before it is passed
  // here.
  return dark ? ui::lightenForContrast(colour, ratio, under)
              : ui::darkenForContrast(colour, ratio, under);
}

// The text colour at the least alpha from 45 % up whose labels read 4.5:1 on the bar.
QRgb idleOn(QRgb text, QRgb surface) {
  // Climbs in steps of 0.01 and stops at the first blend that reaches 4.6:1. A pair that never
  // gets there ends at full opacity, so the loop is bounded to some 55 rounds; the added steps can
  // land slightly above 1, hence the min below.
  double alpha = 0.45;
  while (alpha < 1 && ui::contrastRatio(laidOn(withAlpha(text, alpha), surface), surface) < 4.6)
    alpha += 0.01;
  return withAlpha(text, std::min(alpha, 1.0));
}

// Fills in the four palette colours only. Shape, sizes, margins and item kind stay at the struct's
// defaults (full width, pill items) until the calling branch sets them.
SkinBarStyle paletteBar(const ui::SkinPalette& p, bool dark) {
  SkinBarStyle s;
  s.surface = tokenOf(p.surface, ui::SkinToken::surface, dark);
  s.border = tokenOf(p.border, ui::SkinToken::border, dark);
  s.selected = tokenOf(p.accent, ui::SkinToken::accent, dark);
  s.idle = tokenOf(p.textSecondary, ui::SkinToken::textSecondary, dark);
  return s;
}

// The size is written out, so a new row needs a new count; a count larger than the rows would
// leave an entry with an empty id and a null file name, which would be registered too. A new id
// also needs a branch in skinBarStyle, or it gets the classic style.
constexpr std::array<std::pair<std::string_view, const char*>, 7> kBarFiles = {{
    {"aurora", "NavBarAurora"},
    {"brand", "NavBarBrand"},
    {"classic", "NavBarClassic"},
    {"ios", "NavBarIos"},
    {"orb", "NavBarOrb"},
    {"plain", "NavBarPlain"},
    {"shield", "NavBarShield"},
}};

// There is no default case, so a compiler that checks enum switches can point out a new shape
// without a name. A value outside the enum gives an empty string.
QString shapeName(SkinBarShape shape) {
  switch (shape) {
    case SkinBarShape::floating:
      return QStringLiteral("floating");
    case SkinBarShape::fullWidth:
      return QStringLiteral("fullWidth");
    case SkinBarShape::compact:
      return QStringLiteral("compact");
    case SkinBarShape::classic:
      return QStringLiteral("classic");
  }
  return {};
}

QString itemName(SkinBarItem item) {
  switch (item) {
    case SkinBarItem::pill:
      return QStringLiteral("pill");
    case SkinBarItem::plain:
      return QStringLiteral("plain");
    case SkinBarItem::shield:
      return QStringLiteral("shield");
    case SkinBarItem::classic:
      return QStringLiteral("classic");
  }
  return {};
}

QColor colourOf(QRgb c) { return QColor::fromRgba(c); }

}  // namespace

// A palette's accent wins in both brightnesses. skinBarStyle passes no palette, so the light
// classic bar gets 0xFF0E7490.
QRgb planTagAccentColor(bool dark, const ui::SkinPalette* palette) {
  if (palette && palette->accent) return *palette->accent;
  return dark ? 0xFF67E8F9 : 0xFF0E7490;
}

SkinBarStyle skinBarStyle(std::string_view skinId, bool dark) {
  if (skinId == "aurora") {
    SkinBarStyle s = paletteBar(ui::auroraPalette(dark), dark);
    s.shape = SkinBarShape::floating;
    s.maxWidth = 560;
    s.minHeight = 64;
    s.radius = 26;
    s.borderWidth = 1;
    s.topBorderOnly = false;
    s.shadows = {{withAlpha(0xFF000000, dark ? 0.35 : 0.05), 0, 4, 14, 0}};
    // Must come before the selected colour is adjusted: the light tint is 10 % of the accent as
    // the palette gave it, and the adjustment then dereferences this optional to find the label's
    // real background.
    s.selectedTint = dark ? withAlpha(0xFFFFFFFF, 0.07) : withAlpha(s.selected, 0.10);
    // The selected item's label (bold, but small text) and icon on its tint.
    s.selected = readableOn(s.selected, laidOn(*s.selectedTint, s.surface), dark, kSmallLabel);
    s.itemRadius = 20;
    return s;
  }
  if (skinId == "brand") {
    SkinBarStyle s;
    s.minHeight = 66;
    s.surface = dark ? 0xFF141A2E : 0xFFFFFFFF;
    s.border = withAlpha(brandText(dark), 0.06);
    s.borderWidth = 1;
    // This bar has no selected tint, so the label is measured against the bare surface.
    s.selected = readableOn(readableBrand(dark), s.surface, dark, kSmallLabel);
    s.idle = idleOn(brandText(dark), s.surface);
    s.filledIcon = true;
    s.itemRadius = 18;
    return s;
  }
  if (skinId == "ios") {
    SkinBarStyle s = paletteBar(ui::iosPalette(dark), dark);
    s.item = SkinBarItem::plain;
    s.minHeight = 50;
    s.borderWidth = 0.5;
    // Replaces the secondary text colour that paletteBar has just filled in.
    s.idle = dark ? 0xFF8E8E93 : 0xFF6E6E73;
    // The plain items' labels are of regular weight.
    s.selected = readableOn(s.selected, s.surface, dark, 4.5);
    return s;
  }
  if (skinId == "orb") {
    SkinBarStyle s;
    s.shape = SkinBarShape::floating;
    s.maxWidth = 560;
    s.minHeight = 64;
    s.radius = 24;
    s.surface = dark ? 0xFF1A2142 : 0xFFFFFFFF;
    s.border = withAlpha(brandText(dark), dark ? 0.08 : 0.06);
    s.borderWidth = 1;
    s.topBorderOnly = false;
    s.shadows = {{dark ? withAlpha(0xFF000000, 0.28) : withAlpha(0xFF1B2140, 0.05), 0, 3, 12, 0}};
    s.idle = idleOn(brandText(dark), s.surface);
    // The tint follows the user's brand colour when one is set, while the selected colour starts
    // from the default brand. The two can therefore be unrelated hues, and the selected colour has
    // to be checked against this very tint laid on the surface.
    s.selectedTint = withAlpha(ui::userBrandColor().value_or(0xFF2563EB), dark ? 0.16 : 0.12);
    s.selected =
        readableOn(readableBrand(dark), laidOn(*s.selectedTint, s.surface), dark, kSmallLabel);
    s.itemRadius = 18;
    return s;
  }
  if (skinId == "plain") {
    SkinBarStyle s = paletteBar(ui::plainPalette(dark), dark);
    s.minHeight = 56;
    s.borderWidth = 0.5;
    s.itemRadius = 18;
    return s;
  }
  if (skinId == "shield") {
    SkinBarStyle s;
    s.shape = SkinBarShape::compact;
    s.item = SkinBarItem::shield;
    s.radius = 32;
    s.itemPadding = 6;
    // Nothing in this branch looks at `dark`: the bar is the same near-opaque black in both
    // brightnesses, with white items.
    s.surface = withAlpha(0xFF000000, 0.94);
    s.shadows = {{withAlpha(0xFF000000, 0.35), 0, 6, 16, 0}};
    s.selected = 0xFFFFFFFF;
    s.idle = withAlpha(0xFFFFFFFF, 0.6);
    s.bottomMargin = 12;
    return s;
  }
  // The classic bar: the stock look's tokens.
  SkinBarStyle s;
  s.shape = SkinBarShape::classic;
  s.item = SkinBarItem::classic;
  s.surface = dark ? ui::skinTokenColor(ui::SkinToken::surface, nullptr, true) : 0xFFFFFFFF;
  s.border = dark ? ui::skinTokenColor(ui::SkinToken::border, nullptr, true)
                  : ui::remapColor(0xFFE0E5EC, nullptr, false);
  s.borderWidth = 1;
  const QRgb accent = ui::skinTokenColor(ui::SkinToken::accent, nullptr, dark);
  s.selected = dark ? accent : planTagAccentColor(false);
  s.idle = ui::skinTokenColor(ui::SkinToken::textSecondary, nullptr, dark);
  // The light look leaves the indicator unset, which reaches QML as hasIndicator false.
  if (dark) s.indicator = withAlpha(accent, 0.14);
  return s;
}

// Unset optionals become plain values, since the map carries 0 or a transparent colour for them.
// The two has… flags let QML tell "no tint" from a tint that is itself transparent; maxWidth has
// no flag, so 0 there means no limit.
QVariantMap skinBarStyleForQml(const SkinBarStyle& s) {
  QVariantList shadows;
  for (const ui::BoxShadow& b : s.shadows)
    shadows << QVariantMap{{QStringLiteral("color"), colourOf(b.color)},
                           {QStringLiteral("dx"), b.dx},
                           {QStringLiteral("dy"), b.dy},
                           {QStringLiteral("blur"), b.blur},
                           {QStringLiteral("spread"), b.spread}};
  return {{QStringLiteral("shape"), shapeName(s.shape)},
          {QStringLiteral("item"), itemName(s.item)},
          {QStringLiteral("maxWidth"), s.maxWidth.value_or(0)},
          {QStringLiteral("minHeight"), s.minHeight},
          {QStringLiteral("radius"), s.radius},
          {QStringLiteral("surface"), colourOf(s.surface)},
          {QStringLiteral("border"), colourOf(s.border)},
          {QStringLiteral("borderWidth"), s.borderWidth},
          {QStringLiteral("topBorderOnly"), s.topBorderOnly},
          {QStringLiteral("shadows"), shadows},
          {QStringLiteral("selected"), colourOf(s.selected)},
          {QStringLiteral("idle"), colourOf(s.idle)},
          {QStringLiteral("selectedTint"), colourOf(s.selectedTint.value_or(0))},
          {QStringLiteral("hasSelectedTint"), s.selectedTint.has_value()},
          {QStringLiteral("filledIcon"), s.filledIcon},
          {QStringLiteral("itemRadius"), s.itemRadius},
          {QStringLiteral("itemPadding"), s.itemPadding},
          {QStringLiteral("sideMargin"), s.sideMargin},
          {QStringLiteral("topMargin"), s.topMargin},
          {QStringLiteral("bottomMargin"), s.bottomMargin},
          {QStringLiteral("indicator"), colourOf(s.indicator.value_or(0))},
          {QStringLiteral("hasIndicator"), s.indicator.has_value()}};
}

// An id outside the table gives an empty QUrl; "ios" gives the path ending in NavBarIos.qml.
QUrl skinNavigationBarUrl(std::string_view skinId) {
  for (const auto& [id, file] : kBarFiles)
    if (id == skinId)
      return QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/%1.qml").arg(QLatin1String(file)));
  return {};
}

void registerSkinNavigationBars() {
  for (const auto& [id, file] : kBarFiles)
    ui::registerSkinComponent(id, ui::SkinScreenPart::navigationBar, skinNavigationBarUrl(id));
}

}  // namespace vusk::screens::home
