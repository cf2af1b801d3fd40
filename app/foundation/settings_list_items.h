#pragma once

// The row of every settings and tools list: a title, an optional subtitle and a delegate that
// supplies the trailing control and what a tap does (a switch, a choice among options, a text
// edited in a dialog, a page to open, a radio choice), plus the list editor of domain and rule
// lists and a refresh guard those pages share. Dialogs go through the root navigator; how
// rows look belongs to the UI kit.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/toasts.h"

namespace vusk {

// Text -> error text, or none when the text is acceptable.
using TextValidator = std::function<std::optional<QString>(const QString&)>;

// Hands a validator to a dialog view, which calls validate on every user edit.
class TextValidatorObject : public QObject {
  Q_OBJECT
 public:
  explicit TextValidatorObject(TextValidator validator, QObject* parent = nullptr)
      : QObject(parent), validator_(std::move(validator)) {}
  // The error text, empty when the text is acceptable.
  Q_INVOKABLE QString validate(const QString& text) const;

 private:
  TextValidator validator_;
};

struct SwitchItemDelegate {
  bool value = false;
  std::function<void(bool)> onChanged;
};

// One choice of a radio group: the radio takes the row's leading place.
template <typename T>
struct RadioItemDelegate {
  T value{};
  T groupValue{};
  std::function<void(T)> onChanged;  // optional
  bool selected() const { return value == groupValue; }
};

template <typename T>
struct OptionsItemDelegate {
  QString title;
  std::vector<T> options;
  std::function<QString(const T&)> optionLabel;
  T value{};
  std::function<void(std::optional<T>)> onChanged;  // none: dismissed
};

struct InputItemDelegate {
  QString title;
  QString value;
  std::function<void(std::optional<QString>)> onChanged;  // none: dismissed
  TextValidator validator;
  QString resetText;  // the value offered as the default (e.g. "7890" for the proxy port)
};

struct OpenPageItemDelegate {
  QString title;
  // Pushes the page (the row fades into it with a container transform).
  std::function<void()> open;
  bool flag = false;
};
inline constexpr Millis kOpenPageTransition{300};

// The dialog contents the delegates send to the navigator.
// "options": "title", "options" (the labels), "currentIndex"; yields the picked index.
DialogContent optionsDialogContent(const QString& title, const QStringList& labels,
                                   int currentIndex);

// "textInput": the one content of both one-line text dialogs, the plain one and the labelled
// one; yields the entered text (or the default, by Reset). Its properties:
//   "title"          the dialog's title
//   "value"          the starting text
//   "resetText"      the default value Reset closes with, read only when "hasDefault"
//   "hasDefault"     a default exists: Reset shows when it differs from "value"
//   "fieldLabel"     the label above the field (empty: none)
//   "required"       the labelled form: "Confirm" instead of "Submit", and an empty text is
//                    refused with "Value cannot be empty" after the validator has passed it
//   "validateOnEdit" true: the field's message shows once the user has edited it
//   "validator"      a TextValidatorObject (may be null), asked first on every edit and submit
// showAppDialog may add "barrierColor" (the barrier's colour, over the standard one).
struct TextInputDialogFields {
  QString title;
  QString value;
  std::optional<QString> defaultValue;
  QString fieldLabel;
  bool required = false;
  TextValidatorObject* validator = nullptr;
};
DialogContent textInputDialogContent(const TextInputDialogFields& fields);
// The plain form: an empty `resetText` means no default.
DialogContent textInputDialogContent(const QString& title, const QString& value,
                                     const QString& resetText, const QString& fieldLabel,
                                     TextValidatorObject* validator);
// The labelled form, whose field must not be empty; an empty `label` reads "Value".
DialogContent labeledInputDialogContent(const QString& title, const QString& label,
                                        const QString& text, TextValidatorObject* validator);

// The dialog that picks one of several options: the labels in order with the selected one
// marked and scrolled into view. It closes with the chosen option, none when dismissed.
template <typename T>
struct OptionPickerDialog {
  QString title;
  std::vector<T> options;
  std::function<QString(const T&)> optionLabel;
  std::optional<T> selected;

