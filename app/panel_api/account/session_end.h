#pragma once

// The end of a signed-in session: the user's logout, a token the panel no longer accepts, and
// the clean-up an expiry left undone when another account signs in. One fixed list of steps
// reaches across the client (node tests, imports, notices, the core, profiles, files, proxy
// chains, the subscription URL pool, the panel line's racing cache, the token, the stored
// account); nearly every step runs under a guard of its own that logs its failure and lets the
// next step run.
//
// Two kinds of steps: the account steps (skipped in the deferred clean-up, which leaves the
// account alone) and the clean-up steps (skipped when the session is kept: an expiry of a known
// account keeps the connection, the subscription, the profiles, the device-bound node files,
// the notice dismissals and the chain selections, so that the same account signing in again
// continues where it left off).
//
// What stays on purpose: the credentials the sign-in page remembers (the e-mail, the remember
// switch and the password copies). They are the sign-in page's, not the session's; the user
// turns them off there.

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/lifetime.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "panel_api/account/account_refresh.h"
#include "panel_api/account/account_session_seams.h"
#include "panel_api/account/account_store.h"

namespace vusk {
class AppController;
class CoreApplyHook;
class LoggedOutBootstrap;
class ProxyChainNotifier;
class SubscribeUrlPool;
class SubscriptionGuardService;
class VeltraDeviceStore;
namespace board {
class BoardSdk;
class BoardSdkProvider;
}  // namespace board
namespace platform {
class CredentialStore;
}
}  // namespace vusk

namespace vusk::panel_api {

// Preference keys the session end removes besides the account store's and the token.
namespace sessionkey {
inline constexpr const char* kRacingCache = "xboard_racing_cache";
inline constexpr const char* kDismissedNoticeIds = "xboard_dismissed_notice_ids";
inline constexpr const char* kPopupDismissedNoticeIds = "xboard_popup_dismissed_notice_ids";
inline constexpr const char* kNoticeAutopopupSuppressedDate =
    "xboard_notice_autopopup_suppressed_date";
}  // namespace sessionkey
const std::vector<PreferenceKeySpec>& sessionEndKeys();

// Files of the app support directory the clean-up removes.
inline constexpr const char* kPendingCoreWipeFile = ".pending_core_wipe";

// The file system as the clean-up reaches it; every operation throws on failure.
class SessionFiles {
 public:
  virtual ~SessionFiles() = default;
  virtual bool exists(const std::filesystem::path& path) = 0;
  virtual void removeFile(const std::filesystem::path& path) = 0;
  // The directory with everything inside.
  virtual void removeTree(const std::filesystem::path& path) = 0;
};

// The machine's file system.
class LocalSessionFiles final : public SessionFiles {
 public:
  bool exists(const std::filesystem::path& path) override;
  void removeFile(const std::filesystem::path& path) override;
  void removeTree(const std::filesystem::path& path) override;
};

// Lists `name` in "<directory>/.pending_core_wipe" (one name a line, each ended by "\n"), so
// that the core's next start deletes it first; only "cache.db" and "running_config.yaml" are
// listed, each once. Any error is ignored.
void scheduleCoreFileWipe(const std::filesystem::path& directory, const QString& name);

// "providers/_shared/proxies" under the profiles directory.
std::filesystem::path sharedProxyProvidersDir(const std::filesystem::path& profilesDirectory);

// Removes the stored e-mail and the two records of the account store at the same time; a
// success holding true only when all three removals succeeded with true.
QCoro::Task<StoreResult<bool>> clearStoredAccount(BoardUserStore& store);
// The store's answer to removing `key`, or the STORAGE_ERROR failure ("删除键失败", "delete").
QCoro::Task<StoreResult<bool>> deleteStoreKey(BoardUserStore& store, QString key);

// Clears every chain's entry and exit (labels and order kept) and saves the store; nothing
// changes when no chain has either. A failed save is ignored.
QCoro::Task<void> clearChainSelections(ProxyChainNotifier& chains);

class SessionEndImpl final : public SessionEnd {
 public:
  // Everything is borrowed and must outlive the session end (and the work it leaves running).
  struct Parts {
    // The account notifier, the runtime state and the settings, the record, import, notices
    // and commerce holders.
    state::Container* container = nullptr;
    PreferencesStore* prefs = nullptr;
    // The token's secure storage (the one the token manager writes).
    platform::CredentialStore* credentials = nullptr;
    board::BoardSdk* sdk = nullptr;
    // Its build is dropped so that the next use builds a fresh SDK.
    board::BoardSdkProvider* sdkProvider = nullptr;
    // Disconnect, the node-failure re-pull, the delay caches.
    AppController* controller = nullptr;
    // The import's way to the core: its clearSubscriptionOnLogout is the app controller's with
    // the deletion of the profile's data.
    CoreApplyHook* core = nullptr;
    SubscriptionGuardService* guard = nullptr;
    SubscribeUrlPool* urlPool = nullptr;
    LoggedOutBootstrap* bootstrap = nullptr;
    ProxyChainNotifier* chains = nullptr;
    VeltraDeviceStore* devices = nullptr;
    // The app support directory (profiles, node files, the core's running files).
    std::filesystem::path supportDir;
    // None: the machine's file system.
    SessionFiles* files = nullptr;
    // The start-up's clear of the panel line's racing cache; may be none.
    std::function<QCoro::Task<void>()> clearRacingCache;
    // Stops the core the account set up: an expiry that keeps the profiles still ends the
    // connection and leaves no core forwarding through the account's nodes. None: the core is
    // left as the disconnect leaves it.
    std::function<QCoro::Task<void>()> stopCore;
  };

  // Throws std::invalid_argument naming the first required part that is missing.
  explicit SessionEndImpl(Parts parts);
  ~SessionEndImpl() override;
  SessionEndImpl(const SessionEndImpl&) = delete;
  SessionEndImpl& operator=(const SessionEndImpl&) = delete;

  // The steps in their fixed order. Guarded steps log and go on; only a failure of the plain
  // state changes (the log lines, the generation, the watcher and guard resets, the record
  // holders, the published state) would reach the caller.
  QCoro::Task<void> endSession(EndSessionOptions options) override;
  // Nothing goes to the panel (its flavours have no sign-out): requires an initialised SDK and
  // clears the token through its token manager.
  QCoro::Task<void> signOutAtPanel() override;

  // The work the session end started without waiting (the device clean-up, the signed-out
  // bootstrap).
  StartedWork& startedWork() { return started_; }

 private:
  QCoro::Task<void> clearProfiles();
  QCoro::Task<void> clearFiles();

  Parts parts_;
  LocalSessionFiles localFiles_;
  StartedWork started_;
  Lifetime life_;
};

}  // namespace vusk::panel_api
