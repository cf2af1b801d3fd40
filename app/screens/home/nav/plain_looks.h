#pragma once

// The plain skin's connect bar as plain values: fill, foreground, content and whether a tap
// does anything. (The plain page layouts' primary button is the UI kit's FilledActionButton.)

#include <QRgb>
#include <QString>

namespace vusk::screens::home {

struct PlainConnectBarLook {
  bool connected = false;
  QRgb fill = 0;
  QRgb foreground = 0;
  bool spinner = false;  // in place of the icon and label
  QString label;
  bool tappable = false;
  bool operator==(const PlainConnectBarLook&) const = default;
};

// Connected: started and not transitioning, then danger at 10 % with a danger foreground; else
// the accent (also while transitioning) with onAccent. A disabled bar shows a spinner and takes
// no tap.
PlainConnectBarLook plainConnectBarLook(bool isStarted, bool isTransitioning, bool isDisabled,
                                        QRgb accent, QRgb onAccent, QRgb danger);

}  // namespace vusk::screens::home
