#pragma once

// The numbers a glass surface is drawn from, as pure functions of its size and its view's
// properties: the capsule radius, the light it hands the renderer, how far its shadows reach and
// where each one lies, and the matrix that stretches a dragged child about its centre.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <optional>
#include <vector>

#include "ui_kit/theme/glass.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

// Every corner of a surface is half its shorter side: glass surfaces are capsules.
double surfaceCornerRadius(QSizeF size);

// The light of a surface: the override when there is one; else centred, radius
// height / sqrt 2 (times 1 + 3 x (1 - progress) while the entrance is animated, so the light
// gathers in as the surface appears) and intensity 0.16 x progress.
GlassLight surfaceLight(QSizeF size, double progress, bool animated,
                        const std::optional<GlassLight>& lightOverride);

// Whether a surface of this size draws glass at all (both sides above 0).
bool surfaceDrawsGlass(QSizeF size);

// The farthest any of the shadows reaches beyond the surface: the largest of
// |offset| + spread + 2 x blur radius; 0 for no shadows.
double shadowReach(const std::vector<BoxShadow>& shadows);

// The rectangle one shadow fills before it is blurred: the surface moved by the offset and grown
// by the spread on every side.
QRectF shadowRect(const QRectF& surface, const BoxShadow& shadow);

// The blur sigma of a shadow's blur radius (radius x 0.57735 + 0.5; 0 when not above 0).
double shadowSigma(double blurRadius);

// The stretch of a dragged child: scale (sx, sy) about the centre, then follow the drag.
struct StretchMatrix {
  double sx = 1;
  double sy = 1;
  double tx = 0;
  double ty = 0;
  bool operator==(const StretchMatrix&) const = default;

  QTransform toTransform() const { return QTransform(sx, 0, 0, sy, tx, ty); }
};

// Whether a stretch box transforms its child: a non-zero stretch or a non-zero drag, on a
// box of positive size.
bool stretchActive(QSizeF size, double stretch, QPointF dragOffset);

// With k = min(16 / max(w, h), 0.25): sx = (1 + 0.5 |dx| / w)(1 + stretch k), sy likewise with
// dy and h; the translation keeps the centre in place and adds the drag. The identity when the
// box is not stretched.
StretchMatrix stretchMatrix(QSizeF size, double stretch, QPointF dragOffset);

}  // namespace vusk::ui
