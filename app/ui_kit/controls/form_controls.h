#pragma once

// The rules behind the account pages' form controls and the daily traffic record's parts: the
// two text fields' outlines and fills, the primary button's look in its states, the page body's
// insets, the muted text colour and card radius they share, and the byte and rate texts. Colours
// follow the active skin and the process-wide brightness; every rule is a pure read.

#include <QRgb>
#include <QString>
#include <vector>

#include "ui_kit/theme/skin.h"

namespace vusk::ui {

// "0 B" for 0 and below; otherwise divided by 1024 at most four times (B, KB, MB, GB, TB) and
// printed with 0 decimals from 100, 1 from 10, else 2, trailing zeros kept ("1.50 KB").
QString formatTrafficBytes(double bytes);
// "Rate: <rate>x" through the catalogue.
QString trafficRateLabel(const QString& rate);
// "Total" through the catalogue.
QString totalText();

// The skin's tertiary text; else #5C6675 in dark, #636C81 in light (by the app-wide flag),
// which still reads on the light field fill.
QRgb mutedTextColor();
// The skin's card radius; else 14.
double cardRadius();

struct FieldOutline {
  double width = 1;
  QRgb colour = 0;
  bool operator==(const FieldOutline&) const = default;
};
// The account field: 1 wide in the border colour idle, 1.4 in the accent focused; an error
// takes the danger colour at the same widths.
FieldOutline authFieldOutline(bool focused, bool error);

// The theme colours the theme-coloured field reads.
struct FormFieldColours {
  QRgb outline = 0;
  QRgb primary = 0;
  QRgb error = 0;
  QRgb container = 0;
  bool operator==(const FormFieldColours&) const = default;
};
// The theme-coloured field: 1 wide idle (the theme's outline in dark, #E0E5EC through the skin
// in light), 1.5 focused in the primary; an error takes the error colour at the same widths.
FieldOutline formFieldOutline(bool focused, bool error, bool dark, const FormFieldColours& c);
// The container colour in dark, #F5F7FA through the skin in light.
QRgb formFieldFill(bool dark, const FormFieldColours& c);

// The primary button of the account pages in one state.
struct PrimaryButtonLook {
  bool enabled = false;
  bool showsProgress = false;  // a 20 x 20 ring in place of the label
  bool flat = false;           // a skin palette is active
  QRgb fillFrom = 0;           // the flat fill, or the gradient's left end
  QRgb fillTo = 0;             // the flat fill again, or the gradient's right end
  QRgb label = 0;
  double radius = 14;
  double labelSize = 0;  // 0: the button's default text style
  int labelWeight = 0;   // 0: the default
  bool showsTrailingIcon = false;
  std::vector<BoxShadow> shadows;
  bool operator==(const PrimaryButtonLook&) const = default;
};
inline constexpr double kPrimaryButtonHeight = 52;
inline constexpr double kPrimaryButtonRingSize = 20;
inline constexpr double kPrimaryButtonRingStroke = 2.4;
// Enabled with an action and not loading; a disabled button takes no press. A loading button
// keeps the enabled colours behind its ring; one without an action takes the faded ones.
PrimaryButtonLook primaryButtonLook(bool hasAction, bool loading, bool hasTrailingIcon);

// The window's safe-area insets as the page body pads its content with them.
struct PageInsets {
  double top = 0;
  double left = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const PageInsets&) const = default;
};
// A top inset larger than half the window height counts as 0.
PageInsets formPageInsets(const PageInsets& window, double windowHeight);
// The theme's surface in dark, #FAFBFD through the skin in light.
QRgb formPageBackground(bool dark, QRgb surface);

// The account pages' logo mark when the app icon cannot be shown: the accent fill holding a bolt
// in the colour on the accent, at this share of the mark's size.
inline constexpr double kLogoFallbackIconShare = 0.56;

}  // namespace vusk::ui
