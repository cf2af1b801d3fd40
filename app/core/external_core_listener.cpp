// The session's listener on ExternalCoreHandler's core: started for each connect (with TUN by a
// full re-apply of the written configuration, TUN on) and stopped at each disconnect (TUN
// switched off on the running core, or the core stopped when that fails).

#include "core/external_core_handler.h"
#include "core/handler_support.h"
#include "foundation/logger.h"

namespace vusk {

using namespace handler_support;

QCoro::Task<bool> ExternalCoreHandler::startListener() {
  if (!isCoreRunning()) co_return false;
  if (tunDegradedEpoch_ && *tunDegradedEpoch_ != listenerEpoch_) {
    appLog(QString::fromUtf8("[startListener] 上次 TUN 降级成系统代理,这次重连整重启以重试 TUN"));
    co_return false;
  }
  auto alive = alive_;
  if (tunWanted_ && !(listenerActive_ && fullReapplyDone_)) {
    const bool reapplied = co_await reapplyForTunListener();
    if (!*alive || !reapplied) co_return false;
  }
  listenerActive_ = true;
  syncSelectionState();
  publishRunState();
  if (selection_.isGlobalMode()) {
    // GLOBAL decides every connection in global mode: give its seeding a short head start.
    try {
      co_await withTimeLimit<void>(clock_, kListenerSeedLimit, selection_.ensureGlobalSeeded());
    } catch (...) {
    }
  }
  co_return true;
}

// With TUN the listener comes up by a full re-apply of the written configuration, TUN on; a
// re-apply that timed out stops the core (it may hang), any other failure leaves the core to
// the next connect's full restart.
QCoro::Task<bool> ExternalCoreHandler::reapplyForTunListener() {
  listenerActive_ = true;
  publishRunState();
  const std::uint64_t e = listenerEpoch_;
  auto alive = alive_;
  bool threw = false;
  try {
    co_await persistTunEnabled(true);
    if (!*alive) co_return false;
    const bool reloaded = co_await reloadFullConfig();
    if (!*alive) co_return false;
    if (listenerEpoch_ != e) {
      appLog(QString::fromUtf8("[startListener] 重载期间连接已被取消,放弃这次结果"));
      co_return false;
    }
    fullReapplyDone_ = reloaded;
    if (!reloaded) {
      const bool stuck = lastReloadTimedOut_;
      appLog(stuck ? QString::fromUtf8(
                         "[startListener] 全量重应用等回复超时 → 不再重发,停掉卡住的内核")
                   : QString::fromUtf8("[startListener] 全量重应用失败,交上层整重启"));
      co_await dropTunListener(stuck);
      co_return false;
    }
  } catch (...) {
    appLog(QString::fromUtf8("[startListener] TUN 全量重应用异常,交上层整重启: ") +
           errorText(std::current_exception()));
    threw = true;
  }
  if (!*alive) co_return false;
  if (threw) fullReapplyDone_ = false;
  if (threw) co_await dropTunListener(false);
  co_return !threw;
}

QCoro::Task<void> ExternalCoreHandler::dropTunListener(bool stopStuckCore) {
  listenerActive_ = false;
  publishRunState();
  auto alive = alive_;
  co_await persistTunEnabled(false);
  if (*alive && stopStuckCore) co_await stopCore();
}

QCoro::Task<bool> ExternalCoreHandler::stopListener() {
  ++listenerEpoch_;
  listenerActive_ = false;
  fullReapplyDone_ = false;
  syncSelectionState();
  publishRunState();
  auto alive = alive_;
  if (tunWanted_ && !isCoreRunning()) co_await persistTunEnabled(false);
  if (!*alive) co_return true;
  if (tunWanted_ && isCoreRunning()) {
    const std::optional<QString> failed = co_await switchRunningTunOff();
    if (!*alive) co_return true;
    if (failed) {
      appLog(QString::fromUtf8("[stopListener] TUN PATCH off 失败,回退停核: ") + *failed);
      co_await stopCore();
    }
  }
  co_return true;
}

}  // namespace vusk
