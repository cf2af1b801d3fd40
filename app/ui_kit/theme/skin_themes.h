#pragma once

// The skinned theme as QML reads it. `theme(dark)` answers the active skin's adjustment of the
// stock theme for that brightness as nested maps (colour roles, theme-wide colours, the control
// styles, the glass extension) plus `palette`, the roles a Quick Controls palette takes; the
// backdrop colours feed GradientBackdrop. Bindings read `Theme.revision` first so that they
// follow a brand colour, brightness or skin change.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPalette>
#include <QVariantMap>

#include "ui_kit/theme/app_theme.h"

namespace vusk::ui {

// The Quick Controls palette of a theme: window and text from the page and its text, buttons
// from the filled button, the highlight from the accent, tooltips from the tooltip style.
QPalette quickPaletteOf(const AppTheme& theme);

// The theme as nested maps of colours and numbers (colours as QColor).
QVariantMap themeToVariant(const AppTheme& theme);

class SkinThemes : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  explicit SkinThemes(QObject* parent = nullptr);

  // The active skin's theme for the brightness; "restyled" is false when the skin keeps the
  // stock theme (then the palette is better left alone).
  Q_INVOKABLE QVariantMap theme(bool dark) const;
  // {top, middle, bottom, glowCentre, glowRim, background, backgroundAlt, accent} of the active
  // skin's palette for the brightness, or of the shield skin's palette.
  Q_INVOKABLE QVariantMap backdrop(bool dark) const;
  Q_INVOKABLE QVariantMap shieldBackdrop() const;
};

}  // namespace vusk::ui
