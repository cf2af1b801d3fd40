#pragma once

// The glass records as QML writes them: a settings record as an object of its field names, a
// light as {x, y, radius, intensity}, shadows as a list of {color, dx, dy, blur, spread}.
// Reading is forgiving about what is missing (a missing field keeps the base's value) and
// strict about what is there: a field that is not a number (or, for the tint, a colour) is an
// error naming it, and the base is left as it was.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "ui_kit/theme/glass.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {

struct GlassValueError {
  QString field;  // the field that could not be read
  QString message() const;
};

template <typename T>
struct GlassRead {
  T value{};
  std::optional<GlassValueError> error;
};

// `value` is a map (or a JavaScript object) of GlassSettings field names.
GlassRead<GlassSettings> glassSettingsFromVariant(const QVariant& value, const GlassSettings& base);
QVariantMap glassSettingsToVariant(const GlassSettings& settings);

// Undefined or null: no light (none).
GlassRead<std::optional<GlassLight>> glassLightFromVariant(const QVariant& value);
QVariant glassLightToVariant(const std::optional<GlassLight>& light);

GlassRead<std::vector<BoxShadow>> boxShadowsFromVariant(const QVariantList& list);
QVariantList boxShadowsToVariant(const std::vector<BoxShadow>& shadows);

}  // namespace vusk::ui
