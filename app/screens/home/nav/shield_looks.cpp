/*
 * Picks colours and icons for the shield skin's segments and navigation items. Mode and TUN
 * segments go through one helper, so they can't drift apart in colour.
 */
#include "screens/home/nav/shield_looks.h"

#include "foundation/user_messages.h"
#include "ui_kit/theme/colour_blend.h"

namespace vusk::screens::home {

namespace {

ShieldSegmentLook segmentLook(bool selected, QRgb accent, QRgb onAccent, QRgb textSecondary) {
  // The tint follows the content colour only when selected; an unselected segment shows secondary
  // text but tints with the accent.
  return {selected, selected ? onAccent : textSecondary,
          ui::withOpacity(selected ? onAccent : accent, 0.28)};
}

}  // namespace

ShieldSegmentLook shieldModeSegmentLook(Mode current, Mode segment, QRgb accent, QRgb onAccent,
                                        QRgb textSecondary) {
  return segmentLook(current == segment, accent, onAccent, textSecondary);
}

ShieldSegmentLook shieldTunSegmentLook(bool tunOn, QRgb accent, QRgb onAccent, QRgb textSecondary) {
  return segmentLook(tunOn, accent, onAccent, textSecondary);
}

QString shieldModeIcon(Mode mode) {
  // Any mode but global gets the rule icon, direct included; the label below falls back the same
  // way.
  return mode == Mode::global ? QStringLiteral("public") : QStringLiteral("call_split_rounded");
}

QString shieldModeLabel(Mode mode) {
  return mode == Mode::global ? Msg{"global", "Global"}.text() : Msg{"rule", "Rule"}.text();
}

ShieldNavItemLook shieldNavItemLook(bool selected, const QString& icon,
                                    const QString& selectedIcon) {
  // An empty selected icon falls back to the normal one, so selection then shows only as full
  // instead of 60 % white.
  return {selected && !selectedIcon.isEmpty() ? selectedIcon : icon,
          selected ? 0xFFFFFFFFu : ui::withOpacity(0xFFFFFFFF, 0.6)};
}

}  // namespace vusk::screens::home
