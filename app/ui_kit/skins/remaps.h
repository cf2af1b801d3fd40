#pragma once

// The stock-look remaps beyond colours and radii: hairline borders that take the skin's divider,
// and the two section frames of the icon styles. (Card shadows are dropped under a skin by the
// views themselves, which hide them while Theme.skinActive.)

#include <QRgb>

#include "ui_kit/theme/skin.h"

namespace vusk::ui {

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
