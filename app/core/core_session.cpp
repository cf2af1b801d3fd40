/*
 * Tracks when the data path is busy and runs the connected session over a listener that may be
 * slow to come up. State can change at each co_await, so a resumed start compares epoch counters
 * to learn whether it was cancelled or replaced, and the shared alive_ flag to learn whether the
 * session still exists. A start that gets through sets connectedSince_, and the ticker re-arms
 * only while that is set.
 */
#include "core/core_session.h"

#include "core/connect_errors.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"

namespace vusk {

DataPathTransition::~DataPathTransition() {
  if (settleTimer_) clock_.cancel(*settleTimer_);
}

// A job that enters during the settle time cancels the timer, so those already waiting stay on the
// same unfinished idle_. A new result is made only once the old one has completed.
void DataPathTransition::enter() {
  if (settleTimer_) {
    clock_.cancel(*settleTimer_);
    settleTimer_.reset();
  }
  if (inFlight_++ == 0) {
    ++epoch_;
    if (!idle_ || idle_->isDone()) idle_.emplace();
  }
}

void DataPathTransition::leave() {
  if (inFlight_ == 0) return;
  if (--inFlight_ > 0) return;
  if (settleTimer_) clock_.cancel(*settleTimer_);
  // The idle moment is taken here, not when the settle timer fires: changedWithin(1000 ms) turns
  // false 1000 ms after the last leave, 200 ms after the waiters resume.
  lastIdleAt_ = clock_.now();
  settleTimer_ = clock_.schedule(kSettle, [this] {
    settleTimer_.reset();
    if (inFlight_ == 0 && idle_) idle_->complete();
  });
}

QCoro::Task<void> DataPathTransition::waitUntilStable() {
  if (!idle_) co_return;
  SharedResult<void> idle = *idle_;
  co_await idle;
}

bool DataPathTransition::changedWithin(Millis span) const {
  if (inFlight_ > 0) return true;
  return lastIdleAt_ && lastIdleAt_->msecsTo(clock_.now()) < span.count();
}

VpnSession::~VpnSession() {
  *alive_ = false;
  if (ticker_) clock_.cancel(*ticker_);
}

QCoro::Task<void> VpnSession::handleStart(std::vector<TickCallback> callbacks) {
  const std::uint64_t a = ++startEpoch_;
  const std::uint64_t c = cancelEpoch_;
  auto alive = alive_;
  const auto superseded = [&] { return cancelEpoch_ != c || startEpoch_ != a; };
  bool ok = co_await listener_.startListener();
  if (!*alive) co_return;
  // Eight pauses of 400 ms add up to 3.2 s, plus the time of the calls. Both sides of the pause
  // are checked, so a superseded start does not call the listener again.
  for (int i = 0; !ok && i < kMoreTries; ++i) {
    if (superseded()) break;
    co_await clock_.sleep(kRetryPause);
    if (!*alive) co_return;
    if (superseded()) break;
    ok = co_await listener_.startListener();
    if (!*alive) co_return;
  }
  if (superseded()) {
    appLog(QString::fromUtf8("[handleStart] 本次连接已被取消或取代,不进入已连接态"));
    // Only the newest start may take the listener down; after a replacement it belongs to the
    // newer start.
    if (ok && startEpoch_ == a) {
      try {
        co_await listener_.stopListener();
      } catch (...) {
      }
    }
    co_return;
  }
  if (!ok) {
    connectedSince_.reset();
    appLog(QString::fromUtf8("[handleStart] 内核 ~3s 内仍未就绪,不进入已连接态"));
    showToast(coreNotReadyMessage(), std::nullopt, false, ToastKind::error);
    reportIssue(QStringLiteral("core_not_ready"), QStringLiteral("listener_timeout_3s"));
    co_return;
  }
  if (!connectedSince_) connectedSince_ = clock_.now();
  ++startCounter_;
  ++changeCounter_;
  // Lets queued work run before ticking. A cancellation that arrives here undoes the connection,
  // while a newer start takes the session over as it stands.
  co_await yieldToEventLoop();
  if (!*alive) co_return;
  if (cancelEpoch_ != c && startEpoch_ == a) {
    connectedSince_.reset();
    try {
      co_await listener_.stopListener();
    } catch (...) {
    }
    co_return;
  }
  if (startEpoch_ == a) co_await startSessionTicker(std::move(callbacks));
}

// The first tick runs at once, and the next is armed 1 s after its callbacks ended, so slow
// callbacks stretch the period instead of overlapping.
QCoro::Task<void> VpnSession::startSessionTicker(
    std::optional<std::vector<TickCallback>> callbacks) {
  if (ticker_ || ticking_) co_return;
  if (callbacks) tickCallbacks_ = std::move(*callbacks);
  auto alive = alive_;
  try {
    co_await runTickCallbacks();
  } catch (...) {
    co_return;  // logged by the tick; ticking ends until the next session start
  }
  if (!*alive || !connectedSince_) co_return;
  ticker_ = clock_.schedule(kTick, [this] {
    // Cleared first, or startSessionTicker() would take the timer for armed and return.
    ticker_.reset();
    // The next tick runs on its own; the timer is armed again once its callbacks ended.
    tickRun_.emplace(nextTick());
  });
}

CorrelatedTask<void> VpnSession::nextTick() { co_await startSessionTicker(std::nullopt); }

QCoro::Task<void> VpnSession::runTickCallbacks() {
  ticking_ = true;
  struct Done {
    bool* flag;
    std::shared_ptr<bool> alive;
    ~Done() {
      if (*alive) *flag = false;
    }
  } done{&ticking_, alive_};
  ++ticks_;
  const std::size_t count = tickCallbacks_.size();
  const auto callbacks = tickCallbacks_;
  const std::shared_ptr<bool> alive = alive_;
  for (const auto& cb : callbacks) {
    try {
      co_await cb();
    } catch (const std::exception& e) {
      // A failing tick ends the ticking until the next session start.
      appLog(QStringLiteral("[ticker] ") + QString::fromUtf8(e.what()));
      throw;
    }
    if (!*alive) co_return;
  }
  if (tickCallbacks_.size() != count)
    throw std::logic_error("tick callbacks changed during a tick");
}

void VpnSession::cancelSessionTicker() {
  if (ticker_) clock_.cancel(*ticker_);
  ticker_.reset();
}

QCoro::Task<void> VpnSession::handleStop() {
  auto alive = alive_;
  try {
    co_await listener_.stopListener();
  } catch (const std::exception& e) {
    appLog(QString::fromUtf8("[handleStop] stopVpn 超时/失败: ") + QString::fromUtf8(e.what()));
  }
  if (!*alive) co_return;
  // A tick suspended in a callback has no timer to cancel; it ends because it finds
  // connectedSince_ empty when it resumes.
  connectedSince_.reset();
  cancelSessionTicker();
}

}  // namespace vusk
