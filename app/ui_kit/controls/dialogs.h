#pragma once

// Every modal dialog opens through showAppDialog; one line of text is asked for by the text
// input dialog (starting text, an optional default offered by "Reset", "Submit") or the
// labelled input dialog (a labelled field that must not be empty, "Confirm"). Both are the
// "textInput" kind, whose one content shape textInputDialogContent in
// foundation/settings_list_items.h defines (the list editor sends it too): its view runs an
// InputDialogForm over the content's properties.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/settings_list_items.h"
#include "foundation/toasts.h"

namespace vusk::ui {

struct AppDialogOptions {
  // None: the standard modal barrier.
  std::optional<QColor> barrierColor;
  // False for a dialog that must be answered: taps on the barrier are ignored.
  bool barrierDismissible = true;
  // True: the app's root navigator, above every nested one. False: `navigator` (a nested
  // navigator that is ready), or the root one when none is given.
  bool useRootNavigator = true;
  RootNavigator* navigator = nullptr;
};

// Opens the dialog and yields its result; none when dismissed or when no navigator is mounted.
QCoro::Task<std::optional<QVariant>> showAppDialog(DialogContent content,
                                                   AppDialogOptions options = {});

// The text input dialog's content: "Reset" is offered only when `defaultValue` is given and
// differs from the starting text.
DialogContent textInputDialogContent(const QString& title, const QString& text,
                                     const std::optional<QString>& defaultValue,
                                     TextValidatorObject* validator);

// Yields the entered text, or the default when Reset was pressed; none when dismissed.
QCoro::Task<std::optional<QString>> showTextInputDialog(QString title, QString text,
                                                        std::optional<QString> defaultValue,
                                                        TextValidator validator);

// The labelled form (the list editor's) is vusk::labeledInputDialogContent.

// The form of the "textInput" view. Set its properties from the content, then call setUp once
// (whether Reset shows is fixed then). Errors show only once the user has edited or submitted.
class InputDialogForm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* validator READ validator WRITE setValidator NOTIFY formChanged)
  Q_PROPERTY(QString startText READ startText WRITE setStartText NOTIFY formChanged)
  Q_PROPERTY(QString defaultValue READ defaultValue WRITE setDefaultValue NOTIFY formChanged)
  Q_PROPERTY(bool hasDefault READ hasDefault WRITE setHasDefault NOTIFY formChanged)
  // The labelled form: an empty text is refused.
  Q_PROPERTY(bool required READ required WRITE setRequired NOTIFY formChanged)
  Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY formChanged)
  Q_PROPERTY(bool showReset READ showReset NOTIFY formChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  Q_PROPERTY(QString resetText READ resetText CONSTANT)
  Q_PROPERTY(QString submitText READ submitText CONSTANT)
  Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
 public:
  explicit InputDialogForm(QObject* parent = nullptr) : QObject(parent) {}

  QObject* validator() const { return validator_; }
  void setValidator(QObject* v);
  QString startText() const { return startText_; }
  void setStartText(const QString& t);
  QString defaultValue() const { return defaultValue_; }
  void setDefaultValue(const QString& t);
  bool hasDefault() const { return hasDefault_; }
  void setHasDefault(bool on);
  bool required() const { return required_; }
  void setRequired(bool on);
  QString label() const { return label_; }
  void setLabel(const QString& t);
  bool showReset() const { return showReset_; }
  QString error() const { return error_; }
  QString resetText() const;
  QString submitText() const;
  QString confirmText() const;

  Q_INVOKABLE void setUp();
  // The message for `text` (empty when valid): the caller's validator first, then, for the
  // labelled form, the empty-field rule.
  Q_INVOKABLE QString messageFor(const QString& text) const;
  // The user edited the field: its message shows from now on.
  Q_INVOKABLE void edited(const QString& text);
  // Submit or Confirm: true when the text may close the dialog; otherwise its message shows.
  Q_INVOKABLE bool submit(const QString& text);

 signals:
  void formChanged();
  void errorChanged();

 private:
  void setError(const QString& e);

  QObject* validator_ = nullptr;
  QString startText_;
  QString defaultValue_;
  bool hasDefault_ = false;
  bool required_ = false;
  QString label_;
  bool showReset_ = false;
  bool setUp_ = false;
  QString error_;
};

}  // namespace vusk::ui
