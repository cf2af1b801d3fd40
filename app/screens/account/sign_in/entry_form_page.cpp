/*
 * Flips the form's display flags and announces each through changed; closePage clears shown_
 * before it emits, so a close triggered by that very signal stops at the guard.
 */
#include "screens/account/sign_in/entry_form_page.h"

namespace vusk::screens::account {

void EntryFormPageModel::togglePasswordVisible() {
  passwordVisible_ = !passwordVisible_;
  emit changed();
}

void EntryFormPageModel::toggleConfirmVisible() {
  confirmVisible_ = !confirmVisible_;
  emit changed();
}

void EntryFormPageModel::setShowErrors(bool on) {
  showErrors_ = on;
  emit changed();
}

void EntryFormPageModel::closePage() {
  if (!shown_) return;
  shown_ = false;
  emit closeRequested();
}

}  // namespace vusk::screens::account
