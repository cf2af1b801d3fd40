/*
 * Answers QML's questions about the shield bar with QVariantMaps built fresh on each call, keeping
 * no state. Colours go into the look functions of shield_looks.h as QRgb and come back through
 * col, which keeps their alpha, so QML receives real QColor values. Both segment kinds share
 * segmentOf for their three common keys, and a mode segment then gains its icon and label.
 */
#include "screens/home/nav/shield_looks_singleton.h"

#include "screens/home/mode/outbound_mode.h"
#include "screens/home/nav/shield_looks.h"

namespace vusk::screens::home {

namespace {

QColor col(QRgb c) { return QColor::fromRgba(c); }

QVariantMap segmentOf(const ShieldSegmentLook& look) {
  return {{"selected", look.selected}, {"content", col(look.content)}, {"tint", col(look.tint)}};
}

}  // namespace

ShieldLooks::ShieldLooks(QObject* parent) : QObject(parent) {}

QVariantMap ShieldLooks::modeSegment(const QString& current, const QString& segment,
                                     const QColor& accent, const QColor& onAccent,
                                     const QColor& textSecondary) const {
  // The two fallbacks have to differ: if both were rule, an unknown current name would count as
  // the rule segment's own mode.
  const Mode shown = modeFromName(segment).value_or(Mode::rule);
  // An unknown current mode selects nothing, like direct.
  const Mode now = modeFromName(current).value_or(Mode::direct);
  QVariantMap m = segmentOf(
      shieldModeSegmentLook(now, shown, accent.rgba(), onAccent.rgba(), textSecondary.rgba()));
  m["icon"] = shieldModeIcon(shown);
  m["label"] = shieldModeLabel(shown);
  return m;
}

QVariantMap ShieldLooks::tunSegment(bool tunOn, const QColor& accent, const QColor& onAccent,
                                    const QColor& textSecondary) const {
  return segmentOf(
      shieldTunSegmentLook(tunOn, accent.rgba(), onAccent.rgba(), textSecondary.rgba()));
}

QVariantMap ShieldLooks::navItem(bool selected, const QString& icon,
                                 const QString& selectedIcon) const {
  const ShieldNavItemLook look = shieldNavItemLook(selected, icon, selectedIcon);
  return {{"icon", look.icon}, {"colour", col(look.colour)}};
}

}  // namespace vusk::screens::home
