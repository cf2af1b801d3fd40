#pragma once

// The mail-link sign-in sheet's view-model: the send step (the address and its send control),
// then the link step (the address fixed, the pasted link, the finish control and a way back to
// the send step). Sending and finishing each block their own control only. The actions are the
// account layer's; the system clipboard sits behind the account layer's ClipboardText.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "panel_api/account/mail_link.h"

namespace vusk::screens::account {

// The system clipboard's text (QGuiApplication's clipboard); none when it holds no text.
class SystemClipboardText final : public panel_api::ClipboardText {
 public:
  std::optional<QString> clipboardText() override;
};

class MailLinkSheetModel : public QObject, private panel_api::AccountEntryPage {
  Q_OBJECT
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
  Q_PROPERTY(QString link READ link WRITE setLink NOTIFY changed)
  Q_PROPERTY(bool linkStep READ linkStep NOTIFY changed)
  Q_PROPERTY(bool emailEditable READ emailEditable NOTIFY changed)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
 public:
  // `deps.page` is this model; the e-mail field starts with `email`. Throws
  // std::invalid_argument for a missing dependency.
  MailLinkSheetModel(panel_api::MailLinkPageDeps deps, const QString& email,
                     QObject* parent = nullptr);
  ~MailLinkSheetModel() override;

  QVariantMap texts() const;
  QString email() const { return actions_->form().email; }
  QString link() const { return actions_->form().pasted; }
  bool linkStep() const { return actions_->form().sent; }
  bool emailEditable() const { return !linkStep(); }
  bool sending() const { return sending_; }
  bool submitting() const { return submitting_; }
  void setEmail(const QString& text);
  void setLink(const QString& text);
  panel_api::MailLinkForm& form() { return actions_->form(); }

  // The send control; nothing while sending.
  Q_INVOKABLE void send();
  QCoro::Task<void> sendNow();
  // The finish control; nothing while submitting.
  Q_INVOKABLE void finish();
  QCoro::Task<void> finishNow();
  // The paste control at the end of the link field.
  Q_INVOKABLE void paste();
  // The send link of the link step: back to the send step (the address editable again).
  Q_INVOKABLE void backToSend();
  // The sheet was dismissed.
  Q_INVOKABLE void dismiss() { closePage(); }

  bool isShown() const override { return shown_; }
  bool validateForm() override { return true; }
  void rebuild() override { emit changed(); }
  void closePage() override;

 signals:
  void changed();
  void closeRequested();

 private:
  std::unique_ptr<panel_api::MailLinkPageActions> actions_;
  bool sending_ = false;
  bool submitting_ = false;
  bool shown_ = true;
};

}  // namespace vusk::screens::account
