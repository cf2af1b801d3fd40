#pragma once

// The segmented control's looks for QML, read from the active skin's theme: the colours the
// pill's tint layer starts from, the pill's and the lens's glass at an amount t, the pill's
// shadow, and the track's fill, glass and shadow. Glass settings travel as maps keyed by the
// settings record's field names; shadows as BoxShadows entries ({color, dx, dy, blur, spread}).

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include "ui_kit/theme/app_theme.h"

namespace vusk::ui {

// The tint layer's colours of a theme: the base, the next deeper surface and the highlight.
struct PillTintColours {
  QRgb base = 0;
  QRgb deeperSurface = 0;
  QRgb highlight = 0;
  bool operator==(const PillTintColours&) const = default;
};
PillTintColours pillTintColours(const AppTheme& theme);
// The track's fill without glass: the glass extension's surface tint, else the card colour in
// the light and the block surface in the dark. With the glass on, the same colour at
// kGlassTrackVeil over the glass: the page scrolls under the bar, and a text passing under its
// labels must not read as one of them.
inline constexpr double kGlassTrackVeil = 0.94;
QRgb segmentedTrackFill(const AppTheme& theme, bool glassOn);

class SegmentedLooks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  explicit SegmentedLooks(QObject* parent = nullptr);

  // {base, deeperSurface, highlight, shadow} of the active theme of that brightness.
  Q_INVOKABLE QVariantMap pillColours(bool dark) const;
  Q_INVOKABLE QColor tintFill(const QColor& base, bool onGlass, const QColor& deeperSurface,
                              const QColor& highlight, double t) const;
  Q_INVOKABLE QVariantMap pillGlass(bool dark, double t) const;
  Q_INVOKABLE QVariantList pillShadows(bool dark, const QColor& shadow, double t) const;
  // The theme's default glass (the navigation tile's preset) faded in by t.
  Q_INVOKABLE QVariantMap lensGlass(bool dark, double t) const;
  // {fill, glass, shadows} of the track; `quality` "standard" or "ultra".
  Q_INVOKABLE QVariantMap trackLook(bool dark, bool glassOn, const QString& quality) const;
};

}  // namespace vusk::ui
