#pragma once

// The credentials the sign-in page remembers: the e-mail and the "Remember Password" switch in
// the account store, the password (only while the switch is on) in the protected credential
// storage. When that storage refuses the password, a copy is kept in the account store's
// preferences, sealed under the per-installation key (token_manager.h's sealed "obf:" form);
// without that key no copy is kept at all, so the password is never left in a form the program
// alone could open. Copies of earlier versions (XORed with the program's fixed key) are still
// read.
//
// Nothing here throws to its callers: store operations give StoreResults, the readers give none
// or false for anything unreadable. The session end leaves all of these keys alone, so that the
// next sign-in page still offers the remembered account. The password never reaches a log line.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/preferences_store.h"
#include "panel_api/account/account_session_seams.h"
#include "panel_api/account/account_store.h"

namespace vusk::platform {
class CredentialStore;
}

namespace vusk::panel_api {

// Where the remembered credentials live.
namespace credentialkey {
// Account store (text): the remembered e-mail.
inline constexpr const char* kSavedEmail = "xboard_saved_email";
// Account store (bool): the "Remember Password" switch; false when missing or unreadable.
inline constexpr const char* kRememberPassword = "xboard_remember_password";
// Protected credential storage: the password, present only while remembering is on.
inline constexpr const char* kSavedPassword = "xboard_saved_password_v2";
// Account store (text): the sealed copy of the password, present only while remembering is on
// and the credential storage refused it.
inline constexpr const char* kPasswordCopy = "xboard_pwd_obf_v1";
}  // namespace credentialkey

// The table of the preference keys above (the credential-storage entry is not a preference).
const std::vector<PreferenceKeySpec>& credentialPreferenceKeys();

// The three remembered values as loadCredentials gives them.
struct StoredCredentials {
  std::optional<QString> email;  // none when missing or unreadable
  std::optional<QString> password;
  bool rememberPassword = false;
  bool operator==(const StoredCredentials&) const = default;
};

// The text of a preference copy of the password in either "obf:" form (sealed, or XORed by
// earlier versions); none for anything else: no "obf:" prefix, broken Base64, no valid UTF-8,
// or a sealed value that does not open here.
std::optional<QString> unscramblePrefValue(const QString& text);

class SavedCredentials final : public CredentialMemory {
 public:
  // `store` is the account store; `secure` the protected credential storage. Both must outlive
  // this object.
  SavedCredentials(std::shared_ptr<BoardUserStore> store, platform::CredentialStore& secure);

  // The e-mail and the switch; with the switch on the password in the credential storage (or
  // its sealed copy when the storage refuses it), with it off every stored password removed.
  // Success with true only when both the e-mail and the switch were written.
  QCoro::Task<StoreResult<bool>> saveCredentials(QString email, QString password,
                                                 bool rememberPassword) override;
  // The e-mail, the password (empty unless remembering is on) and the switch. Never fails.
  QCoro::Task<RememberedCredentials> loadRememberedCredentials() override;
  // The same three values; always a success.
  QCoro::Task<StoreResult<StoredCredentials>> loadCredentials();

  QCoro::Task<StoreResult<bool>> saveRememberPassword(bool remember);
  // None when the switch was never written.
  QCoro::Task<StoreResult<std::optional<bool>>> rememberPasswordEnabled();

  QCoro::Task<bool> readRememberFlag();
  QCoro::Task<std::optional<QString>> readSavedEmail();
  // The credential storage's password, else the preference copy's.
  QCoro::Task<std::optional<QString>> readSavedPassword();
  QCoro::Task<std::optional<QString>> readPasswordFallback();
  // Keeps the sealed copy of `password`, or removes the copy (none, or no installation key).
  // Failures are logged and otherwise ignored.
  QCoro::Task<void> writePasswordFallback(std::optional<QString> password);

 private:
  std::shared_ptr<BoardUserStore> store_;
  platform::CredentialStore& secure_;
};

}  // namespace vusk::panel_api
