/*
 * Answers QML's questions about button and icon tile colours by passing them to plain functions
 * and turning the results into types QML can read. Colours go in as packed QRgb values and come
 * back as QColor, alpha included, and each look becomes a map whose keys must match what the QML
 * bindings read. The object keeps no state between calls.
 */
#include "ui_kit/controls/kit_buttons_singleton.h"

#include "ui_kit/controls/action_buttons.h"
#include "ui_kit/skins/icon_remap.h"

namespace vusk::ui {
namespace {

QColor colourOf(QRgb rgba) { return QColor::fromRgba(rgba); }

}  // namespace

QColor KitButtonsSingleton::iconTileFill(const QString& icon, const QVariant& colour) const {
  std::optional<QRgb> given;
  // The exact type is tested, not convertibility, so undefined, numbers and other values leave
  // `given` empty. A string that does not parse as a colour does the same.
  if (colour.metaType() == QMetaType::fromType<QColor>()) {
    const QColor c = colour.value<QColor>();
    if (c.isValid()) given = c.rgba();
  } else if (colour.metaType() == QMetaType::fromType<QString>()) {
    const QColor c = QColor::fromString(colour.toString());
    if (c.isValid()) given = c.rgba();
  }
  // Stays 0 both for an empty name and for one that stockIcon does not know.
  char32_t codePoint = 0;
  if (!icon.isEmpty()) {
    if (const auto stock = stockIcon(icon.toStdString())) codePoint = stock->codePoint;
  }
  return colourOf(colorIconTileFill(codePoint, given));
}

QVariantMap KitButtonsSingleton::gradientLook(bool hasAction, bool isLoading,
                                              const QColor& firstColour) const {
  const GradientActionButtonLook look =
      gradientActionButtonLook(hasAction, isLoading, firstColour.rgba());
  return {{QStringLiteral("enabled"), look.enabled},
          {QStringLiteral("spinner"), look.spinner},
          {QStringLiteral("opacity"), look.opacity},
          {QStringLiteral("shadow"), colourOf(look.shadow)}};
}

QVariantMap KitButtonsSingleton::filledLook(bool hasAction, bool isLoading, const QColor& accent,
                                            const QColor& onAccent) const {
  const FilledActionButtonLook look =
      filledActionButtonLook(hasAction, isLoading, accent.rgba(), onAccent.rgba());
  return {{QStringLiteral("enabled"), look.enabled},
          {QStringLiteral("spinner"), look.spinner},
          {QStringLiteral("background"), colourOf(look.background)},
          {QStringLiteral("foreground"), colourOf(look.foreground)}};
}

}  // namespace vusk::ui
