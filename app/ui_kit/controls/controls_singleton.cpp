/*
 * Answers QML's questions about cards, sheets, settings rows and tiles by turning names into
 * enums, calling plain rule functions, and packing the results into maps keyed by name. The active
 * skin is read during the call and its values are not cached, so a binding sees a new skin only
 * when it is evaluated again. The one piece of state is a counter raised on a language change,
 * which lets bindings of translated texts run again.
 */
#include "ui_kit/controls/controls_singleton.h"

#include "ui_kit/layout/layout_helpers.h"

#include <QColor>

#include "foundation/link_policy.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "ui_kit/controls/kit_looks.h"

namespace vusk::ui {
namespace {

// fromRgba keeps the alpha byte. The QColor constructor that takes a QRgb ignores it and would
// turn translucent colours opaque.
QColor colourOf(QRgb c) { return QColor::fromRgba(c); }

// A tile or header drawn directly under a skin without an icon style takes the system look.
SkinIconStyle tileStyle() {
  const SkinIconStyle style = activeSkin().iconStyle;
  // Never yields none. menuTile and sectionHeader rely on that, as they dereference what they look
  // up with this style without checking it.
  return style == SkinIconStyle::none ? SkinIconStyle::systemIconStyle : style;
}

}  // namespace

double ControlsSingleton::sideSheetMaxWidth() const { return kSideSheetMaxWidth; }
int ControlsSingleton::subPageTransitionMs() const { return kSubPageTransitionMs; }

QVariantMap ControlsSingleton::cardLook(const QString& type, bool selected, bool interacting,
                                        bool dark) const {
  // An unknown type name is treated as a plain card instead of failing.
  const CommonCardLook look =
      commonCardLook(commonCardTypeFromName(type).value_or(CommonCardType::plain), selected,
                     interacting, activeCardScheme(dark));
  QVariantMap out{{QStringLiteral("fill"), colourOf(look.fill)}};
  // Without a border the key is left out, so QML reads undefined and can tell "no border" from a
  // transparent one.
  if (look.border) out.insert(QStringLiteral("border"), colourOf(*look.border));
  return out;
}

QVariantMap ControlsSingleton::sheetBar(const QString& type, bool hasActions) const {
  // An unknown sheet name gets the bar of a full page.
  const SheetBarLook look =
      sheetBarLook(sheetTypeFromName(type).value_or(SheetType::page), hasActions);
  return {{QStringLiteral("showsClose"), look.showsClose},
          {QStringLiteral("centreTitle"), look.centreTitle},
          {QStringLiteral("flatTop"), look.flatTop},
          {QStringLiteral("impliesLeading"), look.impliesLeading}};
}

double ControlsSingleton::sideSheetLeft(double windowWidth, double panelWidth, double t) const {
  // The ui:: prefix is needed: inside the member the bare name finds the member itself, which
  // takes the same arguments and would recurse without end. The entrance functions below need it
  // for the same reason.
  return ui::sideSheetLeft(windowWidth, panelWidth, t);
}

QString ControlsSingleton::subPageMode(double viewWidth) const {
  return subPagePresentationFor(viewWidth) == SubPagePresentation::fullScreen
             ? QStringLiteral("fullScreen")
             : QStringLiteral("sideSheet");
}

QString ControlsSingleton::iconStyle() const { return toString(activeSkin().iconStyle); }

ControlsSingleton::ControlsSingleton(QObject* parent) : QObject(parent) {
  // Passing this as the context ends the connection when the singleton is destroyed, so the lambda
  // cannot run on a dead object. The counter goes up before the signal, so bindings that run again
  // on it read the new value.
  connect(&LanguageChange::instance(), &LanguageChange::changed, this, [this] {
    ++textRevision_;
    emit textRevisionChanged();
  });
}

// The int has no name because its value does not matter; it is there so that a binding can mention
// textRevision and so depend on it.
QString ControlsSingleton::iconLabel(const QString& icon, int) const {
  if (icon == QLatin1String("arrow_back")) return userMessage("back", "Back");
  if (icon == QLatin1String("close")) return userMessage("close", "Close");
  if (icon == QLatin1String("refresh")) return userMessage("refresh", "Refresh");
  if (icon == QLatin1String("search")) return userMessage("search", "Search");
  return {};
}

QVariantMap ControlsSingleton::rowChevron(const QString& kind, bool hasOwnTrailing,
                                          bool dark) const {
  // There is no fallback kind here, unlike the card and sheet names: an unknown row kind simply
  // shows no chevron.
  const auto k = settingsRowKindFromName(kind);
  if (!k) return {};
  // Takes the skin's own icon style, not tileStyle(), so a skin without one reaches the rule as
  // none.
  const auto chevron = settingsRowChevron(activeSkin().iconStyle, *k, hasOwnTrailing, dark);
  if (!chevron) return {};
  return {{QStringLiteral("size"), chevron->size},
          {QStringLiteral("color"), colourOf(chevron->colour)}};
}

QVariantMap ControlsSingleton::menuTile(bool hasSubtitle, bool dark) const {
  const auto m = menuTileMetrics(tileStyle(), hasSubtitle, dark);
  // Colours are converted one by one because a bare QRgb in a variant would reach QML as a plain
  // number.
  return {{QStringLiteral("minHeight"), m->minHeight},
          {QStringLiteral("paddingH"), m->paddingH},
          {QStringLiteral("paddingV"), m->paddingV},
          {QStringLiteral("leadingSize"), m->leadingSize},
          {QStringLiteral("leadingGap"), m->leadingGap},
          {QStringLiteral("titleSize"), m->titleSize},
          {QStringLiteral("titleLineHeight"), m->titleLineHeight},
          {QStringLiteral("titleLetterSpacing"), m->titleLetterSpacing},
          {QStringLiteral("subtitleSize"), m->subtitleSize},
          {QStringLiteral("subtitleLineHeight"), m->subtitleLineHeight},
          {QStringLiteral("subtitleGap"), m->subtitleGap},
          {QStringLiteral("valueSize"), m->valueSize},
          {QStringLiteral("valueLineHeight"), m->valueLineHeight},
          {QStringLiteral("valueLetterSpacing"), m->valueLetterSpacing},
          {QStringLiteral("valueGap"), m->valueGap},
          {QStringLiteral("trailingGap"), m->trailingGap},
          {QStringLiteral("trailingIconSize"), m->trailingIconSize},
          {QStringLiteral("textPrimary"), colourOf(m->textPrimary)},
          {QStringLiteral("textSecondary"), colourOf(m->textSecondary)},
          {QStringLiteral("textTertiary"), colourOf(m->textTertiary)},
          {QStringLiteral("accent"), colourOf(m->accent)},
          {QStringLiteral("pressColour"), colourOf(m->pressColour)},
          {QStringLiteral("pressOpacity"), m->pressOpacity},
          {QStringLiteral("colourAnimationMs"), m->colourAnimationMs}};
}

double ControlsSingleton::titleMaxWidth(double availableWidth, bool hasValueText) const {
  return menuTileTitleMaxWidth(availableWidth, hasValueText);
}

QVariantMap ControlsSingleton::sectionHeader(bool dark) const {
  const auto s = sectionHeaderStyle(tileStyle(), dark);
  return {
      {QStringLiteral("color"), colourOf(s->colour)}, {QStringLiteral("fontSize"), s->fontSize},
      {QStringLiteral("lineHeight"), s->lineHeight},  {QStringLiteral("weight"), s->weight},
      {QStringLiteral("padLeft"), s->padLeft},        {QStringLiteral("padTop"), s->padTop},
      {QStringLiteral("padRight"), s->padRight},      {QStringLiteral("padBottom"), s->padBottom},
      {QStringLiteral("maxLines"), s->maxLines}};
}

double ControlsSingleton::sectionGap() const {
  // The unsubstituted style goes in here, so under a skin without an icon style the gap follows
  // none while sectionHeader follows the system style.
  return sectionCardGapWithoutHeader(activeSkin().iconStyle);
}

QVariantMap ControlsSingleton::switchTint(bool dark) const {
  const auto tint = settingSwitchTint(activeSkin().iconStyle, dark);
  // With an empty map, reading color in QML gives undefined, which is how a caller recognises that
  // no tint applies.
  if (!tint) return {};
  return {{QStringLiteral("color"), colourOf(*tint)}};
}

double ControlsSingleton::entranceOpacity(double t) const { return ui::entranceOpacity(t); }
double ControlsSingleton::entranceScale(double t) const { return ui::entranceScale(t); }

QColor ControlsSingleton::alpha(const QColor& colour, int a) const {
  // Reads the colour with rgba(), so withAlpha receives the existing alpha too. The new value is
  // passed on as given, with no clamping here.
  return colourOf(withAlpha(colour.rgba(), a));
}

QSizeF ControlsSingleton::dialogContentExtent(double viewWidth, double viewHeight) const {
  return appDialogContentExtent(QSizeF(viewWidth, viewHeight));
}

bool ControlsSingleton::openLink(const QString& link) const {
  return content::openExternalLinkNow(link);
}

}  // namespace vusk::ui
