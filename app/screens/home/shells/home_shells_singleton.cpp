/*
 * Gives QML one object for the home shells' sizes, texts and colours. Size calls forward to the
 * pure layout functions, and text calls go through one small table of keys. Colour calls take
 * packed values from the ui theme functions and convert them to QColor, with palettes and accent
 * themes flattened into maps. The object holds no data of its own, so each answer depends on the
 * arguments and on what those functions return.
 */
#include "screens/home/shells/home_shells_singleton.h"

#include "foundation/user_messages.h"
#include "screens/home/shells/home_layouts.h"
#include "ui_kit/skins/skin_answers.h"
#include "ui_kit/theme/accent_theme.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/palettes.h"

namespace vusk::screens::home {
namespace {

// fromRgba keeps the alpha byte; the plain QColor constructor from a QRgb would make every colour
// opaque, including those of the translucent palettes.
QColor colourOf(QRgb rgba) { return QColor::fromRgba(rgba); }

// Null means the skin has no palette here, which both palette methods turn into an empty map.
const ui::SkinPalette* paletteOf(const QString& skin, bool dark) {
  // Shield ignores the brightness asked for and uses its dark palette in both cases.
  if (skin == QStringLiteral("shield")) return &ui::shieldPalette(true);
  if (skin == QStringLiteral("aurora")) return &ui::auroraPalette(dark);
  if (skin == QStringLiteral("ios")) return &ui::iosPalette(dark);
  if (skin == QStringLiteral("plain")) return &ui::plainPalette(dark);
  return nullptr;
}

QVariantMap toMap(const ui::SkinPalette& p) {
  QVariantMap m;
  // A token the palette leaves unset is left out of the map rather than stored as an invalid
  // colour, so QML reads it as undefined and can fall back.
  auto put = [&m](const char* name, const std::optional<QRgb>& c) {
    if (c) m.insert(QString::fromLatin1(name), colourOf(*c));
  };
  put("background", p.background);
  put("backgroundAlt", p.backgroundAlt);
  put("surface", p.surface);
  put("surfaceVariant", p.surfaceVariant);
  put("border", p.border);
  put("accent", p.accent);
  put("accentSecondary", p.accentSecondary);
  put("onAccent", p.onAccent);
  put("warning", p.warning);
  put("danger", p.danger);
  put("success", p.success);
  put("textPrimary", p.textPrimary);
  put("textSecondary", p.textSecondary);
  put("textTertiary", p.textTertiary);
  if (p.radiusLarge) m.insert(QStringLiteral("radiusLarge"), *p.radiusLarge);
  if (p.radiusMedium) m.insert(QStringLiteral("radiusMedium"), *p.radiusMedium);
  return m;
}

}  // namespace

double HomeShellsSingleton::textScaleCap() const { return kShellTextScaleCap; }
double HomeShellsSingleton::iosTextScaleCap() const { return kIosBodyTextScaleCap; }

bool HomeShellsSingleton::isWide(double w, double h) const { return isWideHomeLayout(w, h); }
double HomeShellsSingleton::widePanelWidth(double w) const { return wideHomePanelWidth(w); }
double HomeShellsSingleton::wideHeroSize(double w, double h) const {
  return wideHomeHeroSize(w, h);
}
double HomeShellsSingleton::narrowCaptionReserve(double t) const {
  // The home:: qualifier is needed: the member hides the free function of the same name, and an
  // unqualified call would recurse without end. The same holds for narrowHeroMinHeight,
  // shieldOrbDiameter and brandLabelSize.
  return home::narrowCaptionReserve(t);
}
double HomeShellsSingleton::narrowHeroMinHeight(double t) const {
  return home::narrowHeroMinHeight(t);
}
double HomeShellsSingleton::narrowHeroSize(double w, double h, double t, bool compact) const {
  return narrowHomeHeroSize(w, h, t, compact);
}
double HomeShellsSingleton::shrinkScale(double content, double room) const {
  return shrinkToFitScale(content, room);
}
double HomeShellsSingleton::shieldMargin(double w) const { return shieldWideMargin(w); }
double HomeShellsSingleton::shieldPanelWidth(double w) const { return shieldNodePanelWidth(w); }
double HomeShellsSingleton::shieldOrbDiameter(double w, double h) const {
  return home::shieldOrbDiameter(w, h);
}
double HomeShellsSingleton::classicGap(double h) const { return classicNarrowGap(h); }

QString HomeShellsSingleton::text(const QString& key) const {
  // The table is built once, but the matching entry's text() is asked on every call. Each key
  // homeStateWordKey can return must be listed here, or stateWord comes back empty.
  static const Msg kTexts[] = {
      {"upload", "Upload"},
      {"download", "Download"},
      {"status", "Status"},
      {"nodeSelection", "Node"},
      {"connected", "Connected"},
      {"disconnected", "Disconnected"},
      {"directNotProxied", "Direct · not proxied"},
  };
  for (const Msg& m : kTexts)
    if (key == QLatin1String(m.key)) return m.text();
  return {};
}

QString HomeShellsSingleton::stateWord(bool isConnected, bool isDirect) const {
  return text(homeStateWordKey(isConnected, isDirect));
}

QString HomeShellsSingleton::detailLine(bool isConnected, bool isDirect, const QString& statusText,
                                        const QString& sessionTime) const {
  // Passes the same connected text that stateWord yields, so a status equal to it is recognised
  // and only the session time is shown. A status worded differently is kept in front of the time.
  return homeDetailLine(isConnected, isDirect, statusText, sessionTime,
                        text(QStringLiteral("connected")));
}

QVariantMap HomeShellsSingleton::palette(const QString& skin, bool dark) const {
  const ui::SkinPalette* p = paletteOf(skin, dark);
  return p ? toMap(*p) : QVariantMap();
}

QVariantMap HomeShellsSingleton::translucentPalette(const QString& skin, bool dark) const {
  const ui::SkinPalette* p = paletteOf(skin, dark);
  // toMap copies each token by value, so the map does not depend on the palette it was made from.
  return p ? toMap(ui::translucentPalette(*p)) : QVariantMap();
}

QColor HomeShellsSingleton::brandInk() const {
  return colourOf(ui::darkenForContrast(ui::defaultBrandColor()));
}

bool HomeShellsSingleton::brandDiscBorder() const {
  return brandDiscHasBorder(ui::defaultBrandColor());
}

QVariantList HomeShellsSingleton::brandGradient(bool dark) const {
  const auto colours = ui::brandGradientColors(dark);
  // The order of the two entries is the gradient's order, and QML reads them by index.
  return {colourOf(colours[0]), colourOf(colours[1])};
}

QColor HomeShellsSingleton::gradientText(bool dark) const {
  return colourOf(ui::onBrandGradientColor(dark));
}

QColor HomeShellsSingleton::brandColour() const { return colourOf(ui::defaultBrandColor()); }
QColor HomeShellsSingleton::secondAccent() const { return colourOf(ui::accentColor()); }

QColor HomeShellsSingleton::foregroundFor(const QColor& accent) const {
  // Packs the QColor into a QRgb with its alpha, the form the theme functions take.
  return colourOf(ui::foregroundForAccent(accent.rgba()));
}

double HomeShellsSingleton::brandLabelSize(double d) const { return home::brandLabelSize(d); }

QVariantMap HomeShellsSingleton::accentTheme(bool dark, const QColor& background) const {
  const auto scope = ui::withAccentTheme("brand", dark, background.rgba(), ui::defaultBrandColor());
  // Without a theme the map is empty, so a caller has to expect all three keys to be missing
  // together.
  if (!scope) return {};
  return {{QStringLiteral("primary"), colourOf(scope->primary)},
          {QStringLiteral("secondary"), colourOf(scope->secondary)},
          {QStringLiteral("foreground"), colourOf(scope->foreground)}};
}

}  // namespace vusk::screens::home
