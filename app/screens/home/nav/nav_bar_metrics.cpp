/*
 * Pure arithmetic behind the floating bar. The full height and the space reserved over pages share
 * one control height and one bottom space, so a change to either moves both. The highlight and
 * shadow functions turn plain inputs into values ready to draw and keep no state.
 */
#include "screens/home/nav/nav_bar_metrics.h"

#include <QColor>
#include <algorithm>

#include "foundation/controls/clip_shapes.h"

namespace vusk::screens::home {

double glassControlHeight(double textScale) { return 10 * textScale + 52; }

double glassBarBottomSpace(double safeAreaBottom) { return std::max(21.0, safeAreaBottom); }

double glassBarHeight(double textScale, double safeAreaBottom) {
  return glassControlHeight(textScale) + kGlassBarTopPadding + glassBarBottomSpace(safeAreaBottom);
}

// Leaves out the bar's top padding: at scale 1 with a safe area of 34 this gives 62 + 34 = 96,
// while the whole bar is 104.
double reservedBarSpace(double keyboardInset, double textScale, double safeAreaBottom) {
  if (keyboardInset > 0) return 0;
  return glassControlHeight(textScale) + glassBarBottomSpace(safeAreaBottom);
}

// Three tabs give 86 * 3 + 16 = 274; a negative count is treated as 0 and gives 16.
std::optional<double> glassControlMaxWidth(int tabCount) {
  if (tabCount >= 5) return std::nullopt;
  return 86.0 * std::max(0, tabCount) + 16;
}

std::optional<GlassHighlightLook> glassHighlightLook(double left, double width, double intensity,
                                                     double height, double containerWidth,
                                                     bool rightToLeft) {
  const double alpha = std::clamp(intensity, 0.0, 1.0) * 0.08;
  if (alpha <= 0) return std::nullopt;
  // Segments narrower or lower than 10 collapse to size 0 instead of turning negative.
  const QRectF inReadingOrder(left + 5, 5, std::max(0.0, width - 10), std::max(0.0, height - 10));
  return GlassHighlightLook{
      alpha, pillClipRect(inReadingOrder, rightToLeft ? Qt::RightToLeft : Qt::LeftToRight,
                          containerWidth)};
}

std::vector<ui::BoxShadow> glassOffShadows(bool dark, QRgb shadowColour) {
  const double k = dark ? 3 : 1;
  auto at = [shadowColour](double alpha) {
    QColor c = QColor::fromRgba(shadowColour);
    // Replaces the colour's own alpha; in the dark look the two shadows get 0.24 and 0.12.
    c.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return c.rgba();
  };
  return {ui::BoxShadow{at(0.08 * k), 0, 8, 24, 0}, ui::BoxShadow{at(0.04 * k), 0, 1, 3, 0}};
}

}  // namespace vusk::screens::home
