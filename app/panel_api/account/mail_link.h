#pragma once

// What the mail-link sign-in page does, apart from how it looks: the send button (the panel
// mails a one-time sign-in link; the page shows its sent view and looks for the link on the
// clipboard), the sign-in button (the token of the pasted link signs in), and the paste button.
// Refusals reach the user as toasts, network failures as the account error dialog.
//
// Once the page is no longer shown its actions tell nothing and change nothing on it; once the
// actions object is gone, an action still running stops at its next wait.

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "panel_api/account/account_entry.h"
#include "panel_api/account/login_hooks.h"

namespace vusk::panel_api {

// The page's fields as typed, and where it stands.
struct MailLinkForm {
  QString email;
  // What the user pasted (the link, or the bare token).
  QString pasted;
  // The link was sent: the page shows its sent view.
  bool sent = false;
  // Set while an action runs.
  bool busy = false;
};

// Every pointer is required; each must outlive the actions.
struct MailLinkPageDeps {
  AccountEntryDeps entry;
  AccountEntryPage* page = nullptr;
  LoginFlowEntry* login = nullptr;
  ClipboardText* clipboard = nullptr;
};

class MailLinkPageActions {
 public:
  // Throws std::invalid_argument naming the first required dependency that is missing.
  explicit MailLinkPageActions(MailLinkPageDeps deps);
  ~MailLinkPageActions() { *alive_ = false; }
  MailLinkPageActions(const MailLinkPageActions&) = delete;
  MailLinkPageActions& operator=(const MailLinkPageActions&) = delete;

  MailLinkForm& form() { return form_; }
  const MailLinkForm& form() const { return form_; }

  // The send button.
  QCoro::Task<void> sendMailLinkFlow();
  // The sign-in button.
  QCoro::Task<void> loginFromPastedLink();
  // The paste button: the clipboard's text, trimmed, into the paste field.
  void pasteMailLinkFromClipboard();
  // After a link was sent: a sign-in link already on the clipboard fills the empty paste field.
  // Every failure is ignored.
  void prefillMailLinkFromClipboard();

 private:
  void setBusy(bool busy);
  GlobalNavigator& navigator() const;

  MailLinkPageDeps deps_;
  MailLinkForm form_;
  // Cleared when the actions go; running actions look at it after each wait.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::panel_api
