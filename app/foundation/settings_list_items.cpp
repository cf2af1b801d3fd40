/*
 * Builds the contents of settings dialogs, turns their answers into optional texts and computes
 * edited lists. A text edit runs from a content builder through askForText, which shows the dialog
 * and holds the validator object until it closes; a list edit then reaches the owner's callback as
 * a whole new list. The list helpers work on copies and share no state. Separately, a guard keeps
 * a flag that turns away overlapping refreshes.
 */
#include "foundation/settings_list_items.h"

#include <algorithm>
#include <memory>

#include "foundation/error_text.h"
#include "foundation/user_messages.h"

namespace vusk {

QString TextValidatorObject::validate(const QString& text) const {
  if (!validator_) return QString();
  try {
    return validator_(text).value_or(QString());
  } catch (const std::exception& e) {
    // A validator that fails refuses the text: an empty answer would let it through.
    return errorTextForUser(e);
  } catch (...) {
    return errorTextForUser(QStringLiteral("validation failed"));
  }
}

DialogContent optionsDialogContent(const QString& title, const QStringList& labels,
                                   int currentIndex) {
  DialogContent c;
  c.kind = QStringLiteral("options");
  c.properties.insert(QStringLiteral("title"), title);
  c.properties.insert(QStringLiteral("options"), labels);
  c.properties.insert(QStringLiteral("currentIndex"), currentIndex);
  return c;
}

DialogContent textInputDialogContent(const TextInputDialogFields& fields) {
  DialogContent c;
  c.kind = QStringLiteral("textInput");
  c.properties.insert(QStringLiteral("title"), fields.title);
  c.properties.insert(QStringLiteral("value"), fields.value);
  // A missing default and an empty one look alike here; hasDefault is what tells them apart.
  c.properties.insert(QStringLiteral("resetText"), fields.defaultValue.value_or(QString()));
  c.properties.insert(QStringLiteral("hasDefault"), fields.defaultValue.has_value());
  c.properties.insert(QStringLiteral("fieldLabel"), fields.fieldLabel);
  c.properties.insert(QStringLiteral("required"), fields.required);
  c.properties.insert(QStringLiteral("validateOnEdit"), true);
  // The content carries a bare pointer and owns nothing, so the validator must outlive the open
  // dialog.
  c.properties.insert(QStringLiteral("validator"),
                      QVariant::fromValue(static_cast<QObject*>(fields.validator)));
  return c;
}

DialogContent textInputDialogContent(const QString& title, const QString& value,
                                     const QString& resetText, const QString& fieldLabel,
                                     TextValidatorObject* validator) {
  return textInputDialogContent(TextInputDialogFields{
      .title = title,
      .value = value,
      .defaultValue = resetText.isEmpty() ? std::nullopt : std::optional<QString>(resetText),
      .fieldLabel = fieldLabel,
      .validator = validator});
}

DialogContent labeledInputDialogContent(const QString& title, const QString& label,
                                        const QString& text, TextValidatorObject* validator) {
  return textInputDialogContent(
      TextInputDialogFields{.title = title,
                            .value = text,
                            .defaultValue = std::nullopt,
                            .fieldLabel = label.isEmpty() ? userMessage("value", "Value") : label,
                            .required = true,
                            .validator = validator});
}

QCoro::Task<std::optional<QString>> askForText(DialogContent content,
                                               std::unique_ptr<TextValidatorObject> validator) {
  const std::optional<QVariant> result = co_await showGlobalDialog(std::move(content));
  // Freed only after the await, because the dialog may call the validator until it closes.
  validator.reset();
  // A null answer, or one that is no text, counts as a dismissal; an empty text that was entered
  // is still an answer.
  if (!result || !result->canConvert<QString>() || result->isNull()) co_return std::nullopt;
  co_return result->toString();
}

QCoro::Task<std::optional<QString>> showTextInputDialog(QString title, QString value,
                                                        QString resetText, QString fieldLabel,
                                                        TextValidator validator) {
  auto validatorObject = std::make_unique<TextValidatorObject>(std::move(validator));
  // The pointer is taken before ownership moves into askForText; moving the unique_ptr leaves the
  // object's address unchanged, so the content stays valid.
  DialogContent content =
      textInputDialogContent(title, value, resetText, fieldLabel, validatorObject.get());
  return askForText(std::move(content), std::move(validatorObject));
}

QStringList withListItemEdited(QStringList items, const std::optional<QString>& item,
                               const QString& text) {
  if (!item) {
    items.append(text);
    return items;
  }
  // The entry is looked up by its text, so among duplicates the first one changes: editing a to c
  // in [a, b, a] gives [c, b, a].
  const qsizetype at = items.indexOf(*item);
  if (at >= 0) items[at] = text;
  return items;
}

TextValidator listEditorCheck(const ListEditorTile& tile, const std::optional<QString>& editing) {
  // Captures copies, not the tile itself, because the check runs later, while the dialog is open.
  return [validator = tile.validator, items = tile.items,
          editing](const QString& text) -> std::optional<QString> {
    if (validator) {
      if (std::optional<QString> refused = validator(text)) return refused;
    }
    // An entry may keep its own text: while editing a in [a, b], a passes and b is refused. When
    // adding, both are refused.
    if (items.contains(text) && (!editing || text != *editing))
      return userMessage("existsTip", "Current {1} already exists", userMessage("value", "Value"));
    return std::nullopt;
  };
}

QStringList withListItemMoved(QStringList items, int from, int to) {
  if (from < 0 || from >= items.size()) return items;
  const QString moved = items.takeAt(from);
  // The size is already one smaller here, so the upper bound means the end. Moving 0 to 2 in [a,
  // b, c] gives [b, c, a], and a target of 9 is clamped to 2 with the same result.
  items.insert(std::clamp<qsizetype>(to, 0, items.size()), moved);
  return items;
}

QStringList withListItemDeleted(QStringList items, const QString& item) {
  const qsizetype at = items.indexOf(item);
  if (at >= 0) items.removeAt(at);
  return items;
}

// Takes the tile and item by value, so both stay valid in the coroutine while the dialog is open.
QCoro::Task<void> editListEditorItem(ListEditorTile tile, std::optional<QString> item) {
  auto check = std::make_unique<TextValidatorObject>(listEditorCheck(tile, item));
  DialogContent content = labeledInputDialogContent(tile.title, tile.itemLabel.value_or(QString()),
                                                    item.value_or(QString()), check.get());
  QCoro::Task<std::optional<QString>> asking = askForText(std::move(content), std::move(check));
  const std::optional<QString> text = co_await std::move(asking);
  if (!text) co_return;
  // The new list starts from the items the tile held when editing began. An accepted text calls
  // onChanged even when the list comes out the same.
  if (tile.onChanged) tile.onChanged(withListItemEdited(tile.items, item, *text));
}

QCoro::Task<bool> RefreshGuard::runRefresh(std::function<QCoro::Task<void>()> refresh,
                                           std::function<bool()> mounted,
                                           std::function<void()> rebuild) {
  if (refreshing_) co_return false;
  // Set before the first await, so a request arriving while the refresh is suspended already sees
  // it.
  refreshing_ = true;
  if (rebuild) rebuild();
  std::exception_ptr failure;
  try {
    if (refresh) co_await refresh();
  } catch (...) {
    // Held back rather than thrown on at once, so the flag is cleared and rebuild runs after a
    // failure too.
    failure = std::current_exception();
  }
  // Asked before any member is touched, since the guard may have gone with its element during the
  // await. Without a mounted callback the guard must outlive the refresh.
  if (!mounted || mounted()) {
    refreshing_ = false;
    if (rebuild) rebuild();
  }
  if (failure) std::rethrow_exception(failure);
  co_return true;
}

}  // namespace vusk
