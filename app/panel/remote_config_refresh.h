#pragma once

// The refresh schedule of the remote configuration: one refresh at a time, automatic refreshes
// only when due, a back-off of 5, 10, 20 and then 30 minutes after failures, and the snapshot of
// the applied document that the start-up can apply before the network answers.

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "foundation/started_task.h"

namespace vusk {
class PreferencesStore;
}

namespace vusk::board {

class BoardConfig;

namespace prefkey {
inline constexpr const char* kConfigSnapshot = "xboard_config_snapshot_v1";
}

struct RemoteConfigRefreshState {
  int failureCount = 0;
  std::optional<QDateTime> lastSuccessAt;
  std::optional<QDateTime> lastFailureAt;
  StartedPtr<bool> inFlight;  // the running refresh (true: it succeeded)
};

// none (zero) below 1 failure; 5 x 2^(min(n,4)-1) minutes, at most 30.
Millis remoteConfigRetryDelay(int failureCount);

class RemoteConfigRefresher {
 public:
  using Job = std::function<QCoro::Task<void>()>;

  // `board` gives the process's BoardConfig (none before the module start).
  RemoteConfigRefresher(Clock& clock, PreferencesStore& prefs, std::function<BoardConfig*()> board);

  const RemoteConfigRefreshState& state() const { return state_; }

  // Joins the refresh in flight or starts `job`; rethrows its failure.
  QCoro::Task<void> runRemoteConfigRefreshOnce(Job job);
  bool isRemoteConfigRefreshDue(Millis interval) const;
  // none: not due and nothing in flight; else whether the refresh succeeded.
  QCoro::Task<std::optional<bool>> refreshRemoteConfigIfDue(Millis interval, Job job);
  // none when there is no BoardConfig, or before the start-up's first load.
  QCoro::Task<std::optional<bool>> autoRefreshRemoteConfig(Millis interval, QString reason);
  // Whether due or not; throws the not-initialised state error without a BoardConfig.
  QCoro::Task<void> refreshRemoteConfigNow();
  // Stores the applied document when it yields at least one allowed panel domain. Never fails.
  QCoro::Task<void> persistRemoteConfigSnapshot();

 private:
  Job defaultJob();

  Clock& clock_;
  PreferencesStore& prefs_;
  std::function<BoardConfig*()> board_;
  RemoteConfigRefreshState state_;
  Lifetime life_;
};

}  // namespace vusk::board