  DialogContent content() const {
    QStringList labels;
    int current = -1;
    for (std::size_t i = 0; i < options.size(); ++i) {
      labels << (optionLabel ? optionLabel(options[i]) : QString::number(i));
      if (current < 0 && selected && options[i] == *selected) current = static_cast<int>(i);
    }
    return optionsDialogContent(title, labels, current);
  }
  // The option of a picked index; none for a dismissal or an answer that is no index of ours.
  std::optional<T> optionOf(const std::optional<QVariant>& picked) const {
    if (!picked) return std::nullopt;
    bool ok = false;
    const int index = picked->toInt(&ok);
    if (!ok || index < 0 || index >= static_cast<int>(options.size())) return std::nullopt;
    return options[static_cast<std::size_t>(index)];
  }
  QCoro::Task<std::optional<T>> show() const {
    const OptionPickerDialog self = *this;  // the caller's dialog may go while it is open
    const std::optional<QVariant> picked = co_await showGlobalDialog(self.content());
    co_return self.optionOf(picked);
  }
};

// Shows a "textInput" content and yields the entered text (none when dismissed or not a
// text); `validator`, the content's, lives until the dialog has closed.
QCoro::Task<std::optional<QString>> askForText(DialogContent content,
                                               std::unique_ptr<TextValidatorObject> validator);
// Opens the plain text dialog and yields the entered text (none when dismissed or not a text).
QCoro::Task<std::optional<QString>> showTextInputDialog(QString title, QString value,
                                                        QString resetText, QString fieldLabel,
                                                        TextValidator validator);

template <typename T = QString>
class SettingsListItem {
 public:
  using Delegate = std::variant<std::monostate, SwitchItemDelegate, OptionsItemDelegate<T>,
                                InputItemDelegate, OpenPageItemDelegate, RadioItemDelegate<T>>;

  QString title;
  std::optional<QString> subtitle;
  Delegate delegate;
  std::function<void()> onTap;  // used when there is no delegate

  bool showsSwitch() const { return std::holds_alternative<SwitchItemDelegate>(delegate); }

  // What a tap on the row, or a flip of its switch, does.
  QCoro::Task<void> tap() {
    if (auto* s = std::get_if<SwitchItemDelegate>(&delegate)) {
      if (s->onChanged) s->onChanged(!s->value);
    } else if (auto* o = std::get_if<OptionsItemDelegate<T>>(&delegate)) {
      co_await tapOptions(*o);
    } else if (auto* in = std::get_if<InputItemDelegate>(&delegate)) {
      const InputItemDelegate d = *in;
      const std::optional<QString> text =
          co_await showTextInputDialog(d.title, d.value, d.resetText, QString(), d.validator);
      if (d.onChanged) d.onChanged(text);
    } else if (auto* p = std::get_if<OpenPageItemDelegate>(&delegate)) {
      if (p->open) p->open();
    } else if (auto* r = std::get_if<RadioItemDelegate<T>>(&delegate)) {
      if (r->onChanged) r->onChanged(r->value);
    } else if (onTap) {
      onTap();
    }
  }

 private:
  static QCoro::Task<void> tapOptions(OptionsItemDelegate<T> d) {
    const OptionPickerDialog<T> dialog{d.title, d.options, d.optionLabel, d.value};
    QCoro::Task<std::optional<T>> picking = dialog.show();
    const std::optional<T> result = co_await std::move(picking);
    if (d.onChanged) d.onChanged(result);
  }
};

// The editor of a list of texts (domains, rules). It stores nothing: every change goes to
// onChanged as a whole new list, and the owner builds the editor again with it.
struct ListEditorTile {
  QString title;
  QStringList items;
  std::optional<QString> itemLabel;  // "Value" when absent
  std::function<void(QStringList)> onChanged;
  TextValidator validator;
  QString hint;
};
// Edits `item` (or adds a new one when none) in the labelled one-line dialog (an empty text
// is refused there), whose check is listEditorCheck: the first equal entry is replaced in place, a
// new text goes at the end, an edited entry that is no longer listed changes nothing; dismissing
// changes nothing.
QCoro::Task<void> editListEditorItem(ListEditorTile tile, std::optional<QString> item);
QStringList withListItemEdited(QStringList items, const std::optional<QString>& item,
                               const QString& text);
// The dialog's check of a text: the owner's validator first, then "Current Value already
// exists" for a text already listed that is not the entry being edited.
TextValidator listEditorCheck(const ListEditorTile& tile, const std::optional<QString>& editing);
// The entry at `from` taken out and put back at `to`, counted after the removal (clamped to
// the list); an index outside the list changes nothing.
QStringList withListItemMoved(QStringList items, int from, int to);
// Without the first entry equal to `item` (unchanged when none is).
QStringList withListItemDeleted(QStringList items, const QString& item);

// The guard of a refreshable element: a refresh requested while one runs is ignored.
class RefreshGuard {
 public:
  bool refreshing() const { return refreshing_; }
  // Marks refreshing (rebuild), awaits the callback, and clears the mark while still mounted,
  // also when the callback throws (the error then passes on). Gives false when ignored.
  QCoro::Task<bool> runRefresh(std::function<QCoro::Task<void>()> refresh,
                               std::function<bool()> mounted = {},
                               std::function<void()> rebuild = {});

 private:
  bool refreshing_ = false;
};

}  // namespace vusk
