#pragma once

// The account refresh: while the user is signed in, the panel user and the panel subscription
// are loaded again together (a pull-to-refresh, a resume, the plan guard's checks, a reset of
// the subscription link, a payment). A refresh keeps the account store and the two record
// holders in step with the account state and decides whether the user's subscription is
// imported into the profiles again: when asked to, when the subscription was reset (new uuid or
// token), or when a plan that was unusable became usable again.
//
// Silent refreshes that only want the metadata share the refresh in flight; every other call
// starts its own. A session end while a refresh runs moves the session generation; the refresh
// then stops at its next check without publishing, saving or importing anything more.

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QPointer>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "panel_api/account/account_notifier.h"

namespace vusk::board {
class RemoteConfigRefresher;
}

namespace vusk::panel_api {

// Work started without waiting for it, remembered so that its end can be awaited (tests, an
// orderly shutdown). A failure of such work stays with it; nobody is told.
class StartedWork {
 public:
  StartedWork() = default;
  StartedWork(const StartedWork&) = delete;
  StartedWork& operator=(const StartedWork&) = delete;
  ~StartedWork() { *alive_ = false; }
  void start(QCoro::Task<void> task);
  // Completes once every task started so far, and every task started meanwhile, has ended. It
  // also completes when this record goes first: the work it waited on may end later (a dialog
  // answered as its window goes), and nothing of the record is read then.
  QCoro::Task<void> settled();
  int running() const;

 private:
  std::vector<StartedPtr<bool>> tasks_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The two records as one refresh loaded them (none where the read failed).
struct LoadedAccountRecords {
  std::optional<DomainUser> user;
  std::optional<DomainSubscription> subscription;
  // The session ended (or the notifier was replaced) meanwhile: nothing may be used.
  bool sessionMoved = false;
  // Why the last read that failed did (empty when both were read).
  QString failure;
  // A read the panel refused the sign-in for (401/403): the session ends for it.
  bool refused = false;
};

// Like the start-up, it must outlive the work it started (startedWork()).
class AccountRefresh final : public AccountRefresher {
 public:
  // A silent refresh asks for the remote configuration only when it is older than this.
  static constexpr Millis kRemoteConfigMaxAge{600'000};
  // A refresh does not import a URL whose import succeeded less than this ago.
  static constexpr Millis kRecentImportWindow{30'000};

  // The container, the clock and the remote configuration outlive the refresh.
  AccountRefresh(state::Container& container, Clock& clock,
                 board::RemoteConfigRefresher& remoteConfig);

  // Shares the refresh in flight with silent metadata-only callers; never fails.
  QCoro::Task<void> refreshAccountData(RefreshFlags flags) override;
  // One refresh of its own; it handles its own failures.
  QCoro::Task<void> refreshSubscriptionInfo(RefreshFlags flags);
  // After a successful payment: both records, then a forced import of the subscription.
  QCoro::Task<void> refreshAfterPayment();

  // The imports, checks and refreshes the refreshes started without waiting.
  StartedWork& startedWork() { return started_; }

 private:
  std::shared_ptr<AccountNotifier> notifier();
  QCoro::Task<void> runShared(std::shared_ptr<AccountNotifier> notifier,
                              std::shared_ptr<SharedResult<void>> mine, RefreshFlags flags);
  QCoro::Task<LoadedAccountRecords> loadRecords(std::shared_ptr<AccountNotifier> notifier,
                                                std::uint64_t generation);
  void importAfterRefresh(const DomainSubscription& subscription);
  void startImport(const QString& url, bool forceRefresh);
  QDateTime serverNow() const;

  QPointer<state::Container> container_;
  Clock& clock_;
  board::RemoteConfigRefresher& remoteConfig_;
  StartedWork started_;
  Lifetime life_;
};

// The app-lifecycle states the shell reports.
// The application's states as the desktop toolkit reports them (it has no detached state).
enum class AppLifecycleState { resumed, inactive, hidden, paused };

// The resume trigger of the screen that watches the app's lifecycle: back in the foreground and
// signed in, at most once per 5 minutes, a silent metadata-only refresh.
class ResumeRefresh {
 public:
  static constexpr Millis kSpacing{300'000};

  ResumeRefresh(state::Container& container, Clock& clock, AccountRefresher& refresher);

  // `mounted`: the observing screen is still shown. The refresh is scheduled on the event loop;
  // its failures are its own.
  void refreshOnResume(AppLifecycleState state, bool mounted);

  StartedWork& startedWork() { return started_; }

 private:
  QPointer<state::Container> container_;
  Clock& clock_;
  AccountRefresher& refresher_;
  std::optional<Millis> lastStart_;
  StartedWork started_;
};

}  // namespace vusk::panel_api
