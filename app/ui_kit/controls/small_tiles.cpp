/*
 * Decides how a colour swatch is drawn and read out, and supplies four user-facing texts; nothing
 * here keeps state. The free `swatchLook` holds the swatch rules. The QML method of the same name
 * turns loose QML values into optionals, calls it and flattens the result into a map. The text
 * methods each look up a message key and pass an English text along with it.
 */
#include "ui_kit/controls/small_tiles.h"

#include "foundation/user_messages.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::ui {

SwatchLook swatchLook(const QColor& colour, bool selected, const std::optional<QString>& label,
                      const std::optional<QColor>& foreground, const QColor& outline) {
  SwatchLook look;
  look.foreground = foreground ? *foreground : QColor::fromRgba(foregroundForAccent(colour.rgba()));
  // `name` yields "#1e90ff"; the hash is cut off and put back around the upper-cased digits,
  // giving "#1E90FF". Alpha is not spoken.
  look.spokenLabel =
      label ? *label : QStringLiteral("#") + colour.name(QColor::HexRgb).mid(1).toUpper();
  look.border = outline;
  if (selected) {
    look.borderWidth = 3;
  } else {
    // Scales the outline's own alpha instead of replacing it: an outline at 0.5 ends at 0.06.
    look.border.setAlphaF(outline.alphaF() * 0.12);
    look.borderWidth = 1;
  }
  look.showLabel = label.has_value();
  look.showCheck = !label && selected;
  return look;
}

// ---- QML ----

QVariantMap SmallTilesSingleton::swatchLook(const QColor& colour, bool selected,
                                            const QString& label, const QVariant& foreground,
                                            const QColor& outline) const {
  std::optional<QColor> given;
  if (foreground.isValid() && !foreground.isNull()) {
    const QColor c = foreground.value<QColor>();
    // A value can be present and still not convert to a colour; it then falls back to the computed
    // foreground.
    if (c.isValid()) given = c;
  }
  // The `ui::` is needed: inside the class, the member of the same name hides the free function.
  const SwatchLook look = ui::swatchLook(
      colour, selected, label.isEmpty() ? std::nullopt : std::optional<QString>(label), given,
      outline);
  return {{QStringLiteral("foreground"), look.foreground},
          {QStringLiteral("spokenLabel"), look.spokenLabel},
          {QStringLiteral("border"), look.border},
          {QStringLiteral("borderWidth"), look.borderWidth},
          {QStringLiteral("showLabel"), look.showLabel},
          {QStringLiteral("showCheck"), look.showCheck}};
}

QString SmallTilesSingleton::staleDataText() const {
  return userMessage("refreshFailedShowingCached", "Refresh failed, showing previous data");
}

QString SmallTilesSingleton::retryText() const { return userMessage("xboardRetry", "Retry"); }

QString SmallTilesSingleton::routingEmptyText() const {
  return userMessage("appRoutingEmpty",
                     "No apps configured yet.\nApps you add here use the outbound you pick; "
                     "everything else follows the subscription rules.");
}

QString SmallTilesSingleton::routingAddText() const {
  return userMessage("appRoutingAdd", "Add app");
}

}  // namespace vusk::ui
