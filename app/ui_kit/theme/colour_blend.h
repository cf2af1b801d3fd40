#pragma once

// Two small colour steps the themes, the backdrop and the glass values share.

#include <QRgb>

namespace vusk::ui {

// `colour` with its alpha replaced (not multiplied) by `alpha`, clamped to 0..255.
QRgb withAlpha(QRgb colour, int alpha);
// `colour` with its alpha replaced (not multiplied) by round(opacity x 255).
QRgb withOpacity(QRgb colour, double opacity);

// Each ARGB channel linearly from a to b at `t`, rounded and clamped (the interpolation of
// animated theme colours, and the mixes of gradient stops).
QRgb lerpColor(QRgb a, QRgb b, double t);

}  // namespace vusk::ui
