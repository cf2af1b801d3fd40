/*
 * Works out colours, sizes and positions for cards, sheets, settings rows and section headers as
 * plain values, without touching a view. Card looks take two steps: activeCardScheme gathers the
 * active skin's colours, then commonCardLook picks from them. Row and header looks start from
 * iconStylePalette, where a null palette means no icon style and becomes an empty optional for the
 * caller; otherwise styleColours resolves the palette's colours. The only state kept here is the
 * easing curves, each built once on first use.
 */
#include "ui_kit/controls/kit_looks.h"

#include "state/app_holders.h"

#include <QEasingCurve>
#include <QPointF>
#include <algorithm>

#include "ui_kit/theme/palettes.h"

namespace vusk::ui {
namespace {

QRgb paletteColour(const std::optional<QRgb>& c, QRgb fallback) { return c.value_or(fallback); }

}  // namespace

ViewMode viewModeForWidth(double width) { return layoutModeForWidth(width); }

SubPagePresentation subPagePresentationFor(double viewWidth) {
  return viewModeForWidth(viewWidth) == ViewMode::mobile ? SubPagePresentation::fullScreen
                                                         : SubPagePresentation::sideSheet;
}

QString toString(CommonCardType type) {
  return type == CommonCardType::plain ? QStringLiteral("CommonCardType.plain")
                                       : QStringLiteral("CommonCardType.filled");
}

// Takes the bare name, not the prefixed text that toString gives, so the two are not inverses. The
// match is case-sensitive and other names give nullopt.
std::optional<CommonCardType> commonCardTypeFromName(const QString& name) {
  if (name == QLatin1String("plain")) return CommonCardType::plain;
  if (name == QLatin1String("filled")) return CommonCardType::filled;
  return std::nullopt;
}

CommonCardLook commonCardLook(CommonCardType type, bool selected, bool interacting,
                              const CardScheme& scheme) {
  // In light mode the selection colour is a fixed pale blue, whatever accent the scheme has; a
  // dark scheme uses its second accent, or the main accent when there is none.
  const QRgb base =
      scheme.dark ? scheme.secondAccent.value_or(scheme.accent) : qRgb(0xE3, 0xF2, 0xFD);
  CommonCardLook look;
  if (type == CommonCardType::filled) {
    // A filled card ignores `interacting` and returns without a border, so its selection shows in
    // the fill alone.
    look.fill = selected ? withAlpha(base, 204) : scheme.raisedSurface;
    return look;
  }
  look.fill = selected ? base : scheme.plainSurface;
  // Interaction outranks the resting border: a hovered card gets the accent at alpha 153, or 204
  // when selected, while a selected card at rest has the accent unchanged.
  if (interacting)
    look.border = withAlpha(scheme.accent, selected ? 204 : 153);
  else
    look.border = selected ? scheme.accent : scheme.outline;
  return look;
}

CardScheme activeCardScheme(bool dark) {
  const SkinPalette* p = activePalette();
  CardScheme s;
  s.dark = dark;
  s.accent = skinTokenColor(SkinToken::accent, p, dark);
  // Left empty without a palette or a second accent; commonCardLook then falls back to the main
  // accent in dark mode.
  if (p && p->accentSecondary) s.secondAccent = *p->accentSecondary;
  s.raisedSurface = skinTokenColor(SkinToken::surfaceVariant, p, dark);
  s.plainSurface = skinTokenColor(SkinToken::surface, p, dark);
  s.outline = skinTokenColor(SkinToken::border, p, dark);
  return s;
}

double entranceOpacity(double t) {
  static const QEasingCurve curve(QEasingCurve::OutCubic);
  return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

double entranceScale(double t) {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.2, 1), QPointF(1, 1));
    return c;
  }();
  // The curve runs from 0 to 1, so t = 0 gives 0.7 and t = 1 gives 0.7 + 0.3 = 1.0.
  return 0.7 + 0.3 * curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

QString toString(SheetType type) {
  switch (type) {
    case SheetType::page:
      return QStringLiteral("SheetType.page");
    case SheetType::bottomSheet:
      return QStringLiteral("SheetType.bottomSheet");
    case SheetType::sideSheet:
      break;
  }
  return QStringLiteral("SheetType.sideSheet");
}

