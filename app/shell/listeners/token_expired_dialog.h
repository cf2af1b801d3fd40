#pragma once

// The view-model of the "Login Expired" dialog: a title, one sentence and one button that
// cannot be skipped (the barrier does not dismiss it). Its view is TokenExpiredDialog.qml of
// the Vusk.Shell module, which reads the model as a plain object.

#include <QObject>
#include <QString>

namespace vusk::shell {

inline const QString kTokenExpiredDialogKind = QStringLiteral("tokenExpiredDialog");

class TokenExpiredDialogModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString content READ content CONSTANT)
  Q_PROPERTY(QString reloginText READ reloginText CONSTANT)
  // White in light mode; the page's own background in dark mode.
  Q_PROPERTY(bool darkMode READ darkMode CONSTANT)
  Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
 public:
  explicit TokenExpiredDialogModel(bool darkMode) : dark_(darkMode) {}

  QString title() const;
  QString content() const;
  QString reloginText() const;
  bool darkMode() const { return dark_; }
  bool isOpen() const { return open_; }
  void setOpen(bool open);

  // The button.
  Q_INVOKABLE void relogin() { emit reloginRequested(); }
  // Asks the navigator to pop the route (nothing when it is not open).
  void requestClose() {
    if (open_) emit closeRequested();
  }

 signals:
  void openChanged();
  void reloginRequested();
  void closeRequested();

 private:
  bool dark_ = false;
  bool open_ = false;
};

}  // namespace vusk::shell
