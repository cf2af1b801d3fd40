#pragma once

// The connected session and what surrounds it: the connect intent, the data-path transition
// counter, and the session itself with its 1 s ticker.

#include <QDateTime>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/serial_chain.h"
#include "foundation/with_cleanup.h"

namespace vusk {

// Whether the user wants to be connected; `intentCounter` moves with every recorded intent, so
// a recovery that captured it can tell whether the user acted meanwhile.
struct ConnectIntent {
  bool wantConnected = false;
  std::uint64_t intentCounter = 0;
  bool quitting = false;
  void recordConnect() {
    wantConnected = true;
    ++intentCounter;
  }
  void recordDisconnect() {
    wantConnected = false;
    ++intentCounter;
  }
};

// Counts the data-path jobs in flight (session start and stop, core setup) so that downloads
// and panel requests can wait for a stable path.
class DataPathTransition {
 public:
  static constexpr Millis kSettle{800};
  explicit DataPathTransition(Clock& clock) : clock_(clock) {}
  ~DataPathTransition();
  DataPathTransition(const DataPathTransition&) = delete;
  DataPathTransition& operator=(const DataPathTransition&) = delete;

  void enter();
  // Nothing without a matching enter.
  void leave();
  template <typename T>
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> job) {
    enter();
    return withCleanup(std::move(job), [this] { leave(); });
  }
  // Resumes once the path has been idle for 800 ms, or at once when it is idle and settled.
  QCoro::Task<void> waitUntilStable();
  int inFlight() const { return inFlight_; }
  std::uint64_t transitionEpoch() const { return epoch_; }
  std::optional<QDateTime> lastIdleAt() const { return lastIdleAt_; }
  // A transition ran less than `span` ago (or runs now).
  bool changedWithin(Millis span) const;

 private:
  Clock& clock_;
  int inFlight_ = 0;
  std::uint64_t epoch_ = 0;
  std::optional<QDateTime> lastIdleAt_;
  std::optional<SharedResult<void>> idle_;
  std::optional<Clock::TimerId> settleTimer_;
};

// What the session needs of the core's owner.
class SessionListener {
 public:
  virtual ~SessionListener() = default;
  virtual QCoro::Task<bool> startListener() = 0;
  virtual QCoro::Task<bool> stopListener() = 0;
};

// The connected session: set = connected (connectedSince), ticking once a second.
class VpnSession {
 public:
  using TickCallback = std::function<QCoro::Task<void>()>;
  static constexpr Millis kTick{1000};
  static constexpr Millis kRetryPause{400};
  static constexpr int kMoreTries = 8;

  VpnSession(Clock& clock, SessionListener& listener) : clock_(clock), listener_(listener) {}
  ~VpnSession();
  VpnSession(const VpnSession&) = delete;
  VpnSession& operator=(const VpnSession&) = delete;

  // Listener up (about 3 s of retries), then connected and ticking; ends quietly when a
  // cancellation or a newer start came in between.
  QCoro::Task<void> handleStart(std::vector<TickCallback> callbacks);
  // Listener down, connectedSince cleared, ticker cancelled; never fails for the listener stop.
  QCoro::Task<void> handleStop();
  void cancelAttempts() {
    ++cancelEpoch_;
    ++changeCounter_;
  }
  void cancelSessionTicker();

  const std::optional<QDateTime>& connectedSince() const { return connectedSince_; }
  bool connected() const { return connectedSince_.has_value(); }
  std::uint64_t changeCounter() const { return changeCounter_; }
  std::uint64_t startCounter() const { return startCounter_; }
  std::uint64_t startEpoch() const { return startEpoch_; }
  std::uint64_t cancelEpoch() const { return cancelEpoch_; }
  std::uint64_t ticks() const { return ticks_; }
  // For a roll-back of a start by a failed connect.
  void clearConnected() { connectedSince_.reset(); }

 private:
  QCoro::Task<void> startSessionTicker(std::optional<std::vector<TickCallback>> callbacks);
  QCoro::Task<void> runTickCallbacks();
  CorrelatedTask<void> nextTick();

  Clock& clock_;
  SessionListener& listener_;
  std::optional<Clock::TimerId> ticker_;
  bool ticking_ = false;
  std::vector<TickCallback> tickCallbacks_;
  std::optional<QDateTime> connectedSince_;
  std::uint64_t changeCounter_ = 0;
  std::uint64_t startCounter_ = 0;
  std::uint64_t startEpoch_ = 0;
  std::uint64_t cancelEpoch_ = 0;
  std::uint64_t ticks_ = 0;
  std::optional<CorrelatedTask<void>> tickRun_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
