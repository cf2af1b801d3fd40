/*
 * Derives the connect bar's look from three flags and three colours, without state or side
 * effects.
 */
#include "screens/home/nav/plain_looks.h"

#include <cmath>

#include "screens/home/looks/connect_looks.h"
#include "ui_kit/theme/colour_blend.h"

namespace vusk::screens::home {

PlainConnectBarLook plainConnectBarLook(bool isStarted, bool isTransitioning, bool isDisabled,
                                        QRgb accent, QRgb onAccent, QRgb danger) {
  PlainConnectBarLook look;
  look.connected = isStarted && !isTransitioning;
  look.fill = look.connected ? ui::withOpacity(danger, 0.1) : accent;
  look.foreground = look.connected ? danger : onAccent;
  // Follows isDisabled alone: a bar that is transitioning but not disabled keeps its label and
  // still takes taps.
  look.spinner = isDisabled;
  look.label = connectLabelMessage(isTransitioning, isStarted).text();
  look.tappable = !isDisabled;
  return look;
}

}  // namespace vusk::screens::home
