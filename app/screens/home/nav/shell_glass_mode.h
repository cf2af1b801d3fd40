#pragma once

// The glass mode of the process: set once before the first screen and read by the main shell
// (off: the skin's plain frame and bar; standard or ultra: the floating glass bar).

#include "foundation/single_key_settings.h"
#include "models/enums.h"

namespace vusk::screens::home {

using LiquidGlassModeNotifier = SettingHolder<LiquidGlassMode>;
// Standard until the start-up sets the start value.
LiquidGlassModeNotifier& liquidGlassModeNotifier();
void setLiquidGlassStartMode(LiquidGlassMode mode);

}  // namespace vusk::screens::home
