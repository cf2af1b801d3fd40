#pragma once

// What the seven skinned sign-in layouts draw with, as plain values: which layout a skin
// takes, the page colour and whether the page is dark (the app bar's system style follows it),
// the palette tokens the layout reads (the skin's own palette for the theme's brightness; the
// shield's dark form whatever the theme), the primary button's gradient and text colours, and
// the app bar's tints. The QML layouts read them through the SignInLooks singleton.

#include <QRgb>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

#include "ui_kit/skins/skin_answers.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

enum class SignInLayout { aurora, brand, classic, ios, orb, plain, shield };
// The layout of the skin with that id; an unknown id takes the classic one.
SignInLayout signInLayoutFor(std::string_view skinId);
QString toString(SignInLayout layout);

// The brand button's text colour: foregroundForAccent of the brand colour in force.
QRgb brandButtonTextColor();

struct SignInPageLook {
  SignInLayout layout = SignInLayout::classic;
  QRgb pageColor = 0;  // the page background behind everything
  bool darkPage = false;
  StatusBarStyle statusBar = StatusBarStyle::darkContent;
  // The layout's own tokens.
  QRgb textPrimary = 0;
  QRgb textSecondary = 0;
  QRgb surface = 0;
  QRgb border = 0;
  QRgb accent = 0;
  QRgb onAccent = 0;
  QRgb link = 0;  // the options row's links
  double buttonRadius = 12;
  // The primary button: the gradient's colours and its text (filled layouts: accent, onAccent).
  std::array<QRgb, 2> buttonColours{};
  QRgb buttonText = 0;
  // The support action's tint; none: untinted (the icon's own colour).
  std::optional<QRgb> supportTint;
  // The app bar's text and icons (brand: on the gradient).
  QRgb appBarForeground = 0;
  // orb: the body's vertical gradient and its form card; brand: the header's gradient.
  std::array<QRgb, 2> bodyGradient{};
  QRgb cardFill = 0;
  QRgb cardBorder = 0;
  double horizontalPadding = 24;
  bool operator==(const SignInPageLook&) const = default;
};

// The look of the active skin's sign-in page under a theme of that brightness.
SignInPageLook signInPageLook(const Skin& skin, bool themeDark);

}  // namespace vusk::ui