std::optional<SheetType> sheetTypeFromName(const QString& name) {
  if (name == QLatin1String("page")) return SheetType::page;
  if (name == QLatin1String("bottomSheet")) return SheetType::bottomSheet;
  if (name == QLatin1String("sideSheet")) return SheetType::sideSheet;
  return std::nullopt;
}

// For a side sheet, showsClose and impliesLeading are opposites decided by hasActions, so the two
// are never set together; a bottom sheet gets neither.
SheetBarLook sheetBarLook(SheetType type, bool hasActions) {
  SheetBarLook look;
  look.showsClose = type == SheetType::sideSheet && !hasActions;
  look.centreTitle = type == SheetType::bottomSheet;
  look.flatTop = type == SheetType::bottomSheet;
  look.impliesLeading = type == SheetType::page || (type == SheetType::sideSheet && hasActions);
  return look;
}

double sideSheetLeft(double windowWidth, double panelWidth, double t) {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0, 0), QPointF(0, 1), QPointF(1, 1));
    return c;
  }();
  const double p = curve.valueForProgress(std::clamp(t, 0.0, 1.0));
  // With a 1000 px window and a 360 px panel, the edge moves from 1000 at t = 0 to 640 at t = 1.
  return windowWidth - panelWidth * p;
}

std::optional<SettingsRowKind> settingsRowKindFromName(const QString& name) {
  // A missing name counts as plain, but an unknown one gives nullopt, so the caller can tell the
  // two apart.
  if (name.isEmpty() || name == QLatin1String("plain")) return SettingsRowKind::plain;
  if (name == QLatin1String("input")) return SettingsRowKind::input;
  if (name == QLatin1String("options")) return SettingsRowKind::options;
  if (name == QLatin1String("subPage")) return SettingsRowKind::subPage;
  if (name == QLatin1String("switch")) return SettingsRowKind::switchRow;
  if (name == QLatin1String("radio")) return SettingsRowKind::radio;
  return std::nullopt;
}

QString toString(SettingsRowKind kind) {
  switch (kind) {
    case SettingsRowKind::input:
      return QStringLiteral("input");
    case SettingsRowKind::options:
      return QStringLiteral("options");
    case SettingsRowKind::subPage:
      return QStringLiteral("subPage");
    case SettingsRowKind::switchRow:
      return QStringLiteral("switch");
    case SettingsRowKind::radio:
      return QStringLiteral("radio");
    case SettingsRowKind::plain:
      break;
  }
  return QStringLiteral("plain");
}

const SkinPalette* iconStylePalette(SkinIconStyle style, bool dark) {
  switch (style) {
    case SkinIconStyle::systemIconStyle:
      return &iosPalette(dark);
    case SkinIconStyle::iconFontStyle:
      return &plainPalette(dark);
    case SkinIconStyle::none:
      break;
  }
  return nullptr;
}

namespace {

struct StyleColours {
  QRgb primary, secondary, tertiary, border, borderStrong, accent;
};
// Resolves a style palette's colours so that callers need not handle its optional entries: a
// missing tertiary text colour becomes the secondary one, and a missing strong border becomes the
// ordinary border.
StyleColours styleColours(const SkinPalette& p, bool dark) {
  const QRgb primary = skinTokenColor(SkinToken::textPrimary, &p, dark);
  const QRgb secondary = skinTokenColor(SkinToken::textSecondary, &p, dark);
  const QRgb border = skinTokenColor(SkinToken::border, &p, dark);
  return {primary,
          secondary,
          paletteColour(p.textTertiary, secondary),
          border,
          paletteColour(p.borderStrong, border),
          skinTokenColor(SkinToken::accent, &p, dark)};
}

}  // namespace

