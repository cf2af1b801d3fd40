/*
 * Serves the segmented control's colours, glass and shadows to QML. The theme-based methods build
 * the theme for the requested brightness on each call and hand its colours to the pure functions
 * in pill_layers_settings. The others work from their arguments alone, so QML passes the values
 * from pillColours back into tintFill and pillShadows. Results leave as QColor, maps or lists.
 */
#include "ui_kit/glass/pill_layers_looks.h"

#include "ui_kit/glass/nav_tile_look.h"
#include "ui_kit/glass/pill_layers_settings.h"
#include "ui_kit/glass/surface_values.h"
#include "ui_kit/theme/colour_blend.h"

namespace vusk::ui {

namespace {

QColor col(QRgb c) { return QColor::fromRgba(c); }

TargetPlatform hostPlatform() {
#if defined(Q_OS_WIN)
  return TargetPlatform::windows;
#elif defined(Q_OS_MACOS)
  return TargetPlatform::macOS;
#else
  return TargetPlatform::linuxDesktop;
#endif
}

AppTheme activeTheme(bool dark) { return adjustThemeForSkin(stockTheme(dark, hostPlatform())); }

std::optional<QRgb> shadowOf(const AppTheme& theme) {
  // A fully transparent shadow colour counts as none, which makes the callers fall back to opaque
  // black.
  if (qAlpha(theme.scheme.shadow) == 0) return std::nullopt;
  return theme.scheme.shadow;
}

}  // namespace

PillTintColours pillTintColours(const AppTheme& theme) {
  const bool dark = theme.scheme.dark;
  PillTintColours c;
  c.base = pillTintBase(theme.glass, theme.scheme.primary, dark);
  c.deeperSurface = dark ? theme.scheme.surfaceContainerLow : theme.scheme.surfaceContainerHigh;
  c.highlight = theme.scheme.onSurface;
  return c;
}

QRgb segmentedTrackFill(const AppTheme& theme, bool glassOn) {
  const QRgb plain = theme.glass         ? theme.glass->surfaceTint
                     : theme.scheme.dark ? theme.scheme.surfaceContainerHigh
                                         : theme.cardColour;
  // Scaling by the fill's own alpha keeps a translucent tint translucent: alpha 128 gives 0.94 ×
  // 128 / 255, about 0.47, where an opaque fill gets 0.94.
  return glassOn ? withOpacity(plain, kGlassTrackVeil * qAlpha(plain) / 255.0) : plain;
}

SegmentedLooks::SegmentedLooks(QObject* parent) : QObject(parent) {}

QVariantMap SegmentedLooks::pillColours(bool dark) const {
  const AppTheme theme = activeTheme(dark);
  const PillTintColours c = pillTintColours(theme);
  return {{"base", col(c.base)},
          {"deeperSurface", col(c.deeperSurface)},
          {"highlight", col(c.highlight)},
          {"shadow", col(shadowOf(theme).value_or(0xFF000000))}};
}

QColor SegmentedLooks::tintFill(const QColor& base, bool onGlass, const QColor& deeperSurface,
                                const QColor& highlight, double t) const {
  // On glass, base fades out as t rises, to three quarters of its alpha at t = 0.25, and the other
  // colours are ignored. Off glass, base is ignored and highlight is mixed over deeperSurface, by
  // 8 % at t = 1.
  return col(pillTintFill(base.rgba(), onGlass, deeperSurface.rgba(), highlight.rgba(), t));
}

QVariantMap SegmentedLooks::pillGlass(bool dark, double t) const {
  // t is clamped to 0..1. Saturation and brightness fade towards 1, their neutral value, not 0:
  // brightness 1.33 at t = 0.5 gives 1.165. The edge and rim widths and frostBlur keep their full
  // values.
  return glassSettingsToVariant(scaleGlassSettings(pillGlassSettings(dark), t));
}

QVariantList SegmentedLooks::pillShadows(bool dark, const QColor& shadow, double t) const {
  // The list is empty at t = 0 or below.
  return boxShadowsToVariant(vusk::ui::pillShadows(shadow.rgba(), dark, t));
}

QVariantMap SegmentedLooks::lensGlass(bool dark, double t) const {
  return glassSettingsToVariant(scaleGlassSettings(defaultGlassSettings(dark), t));
}

QVariantMap SegmentedLooks::trackLook(bool dark, bool glassOn, const QString& quality) const {
  const AppTheme theme = activeTheme(dark);
  // Any string other than "ultra" means standard here, whereas NavTileLooks::accent falls back to
  // ultra. At standard the shadows list is empty.
  const LiquidGlassQuality q =
      quality == QLatin1String("ultra") ? LiquidGlassQuality::ultra : LiquidGlassQuality::standard;
  const QRgb darkSurface = theme.scheme.surface;
  return {{"fill", col(segmentedTrackFill(theme, glassOn))},
          {"glass", glassSettingsToVariant(
                        segmentedTrackGlassSettings(theme.glass.has_value(), dark, darkSurface))},
          {"shadows", boxShadowsToVariant(segmentedTrackShadows(shadowOf(theme), q))}};
}

}  // namespace vusk::ui
