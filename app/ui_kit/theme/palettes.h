#pragma once

// The palettes of the four skins that carry their own design tokens, each built from the brand
// colour and kept by its builder until the brand colour (or, for "ios" and "plain", the
// brightness) changes. The reference a builder returns stays valid until its next rebuild.

#include <QRgb>

#include "ui_kit/theme/skin.h"

namespace vusk::ui {

// The colour the aurora tints derive from: the user colour, else the build-time one, else
// #34D3B5; the shield surfaces likewise with #3FA37C.
QRgb auroraBaseColor();
QRgb shieldBaseColor();

const SkinPalette& auroraPalette(bool dark);
const SkinPalette& iosPalette(bool dark);
const SkinPalette& plainPalette(bool dark);
// One form, dark, whatever the flag.
const SkinPalette& shieldPalette(bool dark = true);

// How many palettes the builders have made (tests and the benchmark check that hits build
// nothing).
long paletteBuildCount();

}  // namespace vusk::ui
