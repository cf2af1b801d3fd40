/*
 * Answers QML's theme reads from the skin and brightness state that all instances share, and
 * signals when those answers may have changed. Tokens are computed on each read and none is
 * cached; an object's own state is just its revision counter. Each instance enters a common list
 * on construction and leaves it on destruction, which lets refreshAll() reach every engine,
 * whereas setDark() signals through its own object alone. Invokable results are not tracked by
 * QML, so bindings that call them must also read the revision.
 */
#include "ui_kit/theme/theme_singleton.h"

#include <vector>

#include "ui_kit/skins/icon_remap.h"
#include "ui_kit/skins/remaps.h"
#include "ui_kit/skins/skin_answers.h"
#include "ui_kit/skins/skin_components.h"
#include "ui_kit/theme/accent_theme.h"
#include "ui_kit/theme/app_theme.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

namespace {
QColor colourOf(QRgb argb) { return QColor::fromRgba(argb); }
// Holds bare pointers and owns none of them. There is no lock, so instances have to be created,
// refreshed and destroyed on one thread.
std::vector<ThemeSingleton*>& liveInstances() {
  static std::vector<ThemeSingleton*> instances;
  return instances;
}
}  // namespace

ThemeSingleton::ThemeSingleton(QObject* parent) : QObject(parent) {
  registerGlyphFonts();
  liveInstances().push_back(this);
}

// Without this removal, refreshAll() would call into a destroyed object.
ThemeSingleton::~ThemeSingleton() { std::erase(liveInstances(), this); }

void ThemeSingleton::refreshAll() {
  // Walks a copy, because refresh() emits changed() and a slot that constructs another instance
  // would grow the list and invalidate its iterators. An instance added during the walk is not
  // refreshed in that round.
  const auto instances = liveInstances();
  for (ThemeSingleton* theme : instances) theme->refresh();
}

bool ThemeSingleton::dark() const { return isDarkActive(); }

void ThemeSingleton::setDark(bool dark) {
  // Setting the same value again must stay silent: otherwise every repeated assignment would raise
  // the revision and re-evaluate all bindings on the theme.
  if (dark == isDarkActive()) return;
  setDarkActive(dark);
  refresh();
}

QString ThemeSingleton::skinId() const {
  const std::string_view id = activeSkin().id;
  return QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size()));
}
bool ThemeSingleton::classic() const { return isClassicSkinActive(); }
bool ThemeSingleton::skinActive() const { return isSkinActive(); }
bool ThemeSingleton::forcesDark() const { return activeSkin().forcesDark; }
QColor ThemeSingleton::brandColor() const { return colourOf(defaultBrandColor()); }
QColor ThemeSingleton::backgroundColor() const { return colourOf(skinBackgroundColor()); }
QColor ThemeSingleton::surfaceVariantColor() const { return colourOf(skinSurfaceVariantColor()); }
QColor ThemeSingleton::borderColor() const { return colourOf(skinBorderColor()); }
QColor ThemeSingleton::accentColor() const { return colourOf(skinAccentColor()); }
QColor ThemeSingleton::accentSecondaryColor() const { return colourOf(skinAccentSecondaryColor()); }
QColor ThemeSingleton::successColor() const { return colourOf(skinSuccessColor()); }
QColor ThemeSingleton::warningColor() const { return colourOf(skinWarningColor()); }
QColor ThemeSingleton::dangerColor() const { return colourOf(skinDangerColor()); }
QColor ThemeSingleton::textPrimaryColor() const { return colourOf(skinTextPrimaryColor()); }
double ThemeSingleton::radiusSmall() const { return skinRadiusSmall(); }
double ThemeSingleton::radiusMedium() const { return skinRadiusMedium(); }
double ThemeSingleton::radiusLarge() const { return skinRadiusLarge(); }
QColor ThemeSingleton::cardColor() const { return colourOf(skinCardColor()); }
QColor ThemeSingleton::pageBackgroundColor() const { return colourOf(ui::pageBackgroundColor()); }
QColor ThemeSingleton::onAccentColor() const { return colourOf(skinOnAccentColor()); }
QColor ThemeSingleton::textSecondaryColor() const { return colourOf(skinTextSecondaryColor()); }
QColor ThemeSingleton::dividerColor() const { return colourOf(skinDividerColor()); }
bool ThemeSingleton::hasBrandColor() const { return ui::hasBrandColor(); }
// A different source from accentColor() above, which answers the skin's accent; without ui:: the
// name would pick that method.
QColor ThemeSingleton::brandAccentColor() const { return colourOf(ui::accentColor()); }
QString ThemeSingleton::iconStyle() const { return toString(activeSkin().iconStyle); }

QColor ThemeSingleton::dividerOrColor(const QColor& stock) const {
  return colourOf(ui::dividerOrColor(stock.rgba()));
}
QColor ThemeSingleton::frameBackground(bool dark) const {
  return colourOf(skinFrameBackground(dark));
}
bool ThemeSingleton::wrapsPages() const {
  // The test always uses the dark stock theme, so the answer does not follow the current
  // brightness. Only an alpha of exactly 0 counts; a nearly transparent page background still
  // means that pages paint their own. Each call adjusts a theme anew.
  return qAlpha(adjustThemeForSkin(stockTheme(true)).pageBackground) == 0;
}
QColor ThemeSingleton::pageColor(const QColor& own) const {
  return wrapsPages() ? QColor(Qt::transparent) : own;
}
QColor ThemeSingleton::homeBackground(bool dark) const {
  return colourOf(skinHomeBackground(dark));
}
QVariantList ThemeSingleton::brandGradient(bool dark) const {
  const auto colours = brandGradientColors(dark);
  return {colourOf(colours[0]), colourOf(colours[1])};
}

