#pragma once

// The two primary action buttons of the skinned page layouts and the grouped lists' coloured
// icon tile, as plain values: what each draws for its action's state and which colour a tile
// takes. The QML views read them through the KitButtons singleton.

#include <QRgb>
#include <optional>

namespace vusk::ui {

// ---- coloured icon tile ----
inline constexpr double kColorIconTileSize = 29;
inline constexpr double kColorIconTileRadius = 6.96;
inline constexpr double kColorIconTileGlyph = 17.98;
// The given colour, else one of nine picked by the icon's code point modulo 9 (0 without an
// icon: the first, blue).
QRgb colorIconTileFill(char32_t codePoint, std::optional<QRgb> colour = std::nullopt);

// ---- gradient action button ----
inline constexpr double kGradientActionButtonHeight = 54;
struct GradientActionButtonLook {
  bool enabled = false;  // the tap does something
  bool spinner = false;  // a progress ring in place of the label
  double opacity = 1;    // the whole button
  QRgb shadow = 0;       // the first gradient colour at 22 %
  bool operator==(const GradientActionButtonLook&) const = default;
};
// No tap while loading; drawn at 55 % when it has no action and is not loading.
GradientActionButtonLook gradientActionButtonLook(bool hasAction, bool isLoading, QRgb firstColour);

// ---- filled action button ----
inline constexpr double kFilledActionButtonHeight = 50;
struct FilledActionButtonLook {
  bool enabled = false;
  bool spinner = false;
  QRgb background = 0;  // the accent; at 40 % without an action (not loading)
  QRgb foreground = 0;  // onAccent
  bool operator==(const FilledActionButtonLook&) const = default;
};
FilledActionButtonLook filledActionButtonLook(bool hasAction, bool isLoading, QRgb accent,
                                              QRgb onAccent);

}  // namespace vusk::ui
