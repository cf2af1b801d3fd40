/*
 * Works out the look of the text fields, the primary button and the page body, and formats traffic
 * amounts. No function keeps state, so colours must be asked for again after a skin or brightness
 * change. In both field outlines focus alone sets the width, while an error overrides the focus
 * colour.
 */
#include "ui_kit/controls/form_controls.h"

#include <array>

#include "foundation/user_messages.h"
#include "ui_kit/theme/colour_blend.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::ui {

QString formatTrafficBytes(double bytes) {
  // Written as a negation so that NaN, for which every comparison is false, also ends up as "0 B".
  if (!(bytes > 0)) return QStringLiteral("0 B");
  static constexpr std::array<const char*, 5> kUnits{"B", "KB", "MB", "GB", "TB"};
  std::size_t unit = 0;
  double value = bytes;
  // The second condition stops at the last unit, so 1024 to the fifth power bytes prints as "1024
  // TB" and the index stays inside the array.
  while (value >= 1024 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  // Decimals are chosen before rounding, so 99.96 KB takes one decimal and prints as "100.0 KB".
  const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

QString trafficRateLabel(const QString& rate) {
  return userMessage("trafficRateLabel", "Rate: {1}x", rate);
}

QString totalText() { return userMessage("total", "Total"); }

QRgb mutedTextColor() {
  // A palette may be active without this colour, so both the palette and its entry are tested
  // before use.
  if (const SkinPalette* p = activePalette(); p && p->textTertiary) return *p->textTertiary;
  // In the dark look lightened until it reads 4.5:1 on the raised fields it labels.
  return isDarkActive() ? lightenForContrast(0xFF5C6675, 4.6, skinSurfaceVariantColor())
                        : 0xFF636C81;
}

double cardRadius() {
  if (const SkinPalette* p = activePalette(); p && p->radiusCard) return *p->radiusCard;
  return 14;
}

FieldOutline authFieldOutline(bool focused, bool error) {
  const double width = focused ? 1.4 : 1.0;
  if (error) return {width, skinDangerColor()};
  return {width, focused ? skinAccentColor() : skinBorderColor()};
}

FieldOutline formFieldOutline(bool focused, bool error, bool dark, const FormFieldColours& c) {
  const double width = focused ? 1.5 : 1.0;
  if (error) return {width, c.error};
  if (focused) return {width, c.primary};
  return {width, dark ? c.outline : remapColor(0xFFE0E5EC)};
}

QRgb formFieldFill(bool dark, const FormFieldColours& c) {
  return dark ? c.container : remapColor(0xFFF5F7FA);
}

PrimaryButtonLook primaryButtonLook(bool hasAction, bool loading, bool hasTrailingIcon) {
  PrimaryButtonLook look;
  look.enabled = hasAction && !loading;
  look.showsProgress = loading;
  look.radius = skinRadiusMedium();
  const QRgb accent = skinAccentColor();
  const QRgb onAccent = skinOnAccentColor();
  // A busy button keeps its full colours (it takes no press all the same): the ring in the
  // colour on the accent would vanish on the faded fill of an unavailable one.
  const bool full = look.enabled || loading;
  // Under a skin the function returns early: shadows stay empty, the label keeps the default text
  // style, and hasTrailingIcon has no effect.
  if (isSkinActive()) {
    look.flat = true;
    look.fillFrom = look.fillTo = full ? accent : withOpacity(accent, 0.40);
    look.label = full ? onAccent : withOpacity(onAccent, 0.80);
    return look;
  }
  const QRgb secondary = skinAccentSecondaryColor();
  look.label = onAccent;
  look.labelSize = 15.5;
  look.labelWeight = 700;
  look.showsTrailingIcon = hasTrailingIcon;
  if (!full) {
    look.fillFrom = withOpacity(accent, 0.35);
    look.fillTo = withOpacity(secondary, 0.35);
    // The faded fill lets the page show through: the label takes the page's secondary text.
    look.label = skinTextSecondaryColor();
    return look;
  }
  look.fillFrom = accent;
  look.fillTo = secondary;
  // Only this unskinned, full-colour state has shadows; the returns above leave the list empty.
  look.shadows = {BoxShadow{.color = withOpacity(accent, 0.35), .dx = 0, .dy = 6, .blur = 22},
                  BoxShadow{.color = withOpacity(secondary, 0.28), .blur = 26, .spread = -6}};
  return look;
}

PageInsets formPageInsets(const PageInsets& window, double windowHeight) {
  PageInsets out = window;
  // In a window 800 high, a top inset of 500 becomes 0, while exactly 400 is kept. The other sides
  // are untouched.
  if (out.top > windowHeight / 2) out.top = 0;
  return out;
}

QRgb formPageBackground(bool dark, QRgb surface) { return dark ? surface : remapColor(0xFFFAFBFD); }

}  // namespace vusk::ui
