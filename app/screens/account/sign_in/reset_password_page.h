#pragma once

// The password reset page's view-model: the two steps (the address to mail a code to, then the
// code and the new password twice), the step's field rules, the busy state shared by both
// buttons and the resend link, and the way back (the arrow in the second step returns to the
// first with the address kept). The actions themselves are the account layer's.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "panel_api/account/password_reset.h"
#include "screens/account/sign_in/entry_form_page.h"
#include "screens/account/sign_in/entry_form_rules.h"

namespace vusk::screens::account {

class ResetPasswordPageModel : public EntryFormPageModel {
  Q_OBJECT
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
  // "sendCode" or "resetPassword".
  Q_PROPERTY(QString step READ step NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // The second step's line naming the address the code went to.
  Q_PROPERTY(QString sentToText READ sentToText NOTIFY changed)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
  Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY changed)
  Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QObject* emailRule READ emailRule CONSTANT)
  Q_PROPERTY(QObject* codeRule READ codeRule CONSTANT)
  Q_PROPERTY(QObject* passwordRule READ passwordRule CONSTANT)
  Q_PROPERTY(QObject* confirmRule READ confirmRule CONSTANT)
 public:
  // `deps.page` is this model. Throws std::invalid_argument for a missing dependency.
  explicit ResetPasswordPageModel(panel_api::PasswordResetPageDeps deps, QObject* parent = nullptr);
  ~ResetPasswordPageModel() override;

  QVariantMap texts() const;
  QString step() const;
  QString title() const;
  QString sentToText() const;
  QString email() const { return form().email; }
  QString code() const { return form().emailCode; }
  QString newPassword() const { return form().newPassword; }
  QString confirmPassword() const { return form().confirmPassword; }
  bool busy() const { return form().busy; }
  QObject* emailRule() const { return emailRule_; }
  QObject* codeRule() const { return codeRule_; }
  QObject* passwordRule() const { return passwordRule_; }
  QObject* confirmRule() const { return confirmRule_; }

  void setEmail(const QString& text);
  void setCode(const QString& text);
  void setNewPassword(const QString& text);
  void setConfirmPassword(const QString& text);

  panel_api::PasswordResetForm& form() { return actions_->form(); }
  const panel_api::PasswordResetForm& form() const { return actions_->form(); }

  // The primary button of the step shown; nothing while busy.
  Q_INVOKABLE void submit();
  QCoro::Task<void> submitNow();
  // "Resend Verification Code": back to the first step, the address kept, the rest emptied.
  Q_INVOKABLE void resend();
  // The back arrow: the first step in the second, else the page closes.
  Q_INVOKABLE void back();
  // "Back to Login".
  Q_INVOKABLE void backToLogin() { closePage(); }

  bool validateForm() override;

 private:
  std::unique_ptr<panel_api::PasswordResetPageActions> actions_;
  EntryFieldRule* emailRule_;
  EntryFieldRule* codeRule_;
  EntryFieldRule* passwordRule_;
  EntryFieldRule* confirmRule_;
};

}  // namespace vusk::screens::account
