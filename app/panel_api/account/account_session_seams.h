#pragma once

// What the sign-in road asks of two account operations built beside it: the end of a session
// (also the deferred clean-up after an expired session of another account) with the panel's
// sign-out, and the remembered credentials of the sign-in page. Each is a small interface that
// its owner implements and the composition root hands in.

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "panel_api/account/account_store.h"

namespace vusk::panel_api {

// How a session ends.
struct EndSessionOptions {
  // The session ends because the panel token expired.
  bool expired = false;
  // Keep the subscription and the profiles (the connection ends all the same); none: true
  // exactly when `expired` and the account's e-mail is known.
  std::optional<bool> keepSession;
  // Only the clean-up an earlier expiry left undone; the account itself is left alone.
  bool deferredCleanupOnly = false;
};

class SessionEnd {
 public:
  virtual ~SessionEnd() = default;
  // Runs every step of the session end under a guard of its own; never fails.
  virtual QCoro::Task<void> endSession(EndSessionOptions options) = 0;
  // The panel's sign-out, then the stored token cleared. May fail.
  virtual QCoro::Task<void> signOutAtPanel() = 0;
};

// The credentials the sign-in page remembers.
struct RememberedCredentials {
  QString email;
  QString password;  // empty unless remembering is on
  bool rememberPassword = false;
};

class CredentialMemory {
 public:
  virtual ~CredentialMemory() = default;
  // Stores the e-mail and the flag; with the flag the password too, else removes any stored
  // password.
  virtual QCoro::Task<StoreResult<bool>> saveCredentials(QString email, QString password,
                                                         bool rememberPassword) = 0;
  // What is stored; empty texts and false for what is not. May fail.
  virtual QCoro::Task<RememberedCredentials> loadRememberedCredentials() = 0;
};

}  // namespace vusk::panel_api
