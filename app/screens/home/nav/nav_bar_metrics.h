#pragma once

// The numbers of the navigation bars: the floating glass bar's height, bottom space and the
// space it reserves over the pages, the width its control may take, the hover highlight of one
// segment, and the two shadows of a glass surface drawn without glass.

#include <QRectF>
#include <optional>
#include <vector>

#include "ui_kit/theme/skin.h"

namespace vusk::screens::home {

// The floating control's height at text scale `t`: 10 t + 52.
double glassControlHeight(double textScale);
// The bar's bottom space: the safe area's bottom padding, at least 21.
double glassBarBottomSpace(double safeAreaBottom);
// The whole bar: the control, 8 above it and the bottom space.
double glassBarHeight(double textScale, double safeAreaBottom);
// What the pages leave free under the bar: none while the on-screen keyboard is open (a
// bottom view inset above 0), else the control's height and the bottom space.
double reservedBarSpace(double keyboardInset, double textScale, double safeAreaBottom);
// The control's widest: 86 per tab and 16 with fewer than 5 tabs; unbounded from 5 on.
std::optional<double> glassControlMaxWidth(int tabCount);
inline constexpr double kGlassBarSidePadding = 21;
inline constexpr double kGlassBarTopPadding = 8;

// The hover and press highlight of one segment: alpha clamp(intensity, 0, 1) x 0.08 of the
// theme's on-surface colour, inset 5 on every side of the segment [left, left + width) in the
// reading direction. None at alpha 0.
struct GlassHighlightLook {
  double alpha = 0;
  QRectF rect;
  bool operator==(const GlassHighlightLook&) const = default;
};
std::optional<GlassHighlightLook> glassHighlightLook(double left, double width, double intensity,
                                                     double height, double containerWidth,
                                                     bool rightToLeft);

// A glass surface drawn without glass sits on a stadium with two shadows of the theme's shadow
// colour (black when it has none): 0.08 k at 8 down blur 24 and 0.04 k at 1 down blur 3, with
// k 3 in the dark look and 1 in the light one.
std::vector<ui::BoxShadow> glassOffShadows(bool dark, QRgb shadowColour = 0xFF000000);

}  // namespace vusk::screens::home
