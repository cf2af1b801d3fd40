#pragma once

// The panel auth token of the signed-in user, the auth step of the panel clients, the
// app-wide auth-expired events, the install id and the device text of the user agent.
//
// The token lives in the protected credential storage under "xboard_token". Only when that
// write fails is a fallback copy kept in the preferences ("obf:" + the value sealed with the
// installation key of stored_value_protection.h, or the scrambled form when no key is at hand),
// so a broken credential store never loses the sign-in. Tokens never reach a log line.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "panel/panel_http.h"

namespace vusk {
class PreferencesStore;
namespace platform {
class CredentialStore;
}
}  // namespace vusk

namespace vusk::board {

enum class AuthState { authenticated, unauthenticated };

inline constexpr const char* kTokenKey = "xboard_token";
inline constexpr const char* kInstallIdKey = "vusk_install_id_v1";

class TokenManager {
 public:
  using Listener = std::function<void(AuthState)>;
  TokenManager(platform::CredentialStore& store, PreferencesStore& prefs);

  QCoro::Task<void> initTokenState();
  QCoro::Task<std::optional<QString>> getToken();
  QCoro::Task<bool> hasToken();
  QCoro::Task<void> saveToken(QString token);
  // clearStoredToken, then the cached token is forgotten and the state becomes
  // unauthenticated; a failure is logged and passed on.
  QCoro::Task<void> clearToken();
  QCoro::Task<std::optional<QString>> readStoredToken();

  AuthState authState() const { return state_; }
  void setAuthState(AuthState s);
  int listen(Listener l);
  void unlisten(int id);
  void closeStateStream() { closed_ = true; }
  // The stores this manager was made over may go from now on (their owner is being taken down
  // while a request of this manager's SDK is still under way): nothing here touches them again.
  // A read finds no token, a save fails, a clear only forgets the cached token, and no state
  // change reaches a listener.
  void detach();
  bool detached() const { return detached_; }

 private:
  platform::CredentialStore& store_;
  PreferencesStore& prefs_;
  std::optional<QString> cachedToken_;
  AuthState state_ = AuthState::unauthenticated;
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
  bool closed_ = false;
  bool detached_ = false;
};

// Deletes the secure-storage entry "xboard_token", then the preference copy; a failure of
// either is ignored. Works without an initialised SDK (the session end clears the token even
// when the panel was never reached).
QCoro::Task<void> clearStoredToken(platform::CredentialStore& store, PreferencesStore& prefs);

// The "obf:" form of a secret kept in the preferences (the token's fallback copy, the account
// store's records): "obf:" + the text sealed with the installation key of
// stored_value_protection.h, or, only while no key is at hand, the scrambled form below.
QString protectPreferenceCopy(const QString& text);
// Only the sealed form of the preference copy; none while no installation key is at hand, for a
// secret that must not be kept in a form the program alone can open.
std::optional<QString> sealPreferenceCopy(const QString& text);
// The scrambled form of the preference copy ("obf:" + Base64 of the XORed UTF-8 bytes).
QString scrambleForDiagnostics(const QString& token);
// The text of a preference copy in either form; none for anything not in an "obf:" form or not
// decoding.
std::optional<QString> deobfuscatePreferenceCopy(const QString& text);

// The auth step of a panel client.
class AuthInterceptor {
 public:
  explicit AuthInterceptor(std::shared_ptr<TokenManager> tokens) : tokens_(std::move(tokens)) {}
  QCoro::Task<void> onRequest(PanelRequestPtr request);
  // Always passes the failure on; signs out on an auth failure of the current token.
  QCoro::Task<void> onError(const HttpFailure& failure);

 private:
  std::shared_ptr<TokenManager> tokens_;
};

// App-wide auth-expired events (the account session listens).
int listenAuthExpired(std::function<void()> fn);
void unlistenAuthExpired(int id);
void emitAuthExpired();

QCoro::Task<QString> installId(PreferencesStore& prefs);
void resetInstallIdCacheForTest();
QString sanitizeDevicePart(const QString& text);
// "(" + product name; "id=" + install id + ")"; product name none when the service failed.
QCoro::Task<QString> deviceDescription(PreferencesStore& prefs, std::optional<QString> productName);
QCoro::Task<QString> deviceDescriptionWithPrefix(PreferencesStore& prefs, QString prefix,
                                                 std::optional<QString> productName);
void resetDeviceDescriptionForTest();

}  // namespace vusk::board
