#include "ui_kit/theme/styling.h"

#include <QColor>
#include <QMetaObject>
#include <QQuickItem>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "ui_kit/skins/remaps.h"
#include "ui_kit/theme/colour_blend.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

namespace {

// An instance of the AccentScope QML type, or of a type built on it. QML gives the type's
// meta-object the file's name followed by "_QMLTYPE_" (or "_QML_" for an instance that adds
// properties of its own).
bool isAccentScopeItem(const QObject* object) {
  for (const QMetaObject* mo = object->metaObject(); mo; mo = mo->superClass()) {
    const char* name = mo->className();
    if (std::strncmp(name, "AccentScope_QML", 15) == 0) return true;
  }
  return false;
}

}  // namespace

std::optional<AccentScope> accentScopeOf(const QQuickItem* context) {
  for (const QQuickItem* item = context; item; item = item->parentItem()) {
    if (!isAccentScopeItem(item)) continue;
    const bool dark = item->property("dark").toBool();
    const QColor surface = item->property("surfaceColor").value<QColor>();
    return withAccentTheme(dark, surface.rgba());
  }
  return std::nullopt;
}

namespace {

// Outside any scope "aurora", "ios" and "plain" draw in their own accent, which reads on their
// light pages as the stock cyan does not.
const SkinPalette* ownAccentPalette() {
  const std::string_view id = activeSkin().id;
  if (id != "aurora" && id != "ios" && id != "plain") return nullptr;
  const SkinPalette* p = activePalette();
  return p && p->accent && p->onAccent ? p : nullptr;
}

}  // namespace

QRgb accentColorOf(const QQuickItem* context) {
  if (const auto scope = accentScopeOf(context)) return scope->primary;
  if (const SkinPalette* p = ownAccentPalette()) return *p->accent;
  return kStockAccent;
}

QRgb onAccentColorOf(const QQuickItem* context) {
  if (const auto scope = accentScopeOf(context)) return scope->foreground;
  if (const SkinPalette* p = ownAccentPalette()) return *p->onAccent;
  return kStockOnAccent;
}

QRgb inkOn(QRgb fill, QRgb preferred, bool large, QRgb darkInk, QRgb lightInk, QRgb behind) {
  return readableInk(preferred, opaqueOver(fill, opaqueOver(behind, kWhite)), large ? 3.0 : 4.5,
                     darkInk, lightInk);
}

QRgb inkOn(QRgb fill, QRgb preferred, bool large) {
  const Skin& skin = activeSkin();
  const auto textOf = [&](bool dark) -> std::optional<QRgb> {
    const SkinPalette* p = skin.palettePtr(dark);
    return p ? p->textPrimary : std::nullopt;
  };
  // A skin of one dark form answers the light look with its dark texts: keep only a text that
  // is dark (or light) indeed.
  const std::optional<QRgb> onLight = textOf(false);
  const std::optional<QRgb> onDark = textOf(true);
  const QRgb darkInk =
      onLight && relativeLuminance(opaqueOver(*onLight, kWhite)) < 0.2 ? *onLight : kDarkAccentText;
  const QRgb lightInk =
      onDark && relativeLuminance(opaqueOver(*onDark, 0xFF000000u)) > 0.5 ? *onDark : kWhite;
  return inkOn(fill, preferred, large, darkInk, lightInk, skinBackgroundColor());
}

LiquidGlassQuality glassQualityOf(LiquidGlassMode mode) {
  return mode == LiquidGlassMode::ultra ? LiquidGlassQuality::ultra : LiquidGlassQuality::standard;
}

QRgb skinAwareTextColor(bool dark) {
  if (isSkinActive()) return skinTextPrimaryColor();
  return dark ? 0xFFFFFFFF : 0xFF2A2550;
}

