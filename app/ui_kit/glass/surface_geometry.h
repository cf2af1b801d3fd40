#pragma once

// The numbers a glass surface is drawn from, as pure functions of its size and its view's
// properties: the capsule radius, the light it hands the renderer, how far its shadows reach and
// where each one lies.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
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

}  // namespace vusk::ui
