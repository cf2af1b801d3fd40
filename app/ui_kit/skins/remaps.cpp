/*
 * Picks divider colours and section frames from the skin palettes.
 */
#include "ui_kit/skins/remaps.h"

#include "ui_kit/theme/palettes.h"

namespace vusk::ui {

QRgb dividerOrColor(QRgb stock) { return isSkinActive() ? skinDividerColor() : stock; }

QRgb skinDividerColor() {
  const SkinPalette* palette = activePalette();
  if (palette && palette->divider) return *palette->divider;
  return skinBorderColor();
}

SectionFrame skinCard(bool dark) {
  // Both tokens are optionals read without a check, so the ios palettes must set them.
  const SkinPalette& p = iosPalette(dark);
  return {16, *p.surface, *p.radiusLarge};
}

SectionFrame skinFlatCard(bool dark) { return {0, *plainPalette(dark).surface, 0}; }

}  // namespace vusk::ui
