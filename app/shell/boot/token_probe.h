#pragma once

// Whether a panel token is stored at start: the account then counts as signed in at once and
// the panel is asked about it later. Secure storage can be slow or fail once right after log-on,
// so each read is bounded and a failed read is tried once more a moment later.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/shared_preferences.h"

namespace vusk::platform {
class CredentialStore;
}

namespace vusk::shell {

// One read of a key from secure storage: the value, none when absent; throws on failure.
using SecureStorageRead = std::function<QCoro::Task<std::optional<QString>>(QString key)>;
// The store's read on a thread of its own, which shares the store until it ends.
SecureStorageRead threadedSecureStorageRead(std::shared_ptr<platform::CredentialStore> store);

struct TokenProbeOptions {
  SecureStorageRead read;
  // The loaded preference store, for the scrambled fallback copy; none: no fallback.
  std::shared_ptr<SharedPreferences> prefs;
  Clock* clock = nullptr;
  Millis limit{5000};
  Millis retryDelay{300};
};

// "xboard_token" from secure storage within the limit; on any failure (the limit included) once
// more after the retry delay; a second failure gives none. True when that value is present and
// not empty, or, only when it is none, when the preference copy under the same key begins with
// "obf:" (tested, never opened). Never fails.
QCoro::Task<bool> probeStoredToken(TokenProbeOptions options);

}  // namespace vusk::shell
