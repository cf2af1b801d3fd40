#pragma once

// What each skin answers for the link colour of text buttons, the app bar's system style and
// the home page. Every answer reads the palettes and the brand colour at the moment of the
// call; `dark` is the brightness of the asking screen's theme.

#include <QRgb>
#include <optional>

#include "ui_kit/theme/skin.h"

namespace vusk::ui {

// The status-bar look over a page: light icons for a dark page, dark icons for a light one.
enum class StatusBarStyle { lightContent, darkContent };
StatusBarStyle statusBarStyleFor(bool darkPage);

// A copy with the surfaces made translucent white (alpha 20 and 26), every other token kept.
SkinPalette translucentPalette(const SkinPalette& palette);
// The text colour on the brand gradient's first colour for that brightness.
QRgb onBrandGradientColor(bool dark);

QRgb skinLinkColor(const Skin& skin, bool dark);
// None: the screen derives the style from its theme ("orb" answers none).
std::optional<StatusBarStyle> skinAppBarStyle(const Skin& skin, bool dark);

// The home screen's skinned dashboard as a skin asks for it: the palette, the two flags the
// home screen gives meaning to, the accent, and whether the shield backdrop wraps it.
struct SkinHomePage {
  SkinPalette palette;
  bool firstFlag = false;
  QRgb accent = 0;
  bool secondFlag = false;
  bool gradientBackdrop = false;
  bool operator==(const SkinHomePage&) const = default;
};
// "aurora" and "shield" bring their own; every other skin answers none (the generic page).
std::optional<SkinHomePage> skinHomePage(const Skin& skin, bool dark);

}  // namespace vusk::ui