std::optional<RowChevron> settingsRowChevron(SkinIconStyle style, SettingsRowKind kind,
                                             bool hasOwnTrailing, bool dark) {
  const SkinPalette* p = iconStylePalette(style, dark);
  if (!p || hasOwnTrailing) return std::nullopt;
  if (kind != SettingsRowKind::input && kind != SettingsRowKind::options &&
      kind != SettingsRowKind::subPage)
    return std::nullopt;
  // SkinIconStyle::none has already returned through the null palette, so 15 applies to the system
  // style alone.
  const double size = style == SkinIconStyle::iconFontStyle ? 22 : 15;
  return RowChevron{size, styleColours(*p, dark).tertiary};
}

std::optional<QRgb> settingSwitchTint(SkinIconStyle style, bool dark) {
  if (style != SkinIconStyle::systemIconStyle) return std::nullopt;
  return skinTokenColor(SkinToken::success, &iosPalette(dark), dark);
}

std::optional<MenuTileMetrics> menuTileMetrics(SkinIconStyle style, bool hasSubtitle, bool dark) {
  const SkinPalette* p = iconStylePalette(style, dark);
  if (!p) return std::nullopt;
  const StyleColours c = styleColours(*p, dark);
  // Both branches leave leadingGap, subtitleGap, valueGap and colourAnimationMs at the struct's
  // defaults. A new field that defaults to 0 must be set in each branch unless 0 is meant, as it
  // is for the icon font's letter spacing.
  MenuTileMetrics m;
  m.textPrimary = c.primary;
  m.textSecondary = c.secondary;
  m.textTertiary = c.tertiary;
  m.accent = c.accent;
  if (style == SkinIconStyle::systemIconStyle) {
    m.minHeight = hasSubtitle ? 58 : 44;
    m.paddingH = 16;
    m.paddingV = 7;
    m.leadingSize = 29;
    m.titleSize = 16.5;
    m.titleLineHeight = 1.3;
    m.titleLetterSpacing = -0.2;
    m.subtitleSize = 12.5;
    m.subtitleLineHeight = 1.3;
    m.valueSize = 16.5;
    m.valueLineHeight = 1.3;
    m.valueLetterSpacing = -0.2;
    m.trailingGap = 6;
    m.trailingIconSize = 20;
    m.pressColour = c.borderStrong;
    m.pressOpacity = 0.55;
  } else {
    m.minHeight = hasSubtitle ? 72 : 56;
    m.paddingH = 16;
    m.paddingV = 12;
    m.leadingSize = 24;
    m.titleSize = 16;
    m.titleLineHeight = 1.5;
    m.subtitleSize = 13;
    m.subtitleLineHeight = 1.45;
    m.valueSize = 14;
    m.valueLineHeight = 1.5;
    m.trailingGap = 4;
    m.trailingIconSize = 22;
    // The press tint is the primary text colour at 5 %, where the system style uses the strong
    // border colour at 55 %.
    m.pressColour = c.primary;
    m.pressOpacity = 0.05;
  }
  return m;
}

double menuTileTitleMaxWidth(double availableWidth, bool hasValueText) {
  // With a value text, a 300 px row limits the title to 180 px and leaves 120 px for the rest.
  return hasValueText ? availableWidth * 0.6 : availableWidth;
}

std::optional<SectionHeaderStyle> sectionHeaderStyle(SkinIconStyle style, bool dark) {
  const SkinPalette* p = iconStylePalette(style, dark);
  if (!p) return std::nullopt;
  SectionHeaderStyle s;
  s.colour = styleColours(*p, dark).secondary;
  if (style == SkinIconStyle::systemIconStyle) {
    s.fontSize = 13;
    s.lineHeight = 1.25;
    s.padLeft = 16;
    s.padTop = 22;
    s.padRight = 16;
    s.padBottom = 7;
  } else {
    // The side paddings stay 0 in this style, so the header is not indented as it is under the
    // system style.
    s.fontSize = 14;
    s.lineHeight = 1.4;
    s.padTop = 20;
    s.padBottom = 8;
  }
  return s;
}

double sectionCardGapWithoutHeader(SkinIconStyle style) {
  // SkinIconStyle::none also gets 16 here, unlike the optional looks above, which are empty for
  // it.
  return style == SkinIconStyle::iconFontStyle ? 12 : 16;
}

}  // namespace vusk::ui
