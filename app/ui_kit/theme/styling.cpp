#include "ui_kit/theme/styling.h"

#include <QColor>
#include <QMetaObject>
#include <QQuickItem>
#include <algorithm>
#include <cstring>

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

QRgb accentColorOf(const QQuickItem* context) {
  const auto scope = accentScopeOf(context);
  return scope ? scope->primary : kStockAccent;
}

QRgb onAccentColorOf(const QQuickItem* context) {
  const auto scope = accentScopeOf(context);
  return scope ? scope->foreground : kStockOnAccent;
}

LiquidGlassQuality glassQualityOf(LiquidGlassMode mode) {
  return mode == LiquidGlassMode::ultra ? LiquidGlassQuality::ultra : LiquidGlassQuality::standard;
}

QRgb skinAwareTextColor(bool dark) {
  if (isSkinActive()) return skinTextPrimaryColor();
  return dark ? 0xFFFFFFFF : 0xFF2A2550;
}

double radiusLargeOr18() { return isSkinActive() ? skinRadiusLarge() : 18; }

QRgb accentTint(QRgb accent, QRgb fallback, int alpha) {
  if (accent == kStockAccent) return fallback;
  return (accent & 0x00FFFFFFu) | (static_cast<QRgb>(std::clamp(alpha, 0, 255)) << 24);
}

double zeroWhenSkinned(double value) { return isSkinActive() ? 0 : value; }

}  // namespace vusk::ui
