/*
 * Drives the two steps of signing in by mailed link: sending the mail, then logging in with the
 * pasted link. The typed values live in the form of actions_, and the model adds the busy flags
 * and the change signals around it. send and finish check the step and their busy flag, then start
 * a detached coroutine that holds the flag until the action ends.
 */
#include "screens/account/sign_in/mail_link_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"

namespace vusk::screens::account {

namespace {

QVariantMap mailLinkTexts() {
  static const Msg msgs[] = {
      {"mailLoginTitle", "Log in by email"},
      {"mailLoginDesc",
       "The panel will email you a login link. Open the email, copy the whole link, then paste "
       "it back here."},
      {"xboardEmail", "Email"},
      {"mailLoginSend", "Send login email"},
      {"mailLoginPasteHint", "Paste the login link from the email"},
      {"mailLoginSubmit", "Finish login"},
  };
  QVariantMap out;
  for (const Msg& m : msgs) out.insert(QString::fromLatin1(m.key), m.text());
  return out;
}

}  // namespace

// No clipboard and an empty one give the same answer, so a caller that gets a value has text to
// work with.
std::optional<QString> SystemClipboardText::clipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return std::nullopt;
  const QString text = clipboard->text();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

MailLinkSheetModel::MailLinkSheetModel(panel_api::MailLinkPageDeps deps, const QString& email,
                                       QObject* parent)
    : QObject(parent) {
  // The actions report back to this model, so whatever page the caller had put in deps is
  // replaced.
  deps.page = this;
  actions_ = std::make_unique<panel_api::MailLinkPageActions>(std::move(deps));
  actions_->form().email = email;
}

// Runs before actions_ is destroyed, so a closePage during teardown emits nothing.
MailLinkSheetModel::~MailLinkSheetModel() { shown_ = false; }

QVariantMap MailLinkSheetModel::texts() const { return mailLinkTexts(); }

void MailLinkSheetModel::setEmail(const QString& text) {
  // Text equal to the stored value is ignored, so a field that writes back what it was just given
  // does not set off another change.
  if (!emailEditable() || actions_->form().email == text) return;
  actions_->form().email = text;
  emit changed();
}

void MailLinkSheetModel::setLink(const QString& text) {
  if (actions_->form().pasted == text) return;
  actions_->form().pasted = text;
  emit changed();
}

QCoro::Task<void> MailLinkSheetModel::sendNow() {
  QPointer<MailLinkSheetModel> self(this);
  sending_ = true;
  emit changed();
  QCoro::Task<void> running = actions_->sendMailLinkFlow();
  co_await std::move(running);
  // The sheet may be closed and its model deleted while the action runs; from here on no member
  // may be touched unless self is still set.
  if (!self) co_return;
  sending_ = false;
  emit changed();
}

QCoro::Task<void> MailLinkSheetModel::finishNow() {
  QPointer<MailLinkSheetModel> self(this);
  submitting_ = true;
  emit changed();
  QCoro::Task<void> running = actions_->loginFromPastedLink();
  co_await std::move(running);
  if (!self) co_return;
  submitting_ = false;
  emit changed();
}

void MailLinkSheetModel::send() {
  if (sending_ || linkStep()) return;
  // sendNow runs up to its first suspension at once, so sending_ is already true when this returns
  // and a second tap is ignored.
  startDetached(sendNow());
}

void MailLinkSheetModel::finish() {
  if (submitting_ || !linkStep()) return;
  startDetached(finishNow());
}

void MailLinkSheetModel::paste() { actions_->pasteMailLinkFromClipboard(); }

void MailLinkSheetModel::backToSend() {
  if (sending_ || !linkStep()) return;
  // Only the sent mark is cleared; the address and any pasted link stay in the form.
  actions_->form().sent = false;
  emit changed();
}

void MailLinkSheetModel::closePage() {
  if (!shown_) return;
  shown_ = false;
  emit closeRequested();
}

}  // namespace vusk::screens::account
