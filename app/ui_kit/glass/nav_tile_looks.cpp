/*
 * Converts QML values into the types navTileAccent expects and its result back into a QColor. It
 * keeps no state, so bindings get the same answer for the same arguments.
 */
#include "ui_kit/glass/nav_tile_looks.h"

#include "ui_kit/glass/nav_tile_look.h"
#include "ui_kit/glass/surface_values.h"
#include "ui_kit/glass/views_pill.h"

namespace vusk::ui {

NavTileLooks::NavTileLooks(QObject* parent) : QObject(parent) {}

QColor NavTileLooks::accent(const QVariant& glassForeground, const QColor& primary, int placement,
                            const QString& quality, bool dark) const {
  std::optional<QRgb> foreground;
  if (glassForeground.isValid() && !glassForeground.isNull()) {
    const QColor c = glassForeground.value<QColor>();
    // A value that does not convert to a colour leaves foreground empty, and the accent falls back
    // to primary.
    if (c.isValid()) foreground = c.rgba();
  }
  // Where no quality is given the renderer runs at ultra.
  const LiquidGlassQuality q = quality == QLatin1String("standard") ? LiquidGlassQuality::standard
                                                                    : LiquidGlassQuality::ultra;
  const auto part = GlassPillView::placementOf(static_cast<GlassPillView::Part>(placement));
  return QColor::fromRgba(navTileAccent(foreground, primary.rgba(), part, q, dark));
}

QVariantMap NavTileLooks::defaultGlassSettings(bool dark) const {
  // The qualified name is needed: inside the class, the plain one finds this method itself.
  return glassSettingsToVariant(vusk::ui::defaultGlassSettings(dark));
}

}  // namespace vusk::ui
