/*
 * Turns an action's state and the given colours into plain look values, where loading outranks a
 * missing action: a loading button is disabled but keeps its full strength.
 */
#include "ui_kit/controls/action_buttons.h"

#include <array>
#include <cmath>

namespace vusk::ui {
namespace {

// Scales the alpha the colour already has instead of replacing it, so a translucent colour gets
// fainter still: at 0.22 an alpha of 255 becomes 56 and one of 128 becomes 28.
QRgb withAlphaFraction(QRgb colour, double fraction) {
  const int alpha = static_cast<int>(std::lround(qAlpha(colour) * fraction));
  return qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha);
}

}  // namespace

QRgb colorIconTileFill(char32_t codePoint, std::optional<QRgb> colour) {
  if (colour) return *colour;
  static constexpr std::array<QRgb, 9> kFills = {
      0xFF007AFF, 0xFF34C759, 0xFFFF9500, 0xFF5856D6, 0xFFFF2D55,
      0xFF30B0C7, 0xFFAF52DE, 0xFF8E8E93, 0xFFFF3B30,
  };
  // The modulo keeps the index inside the table and gives an icon the same colour each time: code
  // point 10 takes index 1.
  return kFills[static_cast<std::size_t>(codePoint % kFills.size())];
}

GradientActionButtonLook gradientActionButtonLook(bool hasAction, bool isLoading,
                                                  QRgb firstColour) {
  GradientActionButtonLook look;
  look.enabled = hasAction && !isLoading;
  look.spinner = isLoading;
  look.opacity = !hasAction && !isLoading ? 0.55 : 1.0;
  look.shadow = withAlphaFraction(firstColour, 0.22);
  return look;
}

FilledActionButtonLook filledActionButtonLook(bool hasAction, bool isLoading, QRgb accent,
                                              QRgb onAccent) {
  FilledActionButtonLook look;
  look.enabled = hasAction && !isLoading;
  look.spinner = isLoading;
  look.background = !hasAction && !isLoading ? withAlphaFraction(accent, 0.4) : accent;
  look.foreground = onAccent;
  return look;
}

}  // namespace vusk::ui
