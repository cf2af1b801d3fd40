#pragma once

// The brand-tinted page backdrop: a vertical three-stop gradient from the palette's background
// to its second background, under a soft radial glow of the accent, with the page on top. The
// shield skin paints it behind every page (its page wrapper and its page transitions); its home
// and sign-in pages paint it around their own content.

#include <QPointF>
#include <QRectF>
#include <QRgb>

class QPainter;

namespace vusk::ui {

struct ThemeColours;

struct BackdropColours {
  QRgb top = 0;         // background, at 0
  QRgb middle = 0;      // 45 % of the way from background to the second background, at 0.45
  QRgb bottom = 0;      // the second background, at 1
  QRgb glowCentre = 0;  // accent at alpha 0.1
  QRgb glowRim = 0;     // accent at alpha 0
  bool operator==(const BackdropColours&) const = default;
};

BackdropColours backdropColours(QRgb background, QRgb backgroundAlt, QRgb accent);
BackdropColours backdropColours(const ThemeColours& palette);

// Where the glow sits in an area: centred horizontally, 0.15 of the half-height above the middle
// (42.5 % from the top), with a radius of 0.8 of the shorter side.
QPointF backdropGlowCentre(const QRectF& area);
double backdropGlowRadius(const QRectF& area);

// Paints both layers over `area` (the gradients clamp beyond their ends).
void paintBackdrop(QPainter& painter, const QRectF& area, const BackdropColours& colours);

// The backdrop colours of the shield skin's palette, fetched anew on every call so that a brand
// colour change shows on the next build.
BackdropColours shieldBackdropColours();

}  // namespace vusk::ui
