#pragma once

// The registration page's view-model: the form as the panel's public configuration shapes it (a
// free address or a prefix with the allowed suffixes, the e-mail code field, the invite code
// optional, required or fixed), its field rules, the busy states of the register and send-code
// buttons, and the page's start. The actions themselves are the account layer's.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "foundation/state/state_container.h"
#include "panel_api/account/registration.h"
#include "screens/account/sign_in/entry_form_page.h"
#include "screens/account/sign_in/entry_form_rules.h"

namespace vusk::screens::account {

class RegisterPageModel : public EntryFormPageModel {
  Q_OBJECT
  // Catalogue texts by key name (title, labels, hints, buttons).
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
  // "loading" (spinner only), "failed" (the form without configuration) or "loaded".
  Q_PROPERTY(QString configState READ configState NOTIFY changed)
  Q_PROPERTY(QStringList suffixes READ suffixes NOTIFY changed)
  Q_PROPERTY(int suffixIndex READ suffixIndex NOTIFY changed)
  Q_PROPERTY(bool showCode READ showCode NOTIFY changed)
  Q_PROPERTY(QString inviteLabel READ inviteLabel NOTIFY changed)
  // A fixed invite code exists: the field shows it and cannot be edited.
  Q_PROPERTY(bool inviteLocked READ inviteLocked NOTIFY changed)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
  Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY changed)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
  Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY changed)
  Q_PROPERTY(QString inviteCode READ inviteCode WRITE setInviteCode NOTIFY changed)
  Q_PROPERTY(QString emailCode READ emailCode WRITE setEmailCode NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool sendingCode READ sendingCode NOTIFY changed)
  Q_PROPERTY(QObject* emailRule READ emailRule CONSTANT)
  Q_PROPERTY(QObject* prefixRule READ prefixRule CONSTANT)
  Q_PROPERTY(QObject* passwordRule READ passwordRule CONSTANT)
  Q_PROPERTY(QObject* confirmRule READ confirmRule CONSTANT)
  Q_PROPERTY(QObject* codeRule READ codeRule CONSTANT)
 public:
  // `deps.page` is this model (whatever it holds is replaced). Throws std::invalid_argument for a
  // missing dependency.
  explicit RegisterPageModel(panel_api::RegistrationPageDeps deps, QObject* parent = nullptr);
  ~RegisterPageModel() override;

  QVariantMap texts() const;
  QString configState() const;
  QStringList suffixes() const;
  int suffixIndex() const;
  bool showCode() const;
  QString inviteLabel() const;
  bool inviteLocked() const;
  QString email() const { return email_; }
  QString prefix() const { return prefix_; }
  QString password() const { return actions_->form().password; }
  QString confirmPassword() const { return confirm_; }
  QString inviteCode() const { return actions_->form().inviteCode; }
  QString emailCode() const { return actions_->form().emailCode; }
  bool busy() const { return actions_->form().busy; }
  bool sendingCode() const { return actions_->form().sendingCode; }
  QObject* emailRule() const { return emailRule_; }
  QObject* prefixRule() const { return prefixRule_; }
  QObject* passwordRule() const { return passwordRule_; }
  QObject* confirmRule() const { return confirmRule_; }
  QObject* codeRule() const { return codeRule_; }

  void setEmail(const QString& text);
  void setPrefix(const QString& text);
  void setPassword(const QString& text);
  void setConfirmPassword(const QString& text);
  void setInviteCode(const QString& text);
  void setEmailCode(const QString& text);

  // The address the page would submit now.
  QString composedEmail();
  panel_api::RegistrationForm& form() { return actions_->form(); }

  // The page's start (the fixed invite code, then the configuration listeners); once.
  Q_INVOKABLE void start();
  Q_INVOKABLE void pickSuffix(int index);
  // The register button; nothing while it runs.
  Q_INVOKABLE void registerAccount();
  // The send-code button; nothing while a code is being sent.
  Q_INVOKABLE void sendCode();
  // What the two buttons run (the address field read first), for a caller that waits for it.
  QCoro::Task<void> registerNow();
  QCoro::Task<void> sendCodeNow();
  // The back arrow and "Login Now".
  Q_INVOKABLE void back();

  // AccountEntryPage, as the actions see it.
  bool validateForm() override;

 private:
  void syncEmailField();
  std::optional<panel::ConfigModel> shownConfig() const;

  state::Container& container_;
  const board::BoardConfig* board_;
  std::unique_ptr<panel_api::RegistrationPageActions> actions_;
  QString email_;
  QString prefix_;
  QString confirm_;
  bool started_ = false;
  EntryFieldRule* emailRule_;
  EntryFieldRule* prefixRule_;
  EntryFieldRule* passwordRule_;
  EntryFieldRule* confirmRule_;
  EntryFieldRule* codeRule_;
  state::Subscription configWatch_;
};

}  // namespace vusk::screens::account
