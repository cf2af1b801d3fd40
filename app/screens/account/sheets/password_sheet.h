#pragma once

// The change-password sheet's view-model: the three fields, busy, and the panel layer's change
// (checks, the change at the panel, the session check under held-back expiry handling, the
// remembered password) with the sheet's texts.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "panel_api/account/password_change.h"

namespace vusk::screens::account {

class PasswordSheetModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY fieldsChanged)
  Q_PROPERTY(QString next READ next WRITE setNext NOTIFY fieldsChanged)
  Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY fieldsChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  // title, current, next, nextHint, confirmation, button
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  // The container holds the account notifier and the panel SDK; `reSignIn` and `credentials`
  // outlive the sheet and any change it started.
  PasswordSheetModel(state::Container& container, panel_api::PasswordReSignIn& reSignIn,
                     panel_api::SavedCredentials& credentials, QObject* parent = nullptr);
  ~PasswordSheetModel() override;

  QString current() const { return current_; }
  QString next() const { return next_; }
  QString confirmation() const { return confirmation_; }
  void setCurrent(const QString& text);
  void setNext(const QString& text);
  void setConfirmation(const QString& text);
  bool busy() const { return busy_; }
  QVariantMap texts() const;

  // Confirm Change: the fields as typed, untrimmed.
  Q_INVOKABLE void submit();
  QCoro::Task<void> changePassword();
  const std::optional<panel_api::PasswordChangeOutcome>& lastOutcome() const;

  void setMounted(bool mounted);

 signals:
  void fieldsChanged();
  void busyChanged();
  // The sheet closes (after a change the panel accepted).
  void closeRequested();

 private:
  struct Run;
  std::shared_ptr<Run> run_;
  QString current_;
  QString next_;
  QString confirmation_;
  bool busy_ = false;
};

}  // namespace vusk::screens::account
