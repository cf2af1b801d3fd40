#pragma once

// The stock-look remaps beyond colours and radii: card shadows dropped under a skin, hairline
// borders that take the skin's divider, and the two section frames of the icon styles.

#include <QRgb>
#include <optional>
#include <vector>

#include "ui_kit/theme/skin.h"

namespace vusk::ui {

// None while a skin is active (no card casts a shadow under a skin), else the list itself.
const std::vector<BoxShadow>* dropWhenSkinned(const std::vector<BoxShadow>& shadows);
// The skin's divider while a skin is active, else the stock colour.
QRgb dividerOrColor(QRgb stock);
// The active palette's divider when it sets one, else the border token.
QRgb skinDividerColor();

// A grouped section's frame: horizontal inset, fill, corner radius, anti-aliased clip.
struct SectionFrame {
  double horizontalInset = 0;
  QRgb fill = 0;
  double radius = 0;
  bool operator==(const SectionFrame&) const = default;
};
// The system style's frame: 16 px inset, the ios palette's surface for the brightness and its
// large radius.
SectionFrame skinCard(bool dark);
// The icon-font style's frame: no inset, no rounding, the plain palette's surface.
SectionFrame skinFlatCard(bool dark);

}  // namespace vusk::ui
