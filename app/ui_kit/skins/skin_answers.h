#pragma once

// What each skin answers for the link colour of text buttons and the app bar's system style.
// Every answer reads the palettes and the brand colour at the moment of the call; `dark` is the
// brightness of the asking screen's theme.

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

}  // namespace vusk::ui
