#pragma once

// The brand colour picker's state: the colour the preview shows, whether "Default" is chosen,
// the custom field's text and its message. The dialog view draws it and sends the user's
// events here; the picker answers the dialog with a colour, or with null for the default.

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <optional>
#include <vector>

namespace vusk::ui {
class RootNavigatorState;
}

namespace vusk::screens::settings {

// Makes the navigator show "colorPicker" contents in the picker, over a model built from the
// content's "current", "default" and "hasUserColor".
void installColorPickerDialog(ui::RootNavigatorState& navigator);

// The eight palette colours, in order.
const std::vector<std::int64_t>& brandPalette();

class ColorPickerModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(qint64 selectedColor READ selectedColor NOTIFY changed)
  Q_PROPERTY(QColor selected READ selected NOTIFY changed)
  Q_PROPERTY(bool defaultChosen READ defaultChosen NOTIFY changed)
  Q_PROPERTY(bool hasDefaultColor READ hasDefaultColor CONSTANT)
  Q_PROPERTY(QString previewLabel READ previewLabel NOTIFY changed)
  Q_PROPERTY(QColor previewInk READ previewInk NOTIFY changed)
  Q_PROPERTY(QString hexText READ hexText NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  // Each swatch: {"key", "color", "label", "marked"}; "Default" first.
  Q_PROPERTY(QVariantList swatches READ swatches NOTIFY changed)
  Q_PROPERTY(bool showsRestore READ showsRestore CONSTANT)
  Q_PROPERTY(QString customLabel READ customLabel CONSTANT)
  Q_PROPERTY(QString restoreText READ restoreText CONSTANT)
  Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
 public:
  ColorPickerModel(std::int64_t current, std::optional<std::int64_t> defaultColor,
                   bool hasUserColor, QObject* parent = nullptr);

  QString title() const;
  qint64 selectedColor() const { return selected_; }
  QColor selected() const { return QColor::fromRgba(static_cast<QRgb>(selected_)); }
  bool defaultChosen() const { return defaultChosen_; }
  bool hasDefaultColor() const { return default_.has_value(); }
  QString previewLabel() const;
  // The preview label's colour: the label lies across the preview's gradient, from the colour
  // to its second tone, so of white and the dark ink the one whose weaker contrast over the
  // two ends is the higher.
  QColor previewInk() const;
  QString hexText() const { return hex_; }
  QString errorText() const { return error_.value_or(QString()); }
  QVariantList swatches() const;
  bool showsRestore() const { return hasUserColor_; }
  QString customLabel() const;
  QString restoreText() const;
  QString confirmText() const;

  Q_INVOKABLE void chooseDefault();
  Q_INVOKABLE void choosePalette(qint64 colour);
  Q_INVOKABLE void editHex(const QString& text);
  // "Confirm" (and submitting the field): closes unless the text is refused.
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void restoreDefault();

  // The answer once closed: none while open; then none inside for the default.
  const std::optional<std::optional<std::int64_t>>& result() const { return result_; }

 signals:
  void changed();
  // The dialog's answer: null for the default, else the colour.
  void finished(const QVariant& result);

 private:
  void close(std::optional<std::int64_t> colour);

  std::int64_t current_;
  std::optional<std::int64_t> default_;
  bool hasUserColor_;
  std::int64_t selected_;
  bool defaultChosen_;
  QString hex_;
  std::optional<QString> error_;
  std::optional<std::optional<std::int64_t>> result_;
};

}  // namespace vusk::screens::settings
