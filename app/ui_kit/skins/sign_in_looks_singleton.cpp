/*
 * Flattens the active skin's sign-in look into a string-keyed map for QML, with colours as QColor
 * and the status-bar style as a name. The look is worked out afresh at each call from the active
 * skin and the caller's brightness, and nothing is kept between calls, so a binding sees a new
 * skin only when it is evaluated again. The two smaller answers use the same converters and so
 * match the map's format.
 */
#include "ui_kit/skins/sign_in_looks_singleton.h"

#include <QVariantList>

#include "ui_kit/skins/sign_in_layouts.h"

namespace vusk::ui {

namespace {

QString styleName(StatusBarStyle style) {
  return style == StatusBarStyle::lightContent ? QStringLiteral("lightContent")
                                               : QStringLiteral("darkContent");
}

// Keeps the alpha byte, which QColor's own QRgb constructor ignores, so a fill such as 0x14FFFFFF
// stays translucent.
QColor colour(QRgb c) { return QColor::fromRgba(c); }

QVariantList pair(const std::array<QRgb, 2>& c) {
  return {QVariant::fromValue(colour(c[0])), QVariant::fromValue(colour(c[1]))};
}

}  // namespace

QVariantMap SignInLooksSingleton::look(bool themeDark) const {
  const SignInPageLook l = signInPageLook(activeSkin(), themeDark);
  QVariantMap m{
      {QStringLiteral("layout"), toString(l.layout)},
      {QStringLiteral("pageColor"), colour(l.pageColor)},
      {QStringLiteral("darkPage"), l.darkPage},
      {QStringLiteral("statusBar"), styleName(l.statusBar)},
      {QStringLiteral("textPrimary"), colour(l.textPrimary)},
      {QStringLiteral("textSecondary"), colour(l.textSecondary)},
      {QStringLiteral("surface"), colour(l.surface)},
      {QStringLiteral("border"), colour(l.border)},
      {QStringLiteral("accent"), colour(l.accent)},
      {QStringLiteral("onAccent"), colour(l.onAccent)},
      {QStringLiteral("link"), colour(l.link)},
      {QStringLiteral("buttonRadius"), l.buttonRadius},
      {QStringLiteral("buttonColours"), pair(l.buttonColours)},
      {QStringLiteral("buttonText"), colour(l.buttonText)},
      {QStringLiteral("appBarForeground"), colour(l.appBarForeground)},
      {QStringLiteral("bodyGradient"), pair(l.bodyGradient)},
      {QStringLiteral("cardFill"), colour(l.cardFill)},
      {QStringLiteral("cardBorder"), colour(l.cardBorder)},
      {QStringLiteral("horizontalPadding"), l.horizontalPadding},
  };
  // Without a tint the key is left out: QML then reads undefined, which it can tell from a real
  // colour.
  if (l.supportTint) m.insert(QStringLiteral("supportTint"), colour(*l.supportTint));
  return m;
}

QString SignInLooksSingleton::statusBarStyleFor(bool darkPage) const {
  return styleName(ui::statusBarStyleFor(darkPage));
}

QColor SignInLooksSingleton::brandButtonTextColor() const {
  return colour(ui::brandButtonTextColor());
}

}  // namespace vusk::ui
