#pragma once

// The one state holder of the signed-in account. `accountProvider` holds the AccountNotifier and
// the AccountState it publishes; only the notifier publishes new copies. Besides the state it
// keeps the session's bookkeeping that the account operations share: the account store, the
// sign-in flags, the token-expiry guard and deferral counters, the refresh in flight and the
// session generation.
//
// The account operations are built beside the notifier, each over its own collaborators, and
// reach it through `accountProvider`:
//   - sign-in: sets `loginInFlight` for its whole run (a second start while it is set is
//     refused), `lineSwitchRetry` while it retries on another line, and `lastAuthError`;
//     publishes through publish() and fills the record holders;
//   - refresh: keeps its single flight in `refreshInFlight` and implements AccountRefresher;
//   - start-up check: loads the cached records through userStore(), checks isLive() and the
//     generation after every await;
//   - password change: counts `expiryDeferrals` and reads `expiryDuringDeferral` afterwards;
//   - session end: bumps the generation (bumpSessionGeneration) and publishes a new signed-out
//     record with replaceState(); token expiry implements TokenExpiryHandler and guards itself
//     with `tokenExpiryInProgress`.
// Work that spans awaits compares sessionGeneration() after each await and drops its results
// when it moved.

#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QPointer>

#include "foundation/serial_chain.h"
#include "foundation/state/state_container.h"
#include "panel_api/account/account_state.h"
#include "panel_api/account/account_store.h"
#include "subscription/profile_records.h"

namespace vusk::panel_api {

class AccountNotifier;

// The flags of an account refresh.
struct RefreshFlags {
  // No loading state is published and a failure leaves isLoading alone.
  bool silent = false;
  // The subscription is imported again afterwards.
  bool reimportProfile = true;
};

// The account refresh (built beside the notifier).
class AccountRefresher {
 public:
  virtual ~AccountRefresher() = default;
  // Reloads the panel user and subscription; completes when the refresh ends, never fails.
  virtual QCoro::Task<void> refreshAccountData(RefreshFlags flags) = 0;
};

// What the notifier hands the panel's rejection of the signed-in token to (the session end in
// expiry mode). The handler starts its own work and returns at once.
class TokenExpiryHandler {
 public:
  virtual ~TokenExpiryHandler() = default;
  virtual void handleTokenExpired(AccountNotifier& notifier) = 0;
};

// Whether the start-up token probe found a stored panel token; `main` overrides it.
extern const state::HolderDef<bool> hasStoredTokenHolder;
// The token-expiry handling; `main` overrides it. Unwired, an auth-expired event of a signed-in
// account is logged as an error and the session stays as it is.
extern const state::HolderDef<std::shared_ptr<TokenExpiryHandler>> tokenExpiryHandlerProvider;

// Made with std::make_shared (the listeners hand themselves on to work they start).
class AccountNotifier : public std::enable_shared_from_this<AccountNotifier> {
 public:
  explicit AccountNotifier(state::Container& container);
  ~AccountNotifier();
  AccountNotifier(const AccountNotifier&) = delete;
  AccountNotifier& operator=(const AccountNotifier&) = delete;

  // The build, in its fixed order: the account store, the stored-token flag, the auth-expired
  // events, the import progress. Gives the initial state; touches neither the panel nor the
  // cached records. It fails while the storage holder or the import holder is not wired.
  AccountState build(state::Ref& ref);

  const AccountState& state() const { return state_; }
  // Publishes a copy of the current state (accountStateCopyWith).
  void publish(const AccountStateChange& change);
  // Publishes a new record (the session end's signed-out state).
  void replaceState(AccountState next);
  // The panel refused the stored token at start: marks the state "TOKEN_EXPIRED" (once; the
  // root listener's dialog then ends the session). The session itself is kept.
  void markTokenExpired();

  // The account store; set once by the build (reading it before is an error).
  BoardUserStore& userStore() const;
  state::Container& container() const;
  // False once the container is gone or its holder holds another notifier.
  bool isLive() const;

  std::uint64_t sessionGeneration() const { return sessionGeneration_; }
  // Only the session end moves it.
  void bumpSessionGeneration() { ++sessionGeneration_; }
  const std::optional<std::uint64_t>& importStartGeneration() const {
    return importStartGeneration_;
  }

  // The listeners of the build (also called by tests with chosen values).
  void onAuthExpiredEvent();
  void onImportProgressChange(const std::optional<ImportProgress>& previous,
                              const ImportProgress& next);
  // Hands the rejected token to the token-expiry handling (an error line while it is unwired);
  // also run by a guarded operation that kept an auth-expired event back until it ended.
  void startTokenExpiryHandling();

  // --- the session's bookkeeping, shared by the account operations ---
  bool lineSwitchRetry = false;
  bool loginInFlight = false;
  bool tokenExpiryInProgress = false;
  int expiryDeferrals = 0;
  bool expiryDuringDeferral = false;
  std::exception_ptr lastAuthError;
  // The refresh in flight; compared by pointer, so a refresh clears it only while it is its own.
  std::shared_ptr<SharedResult<void>> refreshInFlight;
  // Why the last refresh of the account's records failed; none once one succeeded.
  std::optional<QString> lastRefreshFailure;

 private:
  void setState(AccountState next);

  QPointer<state::Container> container_;
  std::shared_ptr<BoardUserStore> userStore_;
  AccountState state_;
  std::uint64_t sessionGeneration_ = 0;
  std::optional<std::uint64_t> importStartGeneration_;
  int authListener_ = 0;
  state::Subscription importListener_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The notifier and the state it published last.
struct AccountHandle {
  std::shared_ptr<AccountNotifier> notifier;
  AccountState state;
  bool operator==(const AccountHandle&) const = default;
};
extern const state::HolderDef<AccountHandle> accountProvider;

// Sets the holder's value and gives it back.
template <class T>
const T& setNotifierState(state::Holder<T>& holder, T value) {
  holder.set(std::move(value));
  return holder.get();
}

// After an import reached success: fills a panel subscription that has no transfer limit from
// the current profile's usage header (limit, upload, download, and the expiry when it has
// none), publishes it into the state and the subscription holder and saves it. Nothing when
// signed out, when `generation` is given and the session moved on since, when the profile's
// header has no figures, or when the panel gives usage itself (a limit of 1 or more).
QCoro::Task<void> fillUsageFromResponseHeader(std::shared_ptr<AccountNotifier> notifier,
                                              std::optional<std::uint64_t> generation);

}  // namespace vusk::panel_api
