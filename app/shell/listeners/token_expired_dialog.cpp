/*
 * Supplies the dialog's texts through userMessage(), each with a key and an English text, and
 * reports changes of its open state.
 */
#include "shell/listeners/token_expired_dialog.h"

#include "foundation/user_messages.h"

namespace vusk::shell {

QString TokenExpiredDialogModel::title() const {
  return userMessage("xboardTokenExpiredTitle", "Login Expired");
}

QString TokenExpiredDialogModel::content() const {
  return userMessage("xboardTokenExpiredContent",
                     "Your login session has expired. Please login again to continue.");
}

QString TokenExpiredDialogModel::reloginText() const {
  return userMessage("xboardRelogin", "Login Again");
}

void TokenExpiredDialogModel::setOpen(bool open) {
  // Setting the same value again emits nothing, so openChanged always stands for a real change.
  if (open_ == open) return;
  open_ = open;
  emit openChanged();
}

}  // namespace vusk::shell
