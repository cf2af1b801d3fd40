#pragma once

// Screens name their icons from the stock Material set; the "ios" skin swaps them for
// system-style glyphs and the "plain" skin for the glyphs of its icon font. An icon is a glyph
// of a font: its identity is the code point, the font family, the font package and whether it
// mirrors with the text direction, so a glyph of another family never matches a stock icon.

#include <QVariantMap>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "ui_kit/theme/skin.h"

namespace vusk::ui {

struct IconGlyph {
  char32_t codePoint = 0;
  std::string_view family;
  std::string_view package;
  bool matchTextDirection = false;
  bool operator==(const IconGlyph&) const = default;
};

// The stock set (filled, outlined and rounded forms), and the two replacement sets.
inline constexpr std::string_view kStockIconFamily = "Material Icons";
inline constexpr std::string_view kStockOutlinedIconFamily = "Material Icons Outlined";
inline constexpr std::string_view kStockRoundIconFamily = "Material Icons Round";
inline constexpr std::string_view kSystemIconFamily = "Material Design Icons";
inline constexpr std::string_view kIconFontFamily = "forkawesome";

// The stock icon of that Material name among the remapped ones ("home", "home_outlined", ...).
std::optional<IconGlyph> stockIcon(std::string_view name);
// The names of every remapped stock icon, in the tables' order.
std::vector<std::string_view> stockIconNames();

// The replacement for the style, or the icon itself when the style has none or the map has no
// entry for it. Never fails; allocates nothing.
IconGlyph remapIcon(const IconGlyph& icon, SkinIconStyle style);
// Under the active skin's icon style.
IconGlyph remapIcon(const IconGlyph& icon);
// The active skin's glyph for a stock icon as the QML icon views take it: "glyph" (the
// character), "family" and "mirror" (whether it mirrors with the text direction).
QVariantMap remappedIconProperties(const IconGlyph& stock);

// How many stock icons each map holds, and how many distinct glyphs it maps them to.
std::size_t iconMapKeyCount();
std::size_t distinctIconTargets(SkinIconStyle style);

// Registers the three glyph fonts of the resources (once; later calls do nothing) so that the
// families above draw; the outlined and rounded stock families fall back to the stock font.
// False when a font could not be loaded.
bool registerGlyphFonts();

}  // namespace vusk::ui
