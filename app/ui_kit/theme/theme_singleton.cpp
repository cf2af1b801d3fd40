#include "ui_kit/theme/theme_singleton.h"

#include "ui_kit/theme/accent_theme.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

namespace {
QColor colourOf(QRgb argb) { return QColor::fromRgba(argb); }
}  // namespace

ThemeSingleton::ThemeSingleton(QObject* parent) : QObject(parent) {}

bool ThemeSingleton::dark() const { return isDarkActive(); }

void ThemeSingleton::setDark(bool dark) {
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
QColor ThemeSingleton::secondaryTone(const QColor& colour) const {
  return colourOf(ui::secondaryTone(colour.rgba()));
}

QVariantMap ThemeSingleton::accentScope(bool dark, const QColor& background) const {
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
  ++revision_;
  emit changed();
}

}  // namespace vusk::ui
