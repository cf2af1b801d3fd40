/*
 * Opens dialogs on a navigator and yields the answer through coroutines, and holds the logic of
 * the text input form. For text input, the validator is wrapped in an object that the content
 * points to, and both go to askForText together. On the form, edited and submit each run
 * messageFor and store its result through setError, so the displayed error has a single path.
 */
#include "ui_kit/controls/dialogs.h"

#include <memory>

#include "foundation/user_messages.h"

namespace vusk::ui {

QCoro::Task<std::optional<QVariant>> showAppDialog(DialogContent content,
                                                   AppDialogOptions options) {
  if (options.barrierColor)
    content.properties.insert(QStringLiteral("barrierColor"), *options.barrierColor);
  RootNavigator* navigator = GlobalNavigator::instance().current();
  if (!options.useRootNavigator && options.navigator) navigator = options.navigator;
  // Without a navigator the result is the same as for a dismissed dialog, so callers cannot tell
  // the two apart.
  if (!navigator) co_return std::nullopt;
  const std::optional<QVariant> result =
      co_await navigator->pushDialog(std::move(content), options.barrierDismissible);
  co_return result;
}

DialogContent textInputDialogContent(const QString& title, const QString& text,
                                     const std::optional<QString>& defaultValue,
                                     TextValidatorObject* validator) {
  return vusk::textInputDialogContent(TextInputDialogFields{
      .title = title, .value = text, .defaultValue = defaultValue, .validator = validator});
}

QCoro::Task<std::optional<QString>> showTextInputDialog(QString title, QString text,
                                                        std::optional<QString> defaultValue,
                                                        TextValidator validator) {
  auto validatorObject = std::make_unique<TextValidatorObject>(std::move(validator));
  // The content holds only a raw pointer to the validator, so ownership must travel along in the
  // next call. Moving the unique_ptr does not move the object, so the pointer stays valid.
  DialogContent content = textInputDialogContent(title, text, defaultValue, validatorObject.get());
  return askForText(std::move(content), std::move(validatorObject));
}

void InputDialogForm::setValidator(QObject* v) {
  if (validator_ == v) return;
  validator_ = v;
  emit formChanged();
}
void InputDialogForm::setStartText(const QString& t) {
  if (startText_ == t) return;
  startText_ = t;
  emit formChanged();
}
void InputDialogForm::setDefaultValue(const QString& t) {
  if (defaultValue_ == t) return;
  defaultValue_ = t;
  emit formChanged();
}
void InputDialogForm::setHasDefault(bool on) {
  if (hasDefault_ == on) return;
  hasDefault_ = on;
  emit formChanged();
}
void InputDialogForm::setRequired(bool on) {
  if (required_ == on) return;
  required_ = on;
  emit formChanged();
}
void InputDialogForm::setLabel(const QString& t) {
  if (label_ == t) return;
  label_ = t;
  emit formChanged();
}

QString InputDialogForm::resetText() const { return userMessage("reset", "Reset"); }
QString InputDialogForm::submitText() const { return userMessage("submit", "Submit"); }
QString InputDialogForm::confirmText() const { return userMessage("confirm", "Confirm"); }

void InputDialogForm::setUp() {
  // Later calls do nothing, so changing the start text or default afterwards leaves showReset_ as
  // it was.
  if (setUp_) return;
  setUp_ = true;
  // Decided once, as the dialog first builds: editing the field does not bring Reset back.
  showReset_ = hasDefault_ && startText_ != defaultValue_;
  emit formChanged();
}

QString InputDialogForm::messageFor(const QString& text) const {
  // The cast gives null for an unset validator or an object of another type; then only the
  // required rule applies.
  if (auto* v = qobject_cast<TextValidatorObject*>(validator_)) {
    const QString message = v->validate(text);
    if (!message.isEmpty()) return message;
  }
  // Reached only when the validator has no complaint, so its own message for an empty text wins
  // over this one.
  if (required_ && text.isEmpty())
    return userMessage("emptyTip", "{1} cannot be empty", userMessage("value", "Value"));
  return QString();
}

void InputDialogForm::edited(const QString& text) { setError(messageFor(text)); }

bool InputDialogForm::submit(const QString& text) {
  // Checks again instead of trusting the last edit, so a field that was never touched still gets
  // its message on submit.
  setError(messageFor(text));
  return error_.isEmpty();
}

void InputDialogForm::setError(const QString& e) {
  if (error_ == e) return;
  error_ = e;
  emit errorChanged();
}

}  // namespace vusk::ui
