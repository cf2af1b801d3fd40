/*
 * Connects the colour dialog to the navigator and keeps the user's choice while it is open. The
 * factory builds a model from the dialog's content, and the model's finished signal is what closes
 * the dialog with an answer. The selected colour, the default flag, the field's text and its error
 * form one state: the edit methods update them together and then emit changed. Both ways of
 * answering, confirming and restoring, go through close.
 */
#include "screens/settings/general/color_picker.h"

#include <QVariantMap>
#include <algorithm>

#include "foundation/colour_text.h"
#include "foundation/user_messages.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::screens::settings {

namespace {

QString invalidText() {
  return userMessage("themeColorInvalid", "Enter a 6-digit hex color, e.g. FF6A00");
}

// Colours travel as 64-bit integers because an opaque ARGB value such as 0xFF2563EB does not fit a
// signed 32-bit one; the cast takes the low 32 bits.
QColor colourOf(std::int64_t argb) { return QColor::fromRgba(static_cast<QRgb>(argb)); }

}  // namespace

void installColorPickerDialog(ui::RootNavigatorState& navigator) {
  navigator.setDialogView(
      QStringLiteral("colorPicker"),
      QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/ColorPickerDialog.qml")),
      ui::RootNavigatorState::ViewInputs::content);
  // The factory and the connection keep this plain pointer. The navigator is also the connection's
  // context object, so Qt drops the connection if the navigator is destroyed.
  ui::RootNavigatorState* nav = &navigator;
  navigator.setDialogModelFactory(
      QStringLiteral("colorPicker"), [nav](const QVariantMap& p) -> QObject* {
        const QVariant def = p.value(QStringLiteral("default"));
        std::optional<std::int64_t> defaultColor;
        // Without this test a missing default would convert to 0 and pass for a real colour,
        // transparent black.
        if (def.isValid() && !def.isNull()) defaultColor = def.toLongLong();
        auto* model =
            new ColorPickerModel(p.value(QStringLiteral("current")).toLongLong(), defaultColor,
                                 p.value(QStringLiteral("hasUserColor")).toBool());
        // The model's answer closes the dialog; the view only draws it.
        QObject::connect(model, &ColorPickerModel::finished, nav,
                         [nav](const QVariant& result) { nav->finish(result); });
        return model;
      });
}

const std::vector<std::int64_t>& brandPalette() {
  static const std::vector<std::int64_t> palette = {0xFF2563EB, 0xFF7C3AED, 0xFFEC4899, 0xFFE53935,
                                                    0xFFFF7A1A, 0xFF16A34A, 0xFF0EA5A4, 0xFF1F2937};
  return palette;
}

// With no colour of the user's own, the picker starts on "Default" with an empty field, while
// selected_ still holds the current colour for the preview.
ColorPickerModel::ColorPickerModel(std::int64_t current, std::optional<std::int64_t> defaultColor,
                                   bool hasUserColor, QObject* parent)
    : QObject(parent),
      current_(current),
      default_(defaultColor),
      hasUserColor_(hasUserColor),
      selected_(current),
      defaultChosen_(!hasUserColor),
      hex_(hasUserColor ? colorToHex6(current) : QString()) {}

QString ColorPickerModel::title() const { return userMessage("themeColor", "Theme color"); }

QString ColorPickerModel::previewLabel() const {
  if (defaultChosen_) return userMessage("defaultText", "Default");
  return QStringLiteral("#") + colorToHex6(selected_);
}

QColor ColorPickerModel::previewInk() const {
  // Alpha is forced to opaque so that the contrast is measured on the solid colour.
  const QRgb from = static_cast<QRgb>(selected_) | 0xFF000000u;
  const QRgb to = ui::secondaryTone(from);
  const auto weaker = [&](QRgb ink) {
    return std::min(ui::contrastRatio(ink, from), ui::contrastRatio(ink, to));
  };
  // If white has contrasts 5 and 2 and the dark ink 3 and 8, their weaker ends are 2 and 3, so the
  // dark ink is used; a tie goes to white.
  return QColor::fromRgba(weaker(ui::kWhite) >= weaker(ui::kDarkAccentText) ? ui::kWhite
                                                                            : ui::kDarkAccentText);
}

QVariantList ColorPickerModel::swatches() const {
  QVariantList out;
  // This entry carries no "value", and its colour is an invalid QVariant when no default colour is
  // known.
  out << QVariantMap{{"key", QStringLiteral("default")},
                     {"color", default_ ? QVariant(colourOf(*default_)) : QVariant()},
                     {"label", userMessage("defaultText", "Default")},
                     {"marked", defaultChosen_}};
  for (std::int64_t c : brandPalette()) {
    // The default already has its own swatch, so a palette colour with the same six digits is left
    // out. A custom colour outside the palette leaves no swatch marked.
    if (default_ && colorToHex6(c) == colorToHex6(*default_)) continue;
    out << QVariantMap{{"key", colorToHex6(c)},
                       {"color", colourOf(c)},
                       {"value", qint64(c)},
                       {"label", QString()},
                       {"marked", !defaultChosen_ && colorToHex6(c) == colorToHex6(selected_)}};
  }
  return out;
}

QString ColorPickerModel::customLabel() const {
  return userMessage("themeColorCustom", "Custom color");
}
QString ColorPickerModel::restoreText() const {
  return userMessage("themeColorRestore", "Restore default");
}
QString ColorPickerModel::confirmText() const { return userMessage("confirm", "Confirm"); }

void ColorPickerModel::chooseDefault() {
  defaultChosen_ = true;
  // With no known default colour the preview goes back to the colour the picker opened with.
  selected_ = default_.value_or(current_);
  error_.reset();
  hex_.clear();
  emit changed();
}

void ColorPickerModel::choosePalette(qint64 colour) {
  selected_ = colour;
  defaultChosen_ = false;
  error_.reset();
  // confirm reads the field rather than selected_, so the field must be given the chosen colour
  // too.
  hex_ = colorToHex6(colour);
  emit changed();
}

// The text is kept exactly as typed. Text that does not parse leaves the last good colour and the
// default flag alone, so the preview holds still during typing; a blank field is no error yet.
void ColorPickerModel::editHex(const QString& text) {
  hex_ = text;
  if (const std::optional<std::int64_t> c = parseHexColor(text)) {
    selected_ = *c;
    defaultChosen_ = false;
    error_.reset();
  } else if (!text.trimmed().isEmpty()) {
    error_ = invalidText();
  } else {
    error_.reset();
  }
  emit changed();
}

void ColorPickerModel::confirm() {
  // Tested before the field, which chooseDefault empties and which would be refused below.
  if (defaultChosen_) return close(std::nullopt);
  if (const std::optional<std::int64_t> c = parseHexColor(hex_)) return close(*c);
  error_ = invalidText();
  emit changed();
}

void ColorPickerModel::restoreDefault() { close(std::nullopt); }

void ColorPickerModel::close(std::optional<std::int64_t> colour) {
  // The first answer stands, so finished is emitted at most once.
  if (result_) return;
  // An empty colour still fills the outer optional, which is how result() tells "default" from
  // "still open".
  result_ = colour;
  // The default is a null answer, told apart from a dismissal (no answer at all).
  emit finished(colour ? QVariant(qint64(*colour)) : QVariant::fromValue(nullptr));
}

}  // namespace vusk::screens::settings
