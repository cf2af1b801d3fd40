#pragma once

// The numbers a glass surface is drawn from, as pure functions of its size and its view's
// properties: the capsule radius and the light it hands the renderer. Its shadows are the kit's
// box shadows (shadow_image.h).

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

}  // namespace vusk::ui
