#pragma once

// The measured and coloured parts of the kit's cards, sheets and rows as plain values, so that
// their rules are tested without a scene; the QML views read them through the Controls
// singleton.

#include <QRgb>
#include <QString>
#include <optional>

#include "foundation/settings_list_items.h"
#include "models/enums.h"
#include "ui_kit/theme/colour_blend.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

// ---- layout modes ----
// The runtime state's view modes: one enum and one width rule for the kit and the state.
using ViewMode = vusk::ViewMode;
// Mobile up to 600, laptop up to 840, desktop above (and for a width that is not a number).
ViewMode viewModeForWidth(double width);
// A settings sub-page opens full screen in the mobile layout, else in a side sheet.
enum class SubPagePresentation { fullScreen, sideSheet };
SubPagePresentation subPagePresentationFor(double viewWidth);
inline constexpr double kSideSheetMaxWidth = 360;
inline constexpr int kSubPageTransitionMs = 300;

// ---- cards ----
enum class CommonCardType { plain, filled };
QString toString(CommonCardType type);  // "CommonCardType.plain"
std::optional<CommonCardType> commonCardTypeFromName(const QString& name);  // "plain" / "filled"

// The colours a card's look is made of, taken from the calling theme.
struct CardScheme {
  bool dark = false;
  QRgb accent = 0;
  std::optional<QRgb> secondAccent;
  QRgb raisedSurface = 0;
  QRgb plainSurface = 0;
  QRgb outline = 0;
};
struct CommonCardLook {
  QRgb fill = 0;
  std::optional<QRgb> border;  // 1 px inside the shape; none for a filled card
};
// `interacting`: hovered, focused or pressed.
CommonCardLook commonCardLook(CommonCardType type, bool selected, bool interacting,
                              const CardScheme& scheme);
// The scheme of the active skin for that brightness.
CardScheme activeCardScheme(bool dark);

// ---- switchers ----
// The entrance of a screen's content at the driving animation's value t (0..1): the opacity
// through an ease-out curve, the scale from 0.7 to 1.0 through the cubic (0, 0, 0.2, 1).
double entranceOpacity(double t);
double entranceScale(double t);

// ---- sheets ----
enum class SheetType { page, bottomSheet, sideSheet };
QString toString(SheetType type);  // "SheetType.sideSheet"
std::optional<SheetType> sheetTypeFromName(const QString& name);

// What a sheet's app bar is given: a close control stands in for the actions of a side sheet
// without any; a bottom sheet centres its title and has no leading control; a page, and a
// side sheet with actions, keep the leading control.
struct SheetBarLook {
  bool showsClose = false;
  bool centreTitle = false;
  bool flatTop = false;  // no elevation tint under the drag handle
  bool impliesLeading = false;
};
SheetBarLook sheetBarLook(SheetType type, bool hasActions);
// The side sheet's left edge for the route's animation value t (0..1) through the cubic
// (0, 0, 0, 1): fully off screen at 0, flush with the right edge at 1.
double sideSheetLeft(double windowWidth, double panelWidth, double t);

// ---- rows and sections ----
// The settings row kinds whose look depends on the icon style.
enum class SettingsRowKind { plain, input, options, subPage, switchRow, radio };
std::optional<SettingsRowKind> settingsRowKindFromName(const QString& name);
QString toString(SettingsRowKind kind);  // the name the row view takes
// The row kind a settings item is drawn as.
template <typename T>
SettingsRowKind settingsRowKindOf(const SettingsListItem<T>& item) {
  using Item = SettingsListItem<T>;
  const typename Item::Delegate& d = item.delegate;
  if (std::holds_alternative<InputItemDelegate>(d)) return SettingsRowKind::input;
  if (std::holds_alternative<OptionsItemDelegate<T>>(d)) return SettingsRowKind::options;
  if (std::holds_alternative<OpenPageItemDelegate>(d)) return SettingsRowKind::subPage;
  if (std::holds_alternative<SwitchItemDelegate>(d)) return SettingsRowKind::switchRow;
  if (std::holds_alternative<RadioItemDelegate<T>>(d)) return SettingsRowKind::radio;
  return SettingsRowKind::plain;
}

struct RowChevron {
  double size = 0;
  QRgb colour = 0;
};
// Under an icon style, the input, options and sub-page rows without a trailing view of their
// own get a forward chevron: 22 px under the icon font, 15 px under the system style, in the
// style palette's tertiary text colour. None without an icon style.
std::optional<RowChevron> settingsRowChevron(SkinIconStyle style, SettingsRowKind kind,
                                             bool hasOwnTrailing, bool dark);

// The switch of a switch row: under the system style its track is tinted with the "ios"
// palette's success colour; none (the toolkit's colours) otherwise.
std::optional<QRgb> settingSwitchTint(SkinIconStyle style, bool dark);

struct MenuTileMetrics {
  double minHeight = 0;
  double paddingH = 0, paddingV = 0;
  double leadingSize = 0;  // the badge (system) or the icon (icon font)
  double leadingGap = 12;
  double titleSize = 0, titleLineHeight = 0, titleLetterSpacing = 0;
  double subtitleSize = 0, subtitleLineHeight = 0;
  double subtitleGap = 2;
  double valueSize = 0, valueLineHeight = 0, valueLetterSpacing = 0;
  double valueGap = 8;
  double trailingGap = 0, trailingIconSize = 0;
  QRgb textPrimary = 0, textSecondary = 0, textTertiary = 0, accent = 0;
  QRgb pressColour = 0;
  double pressOpacity = 0;
  int colourAnimationMs = 200;
};
// None for a style without tiles.
std::optional<MenuTileMetrics> menuTileMetrics(SkinIconStyle style, bool hasSubtitle, bool dark);
// The title column's width limit: 60 % of the row's available width when a value text is
// shown, else all of it.
double menuTileTitleMaxWidth(double availableWidth, bool hasValueText);

struct SectionHeaderStyle {
  QRgb colour = 0;
  double fontSize = 0, lineHeight = 0;
  int weight = 400;
  double padLeft = 0, padTop = 0, padRight = 0, padBottom = 0;
  int maxLines = 2;  // the title wraps to a second line before it is cut
};
std::optional<SectionHeaderStyle> sectionHeaderStyle(SkinIconStyle style, bool dark);
// The gap above a section card that has no header: 16 (system) or 12 (icon font).
double sectionCardGapWithoutHeader(SkinIconStyle style);
// The palette a style draws with: the "ios" palette for the system style, the "plain" one for
// the icon font.
const SkinPalette* iconStylePalette(SkinIconStyle style, bool dark);

}  // namespace vusk::ui
