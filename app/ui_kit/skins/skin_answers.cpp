#include "ui_kit/skins/skin_answers.h"

#include "ui_kit/theme/accent_theme.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/palettes.h"

namespace vusk::ui {

StatusBarStyle statusBarStyleFor(bool darkPage) {
  return darkPage ? StatusBarStyle::lightContent : StatusBarStyle::darkContent;
}

SkinPalette translucentPalette(const SkinPalette& palette) {
  SkinPalette out = palette;
  out.surface = qRgba(255, 255, 255, 20);
  out.surfaceVariant = qRgba(255, 255, 255, 26);
  return out;
}

QRgb onBrandGradientColor(bool dark) { return foregroundForAccent(brandGradientColors(dark)[0]); }

QRgb skinLinkColor(const Skin& skin, bool dark) {
  const std::string_view id = skin.id;
  if (id == "aurora") return *auroraPalette(dark).accent;
  if (id == "ios") return *iosPalette(dark).accent;
  if (id == "plain") return *plainPalette(dark).accent;
  if (id == "shield") return *shieldPalette(true).accent;
  if (id == "brand" || id == "orb") return accentBaseColor(dark);
  // Classic: its accent, in light deepened until it reads on the light page: 5:1 on the card
  // tint, so that it still reaches 4.5:1 where the page's backdrop deepens at its foot.
  const QRgb accent = skinAccentColor();
  return dark ? accent : darkenForContrast(accent, 5.0, 0xFFEAF6FD);
}

std::optional<StatusBarStyle> skinAppBarStyle(const Skin& skin, bool dark) {
  const std::string_view id = skin.id;
  if (id == "shield") return statusBarStyleFor(true);
  if (id == "brand") return statusBarStyleFor(onBrandGradientColor(dark) == kWhite);
  if (id == "plain") return statusBarStyleFor(*plainPalette(dark).onAccent == kWhite);
  if (id == "orb") return std::nullopt;
  return statusBarStyleFor(dark);  // aurora, classic, ios
}

}  // namespace vusk::ui
