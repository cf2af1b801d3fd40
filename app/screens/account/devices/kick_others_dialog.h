#pragma once

// The confirmation of signing out every other device, with its tick box (also reset the
// subscription). It answers {"confirmed": bool, "checked": bool}; a dismissal answers nothing.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace vusk::ui {
class RootNavigatorState;
}

namespace vusk::screens::account {

class KickOthersDialogModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made from the sign-out dialog's content")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString content READ content CONSTANT)
  Q_PROPERTY(QString optionLabel READ optionLabel CONSTANT)
  Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
  Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
  Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
 public:
  // The content's "title", "content", "checkbox" and "actions" (cancel, then confirm).
  explicit KickOthersDialogModel(const QVariantMap& properties, QObject* parent = nullptr);
  QString title() const { return title_; }
  QString content() const { return content_; }
  QString optionLabel() const { return option_; }
  QString cancelLabel() const { return cancel_; }
  QString confirmLabel() const { return confirm_; }
  bool checked() const { return checked_; }
  void setChecked(bool checked);

  Q_INVOKABLE void answer(bool confirmed);

 signals:
  void checkedChanged();
  void answered(const QVariantMap& result);

 private:
  QString title_, content_, option_, cancel_, confirm_;
  bool checked_ = false;
};

QUrl kickOthersDialogView();
// Gives `navigator` the sign-out dialog's view and view-model.
void installDevicesDialogs(ui::RootNavigatorState& navigator);

}  // namespace vusk::screens::account
