// The action buttons' states and the icon tile's colour pick: loading takes no tap and shows a
// ring, no action dims the button (55 % for the gradient one, the accent at 40 % for the filled
// one), and a tile without a colour takes one of nine by its icon's code point.

#include <gtest/gtest.h>

#include "ui_kit/controls/action_buttons.h"

namespace vusk::ui {
namespace {

TEST(ColorIconTileFill, PicksByCodePointModuloNineUnlessGiven) {
  struct Case {
    char32_t codePoint;
    std::optional<QRgb> given;
    QRgb fill;
  };
  const Case cases[] = {
      {0, std::nullopt, 0xFF007AFF},         // no icon
      {9 * 7000, std::nullopt, 0xFF007AFF},  // a multiple of 9
      {0xE8AC, std::nullopt, 0xFFFF9500},    // 59564 = 9 × 6618 + 2
      {10, std::nullopt, 0xFF34C759},       {17, std::nullopt, 0xFFFF3B30},
      {16, std::nullopt, 0xFF8E8E93},       {5, 0xFF123456, 0xFF123456},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colorIconTileFill(c.codePoint, c.given), c.fill) << int(c.codePoint);
  }
}

TEST(GradientActionButtonLook, LoadingAndMissingAction) {
  const QRgb first = 0xFF2563EB;
  struct Case {
    bool hasAction, isLoading;
    bool enabled, spinner;
    double opacity;
  };
  const Case cases[] = {
      {true, false, true, false, 1.0},
      {true, true, false, true, 1.0},
      {false, true, false, true, 1.0},
      {false, false, false, false, 0.55},
  };
  for (const Case& c : cases) {
    const GradientActionButtonLook look = gradientActionButtonLook(c.hasAction, c.isLoading, first);
    EXPECT_EQ(look.enabled, c.enabled) << c.hasAction << c.isLoading;
    EXPECT_EQ(look.spinner, c.spinner) << c.hasAction << c.isLoading;
    EXPECT_DOUBLE_EQ(look.opacity, c.opacity) << c.hasAction << c.isLoading;
    EXPECT_EQ(look.shadow, qRgba(0x25, 0x63, 0xEB, 56));  // 22 % of 255
  }
}

TEST(FilledActionButtonLook, AccentDimmedOnlyWithoutActionWhenIdle) {
  const QRgb accent = 0xFF007AFF, onAccent = 0xFFFFFFFF;
  struct Case {
    bool hasAction, isLoading;
    bool enabled, spinner;
    int alpha;
  };
  const Case cases[] = {
      {true, false, true, false, 255},
      {true, true, false, true, 255},
      {false, true, false, true, 255},
      {false, false, false, false, 102},
  };
  for (const Case& c : cases) {
    const FilledActionButtonLook look =
        filledActionButtonLook(c.hasAction, c.isLoading, accent, onAccent);
    EXPECT_EQ(look.enabled, c.enabled);
    EXPECT_EQ(look.spinner, c.spinner);
    EXPECT_EQ(qAlpha(look.background), c.alpha);
    EXPECT_EQ(qRgb(qRed(look.background), qGreen(look.background), qBlue(look.background)),
              qRgb(0, 0x7A, 0xFF));
    EXPECT_EQ(look.foreground, onAccent);
  }
}

}  // namespace
}  // namespace vusk::ui
