/*
 * Converts between QML's values and the ARGB numbers that the free functions in namespace ui work
 * with: QColor arguments go in through rgba(), and results come back as a QColor, map, string or
 * number. The object keeps no state and emits no signal, so a binding needs some other dependency
 * to run again.
 */
#include "ui_kit/theme/styling_singleton.h"

#include "models/enum_traits.h"
#include "ui_kit/theme/styling.h"

namespace vusk::ui {

namespace {
// QColor::fromRgba keeps the alpha byte, while QColor's constructor from a QRgb drops it: a
// gradient end of 0x14FFFFFF would turn into solid white.
QColor colourOf(QRgb argb) { return QColor::fromRgba(argb); }
}  // namespace

StylingSingleton::StylingSingleton(QObject* parent) : QObject(parent) {}

QVariantMap StylingSingleton::accentScopeOf(QQuickItem* context) const {
  const std::optional<AccentScope> scope = ui::accentScopeOf(context);
  // Without a scope the map has just this key, so callers test "present" before they read a
  // colour.
  if (!scope) return {{QStringLiteral("present"), false}};
  return {{QStringLiteral("present"), true},
          {QStringLiteral("primary"), colourOf(scope->primary)},
          {QStringLiteral("secondary"), colourOf(scope->secondary)},
          {QStringLiteral("foreground"), colourOf(scope->foreground)}};
}

QColor StylingSingleton::accentColorOf(QQuickItem* context) const {
  return colourOf(ui::accentColorOf(context));
}

QColor StylingSingleton::onAccentColorOf(QQuickItem* context) const {
  return colourOf(ui::onAccentColorOf(context));
}

QColor StylingSingleton::inkOn(const QColor& fill, const QColor& preferred, bool large) const {
  return colourOf(ui::inkOn(fill.rgba(), preferred.rgba(), large));
}

QString StylingSingleton::glassQualityOf(const QString& mode) const {
  // An unknown mode name counts as standard, so the answer is still a valid quality name.
  const auto parsed = enumFromName<LiquidGlassMode>(mode.toStdString());
  const LiquidGlassQuality quality = ui::glassQualityOf(parsed.value_or(LiquidGlassMode::standard));
  const std::string_view name = enumName(quality);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QColor StylingSingleton::skinAwareTextColor(bool dark) const {
  return colourOf(ui::skinAwareTextColor(dark));
}

QColor StylingSingleton::accentInk(const QColor& accent, bool dark) const {
  return colourOf(ui::accentInk(accent.rgba(), dark));
}

// The ui:: prefix is essential: the bare name would find this method and recurse without end.
double StylingSingleton::radiusLargeOr18() const { return ui::radiusLargeOr18(); }

QColor StylingSingleton::accentTint(const QColor& accent, const QColor& fallback, int alpha) const {
  return colourOf(ui::accentTint(accent.rgba(), fallback.rgba(), alpha));
}

QVariantMap StylingSingleton::cardGradient(bool dark, const QColor& accent) const {
  const CardGradient g = ui::cardGradient(dark, accent.rgba());
  return {{QStringLiteral("diagonal"), g.diagonal},
          {QStringLiteral("from"), colourOf(g.from)},
          {QStringLiteral("to"), colourOf(g.to)}};
}

QColor StylingSingleton::cardMutedInk(bool dark, const QColor& accent) const {
  return colourOf(ui::cardMutedInk(dark, accent.rgba()));
}

QColor StylingSingleton::cardSurface(bool dark, const QColor& accent) const {
  return colourOf(ui::cardSurface(dark, accent.rgba()));
}

double StylingSingleton::zeroWhenSkinned(double value) const { return ui::zeroWhenSkinned(value); }

}  // namespace vusk::ui