QVariantMap ThemeSingleton::icon(const QString& stockName) const {
  const auto stock = stockIcon(stockName.toStdString());
  if (!stock) return {};
  return remappedIconProperties(*stock);
}

QVariantMap ThemeSingleton::sectionFrame(const QString& style, bool dark) const {
  // The two names accepted here are also values of iconStyle; its third value, "none", takes the
  // last branch and gives an empty map.
  SectionFrame frame;
  if (style == QStringLiteral("system"))
    frame = skinCard(dark);
  else if (style == QStringLiteral("iconFont"))
    frame = skinFlatCard(dark);
  else
    return {};
  return {{QStringLiteral("inset"), frame.horizontalInset},
          {QStringLiteral("fill"), colourOf(frame.fill)},
          {QStringLiteral("radius"), frame.radius}};
}

QUrl ThemeSingleton::skinComponent(const QString& part) const {
  const auto which = skinScreenPartFromName(part.toStdString());
  // An unknown part name and a skin without that piece both end in an empty QUrl, so the caller
  // cannot tell them apart.
  if (!which) return {};
  return activeSkinComponent(*which).value_or(QUrl());
}

QColor ThemeSingleton::remapColor(const QColor& stock) const {
  return colourOf(ui::remapColor(stock.rgba()));
}
double ThemeSingleton::remapRadius(double radius) const { return ui::remapRadius(radius); }
double ThemeSingleton::contrastRatio(const QColor& a, const QColor& b) const {
  return ui::contrastRatio(a.rgba(), b.rgba());
}
QColor ThemeSingleton::foregroundForAccent(const QColor& accent) const {
  return colourOf(ui::foregroundForAccent(accent.rgba()));
}
QColor ThemeSingleton::readableOn(const QColor& colour, const QColor& background,
                                  double ratio) const {
  // A translucent background lies on the page's ground. A skin that wraps its pages draws them
  // on its backdrop, which gets as light as its light end (under a tile's faint white there): a
  // dark background reads no darker than that.
  const QRgb ground = wrapsPages() ? ui::pageBackgroundColor() : ui::skinBackgroundColor();
  // An opaque background passes through unchanged, but on a wrapping skin the next step may still
  // replace it.
  QRgb under = ui::opaqueOver(background.rgba(), ground);
  const QRgb lightEnd = ui::tintOver(ui::kWhite, ground, 0.06);
  // Applies only where even the light end is dark. With a light end of luminance 0.03, a
  // background of 0.01 is judged as 0.03, while one of 0.05 stays as it is; the colour is then
  // fitted to the harder case for light text.
  if (wrapsPages() && ui::relativeLuminance(lightEnd) < 0.18 &&
      ui::relativeLuminance(lightEnd) > ui::relativeLuminance(under))
    under = lightEnd;
  // Picks the direction with more room. By the WCAG formula, at luminance 0.18 white reaches 1.05
  // / 0.23 = 4.57:1 and black 0.23 / 0.05 = 4.6:1, so below that point lightening can gain more
  // contrast and above it darkening can.
  const bool darkUnder = ui::relativeLuminance(under) < 0.18;
  return colourOf(darkUnder ? ui::lightenForContrast(colour.rgba(), ratio, under)
                            : ui::darkenForContrast(colour.rgba(), ratio, under));
}
double ThemeSingleton::readableOpacity(const QColor& colour, const QColor& background, double from,
                                       double ratio) const {
  // Unlike readableOn(), this passes the background on as given, with no page ground laid under
  // it, so callers supply an opaque one.
  return ui::opacityReadingOn(colour.rgba(), background.rgba(), from, ratio);
}
QColor ThemeSingleton::inkReadingOn(const QColor& colour, const QColor& background,
                                    double ratio) const {
  return colourOf(ui::inkReadingOn(colour.rgba(), background.rgba(), ratio));
}
QColor ThemeSingleton::brandColorOn(const QColor& background, double tint) const {
  // Takes drawsDark() and not dark(): in the light theme under a skin that forces dark, dark() is
  // false although the surfaces drawn are dark.
  return colourOf(ui::brandColorOn(drawsDark(), background.rgba(), tint));
}
QColor ThemeSingleton::secondaryTone(const QColor& colour) const {
  return colourOf(ui::secondaryTone(colour.rgba()));
}

QVariantMap ThemeSingleton::accentScope(bool dark, const QColor& background) const {
  // The brightness is the caller's, not the global one, so a screen can ask for a scope that
  // differs from the current theme. The first three colours below come from the scope itself, the
  // other three from its colour scheme.
  const std::optional<AccentScope> scope = withAccentTheme(dark, background.rgba());
  if (!scope) return {{QStringLiteral("wrapped"), false}};
  return {{QStringLiteral("wrapped"), true},
          {QStringLiteral("primary"), colourOf(scope->primary)},
          {QStringLiteral("secondary"), colourOf(scope->secondary)},
          {QStringLiteral("foreground"), colourOf(scope->foreground)},
          {QStringLiteral("onPrimary"), colourOf(scope->scheme.onPrimary)},
          {QStringLiteral("primaryContainer"), colourOf(scope->scheme.primaryContainer)},
          {QStringLiteral("onPrimaryContainer"), colourOf(scope->scheme.onPrimaryContainer)}};
}

void ThemeSingleton::refresh() {
  // The counter rises before the signal, since directly connected bindings run inside the emit and
  // would otherwise read the old number. All properties share changed(), so one emission renews
  // every one of them.
  ++revision_;
  emit changed();
}

}  // namespace vusk::ui
