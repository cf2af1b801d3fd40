#pragma once

// The shield skin's mode bar and round navigation items as plain values: which segment is
// selected and in which colours its content, its feedback tint, and the navigation item's icon.

#include <QRgb>
#include <QString>

#include "models/enums.h"

namespace vusk::screens::home {

struct ShieldSegmentLook {
  bool selected = false;
  QRgb content = 0;  // icon and label
  QRgb tint = 0;     // the segment's feedback colour
  bool operator==(const ShieldSegmentLook&) const = default;
};

// A segment of the mode bar (rule or global) for the current mode; in direct mode neither is
// selected. Content onAccent when selected, else the secondary text; the tint is onAccent when
// selected, else the accent, at 28 %.
ShieldSegmentLook shieldModeSegmentLook(Mode current, Mode segment, QRgb accent, QRgb onAccent,
                                        QRgb textSecondary);
// The TUN segment: selected while TUN is on, coloured as a selected mode segment.
ShieldSegmentLook shieldTunSegmentLook(bool tunOn, QRgb accent, QRgb onAccent, QRgb textSecondary);

// The mode segment's stock icon (call split for rule, the globe for global).
QString shieldModeIcon(Mode mode);
// The mode's label: "Rule" or "Global".
QString shieldModeLabel(Mode mode);

struct ShieldNavItemLook {
  QString icon;
  QRgb colour = 0;  // white, or white at 60 % when not selected
  bool operator==(const ShieldNavItemLook&) const = default;
};
// The selected icon when selected and given, else the icon.
ShieldNavItemLook shieldNavItemLook(bool selected, const QString& icon,
                                    const QString& selectedIcon);

}  // namespace vusk::screens::home