QRgb accentInk(QRgb accent, bool dark) {
  if (isSkinActive()) {
    // Under a skin the accent text lies on its raised tiles and on its page, whichever reads
    // less: on a dark skin the lighter of the two (a backdrop's light end), on a light one the
    // darker; a small text's 4.5:1 with a reserve for the glyphs' blended edges.
    constexpr double kReads = 4.6;
    const QRgb tile = opaqueOver(skinSurfaceVariantColor(), kWhite);
    const QRgb page = opaqueOver(pageBackgroundColor(), kWhite);
    const bool darkSkin = relativeLuminance(tile) < 0.18;
    const bool pageLighter = relativeLuminance(page) > relativeLuminance(tile);
    if (darkSkin)
      return lightenForContrast(
          accent, kReads,
          pageLighter && relativeLuminance(page) < 0.18 ? tintOver(kWhite, page, 0.06) : tile);
    return darkenForContrast(accent, kReads, pageLighter ? tile : page);
  }
  if (dark) return accent;
  return darkenForContrast(accent, 5.2, 0xFFEAF6FD);
}

double radiusLargeOr18() { return isSkinActive() ? skinRadiusLarge() : 18; }

QRgb accentTint(QRgb accent, QRgb fallback, int alpha) {
  if (accent == kStockAccent) return fallback;
  return withAlpha(accent, alpha);
}

double zeroWhenSkinned(double value) { return isSkinActive() ? 0 : value; }

namespace {

// A tenth of the way from white to the accent, channel by channel; the stock accent has a set
// tint of its own.
QRgb lightTintOf(QRgb accent) {
  if (accent == kStockAccent) return 0xFFEAF6FD;
  auto towards = [](int from, int to) {
    return static_cast<int>(std::lround(from + (to - from) * 0.1));
  };
  return qRgba(towards(255, qRed(accent)), towards(255, qGreen(accent)),
               towards(255, qBlue(accent)), towards(255, qAlpha(accent)));
}

}  // namespace

CardGradient cardGradient(bool dark, QRgb accent) {
  if (isSkinActive()) return {.diagonal = false, .from = skinCardColor(), .to = skinCardColor()};
  if (dark) return {.diagonal = true, .from = accentTint(accent, 0x2629C9F2, 38), .to = 0x14FFFFFF};
  return {.diagonal = true, .from = 0xFFFFFFFF, .to = lightTintOf(accent)};
}

namespace {
// The stock gradient's two ends, opaque, where the tiles lie: on cards and panels up to the
// raised surface's tone, and in dark on the backdrop's glows too (taken as a tenth of white over
// that surface).
std::array<QRgb, 2> stockCardEnds(bool dark, QRgb accent) {
  const CardGradient g = cardGradient(dark, accent);
  const QRgb card = opaqueOver(skinSurfaceVariantColor(), dark ? 0xFF000000u : kWhite);
  const QRgb under = dark ? tintOver(kWhite, card, 0.10) : card;
  return {opaqueOver(g.from, under), opaqueOver(g.to, under)};
}
}  // namespace

QRgb cardMutedInk(bool dark, QRgb accent) {
  const QRgb muted = skinTextSecondaryColor();
  if (isSkinActive()) return muted;
  // A small text's 4.5:1 with the muted tones' reserve for the glyphs' blended edges.
  constexpr double kReads = 5.2;
  const std::array<QRgb, 2> ends = stockCardEnds(dark, accent);
  QRgb ink = opaqueOver(muted, ends[0]);
  for (const QRgb end : ends)
    ink = dark ? lightenForContrast(ink, kReads, end) : darkenForContrast(ink, kReads, end);
  return ink;
}

QRgb cardSurface(bool dark, QRgb accent) {
  if (isSkinActive()) return skinCardColor();
  const std::array<QRgb, 2> ends = stockCardEnds(dark, accent);
  const bool firstLighter = relativeLuminance(ends[0]) > relativeLuminance(ends[1]);
  return firstLighter == dark ? ends[0] : ends[1];
}

CardLook sharedCardLook(bool dark, QRgb accent) {
  CardLook look;
  look.background = cardGradient(dark, accent);
  look.radius = radiusLargeOr18();
  if (isSkinActive()) {
    look.border = skinDividerColor();
    look.shadows = skinCardShadows();
  } else {
    look.border = withOpacity(accent, dark ? 0.30 : 0.22);
    look.shadows = {BoxShadow{.color = withOpacity(accent, dark ? 0.12 : 0.10),
                              .dx = 0,
                              .dy = 0,
                              .blur = 20,
                              .spread = -6}};
  }
  return look;
}

}  // namespace vusk::ui
