/*
 * Runs setup and then the group refresh, and sorts a failure into a quiet recovery, a toast or a
 * rethrow to the caller. A format error leads to applyProfileRecovery, which runs import, setup
 * and refresh through retryWithDelays, up to three times. After a wait the work goes on only while
 * the LifeWatch taken earlier still reads alive. The produce and act steps of a recovery share
 * attempt_.
 */
#include "core/profile_apply.h"

#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "net/controller_error.h"

namespace vusk {

namespace {
// An exception_ptr can be read only by rethrowing it, hence the throw inside a try.
QString whatOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}
}  // namespace

QCoro::Task<bool> retryWithDelays(Clock& clock, LifeWatch owner,
                                  std::function<std::optional<QString>()> produce,
                                  std::function<bool(const QString&)> skip,
                                  std::function<QCoro::Task<void>(QString)> act) {
  // Each delay is waited before its own attempt and they add up: attempts that fail at once start
  // at 0, 5 and 20 s.
  const Millis delays[] = {Millis(0), Millis(5000), Millis(15000)};
  for (Millis d : delays) {
    // The owner may have gone during the previous act; this saves a pointless sleep, and the
    // second test covers the sleep itself.
    if (!owner) co_return false;
    if (d.count() > 0) co_await clock.sleep(d);
    if (!owner) co_return false;
    const std::optional<QString> value = produce();
    // A value that is missing or skipped uses up this attempt, just as a failed act does.
    if (!value || skip(*value)) continue;
    bool ok = true;
    try {
      co_await act(*value);
    } catch (...) {
      ok = false;
    }
    if (ok) co_return true;
  }
  co_return false;
}

ProfileApplier::ProfileApplier(Clock& clock, ProfileApplyHooks hooks)
    : clock_(clock), hooks_(std::move(hooks)) {}

ProfileApplier::~ProfileApplier() = default;

ApplyErrorKind ProfileApplier::classify(std::exception_ptr e) const {
  // A given hook decides alone. The default below yields just timeout and other, so the format
  // recovery and the noUsableNodes case depend on the hook.
  if (hooks_.classify) return hooks_.classify(e);
  try {
    std::rethrow_exception(e);
  } catch (const OverallTimeoutError&) {
    return ApplyErrorKind::timeout;
  } catch (const ControllerError& c) {
    if (c.kind() == ControllerError::Kind::receiveTimeout ||
        c.kind() == ControllerError::Kind::connectionTimeout)
      return ApplyErrorKind::timeout;
    return ApplyErrorKind::other;
  } catch (...) {
    return ApplyErrorKind::other;
  }
}

QCoro::Task<void> ProfileApplier::applyProfileNow() {
  const LifeWatch alive = life_.watch();
  std::exception_ptr error;
  try {
    if (hooks_.setup) co_await hooks_.setup();
    if (!alive) co_return;
    if (hooks_.updateGroups) co_await hooks_.updateGroups();
  } catch (...) {
    // Kept for later, because a catch handler may not contain co_await and the recovery has to be
    // awaited.
    error = std::current_exception();
  }
  // An error that arrives after the applier is gone is dropped, since sorting it needs hooks_.
  if (!error || !alive) co_return;
  const QString text = whatOf(error);
  switch (classify(error)) {
    case ApplyErrorKind::format: {
      logInfo(QStringLiteral("[apply-profile] decrypt failed: %1 — attempting auto re-import")
                  .arg(text));
      // The outcome is only logged; the caller sees a normal end whether or not the recovery
      // worked.
      const bool recovered = co_await applyProfileRecovery();
      if (!recovered)
        logInfo(QStringLiteral(
            "[apply-profile] auto-recover failed, silent — background guards still running"));
      co_return;
    }
    case ApplyErrorKind::noUsableNodes:
      logInfo(QStringLiteral("[apply-profile] 当前配置没有节点(未登录或订阅还没导入),跳过"));
      std::rethrow_exception(error);
    case ApplyErrorKind::timeout:
      logInfo(QStringLiteral("[apply-profile] IPC timeout: %1").arg(text));
      showErrorToast(
          userMessage("ipcTimeoutRestart",
                      "Timed out communicating with the core process, please restart the app"));
      co_return;
    case ApplyErrorKind::other:
      logError(QStringLiteral("[apply-profile] unexpected error: %1\n").arg(text));
      std::rethrow_exception(error);
  }
}

QCoro::Task<bool> ProfileApplier::applyProfileRecovery() {
  // Leaves before attempt_ is reset, so the count of an earlier recovery stays readable.
  if (hooks_.importRunning && hooks_.importRunning()) {
    logInfo(QStringLiteral("[apply-profile] 正在导入订阅,跳过自动重导(由导入流程处理失败)"));
    co_return false;
  }
  attempt_ = 0;
  const LifeWatch alive = life_.watch();
  auto produce = [this, alive]() -> std::optional<QString> {
    if (!alive) return std::nullopt;
    // Counted even when no URL is there yet, which keeps the number in step with the retry loop:
    // no URL on the first try means the first import is logged as 2/3.
    ++attempt_;
    std::optional<QString> url = hooks_.subscribeUrl ? hooks_.subscribeUrl() : std::nullopt;
    if (!url || url->isEmpty())
      logInfo(QStringLiteral("[apply-profile] subscribeUrl 尚未就绪(尝试 %1/3),等待 provider 填充")
                  .arg(attempt_));
    return url;
  };
  auto skip = [](const QString& url) { return url.isEmpty(); };
  // The captures of a coroutine lambda live in its closure; retryWithDelays holds that closure as
  // a parameter while it awaits the task.
  auto act = [this, alive](QString url) -> QCoro::Task<void> {
    logInfo(QStringLiteral("[apply-profile] auto re-import attempt %1/3").arg(attempt_));
    bool imported = false;
    if (hooks_.importSubscription) imported = co_await hooks_.importSubscription(url);
    if (!alive) co_return;
    // retryWithDelays recognises a failure only by an exception, so a false result is turned into
    // one. A throwing setup or refresh uses up the attempt in the same way.
    if (!imported) throw std::runtime_error("自动重导订阅失败");
    if (hooks_.setup) co_await hooks_.setup();
    if (!alive) co_return;
    if (hooks_.updateGroups) co_await hooks_.updateGroups();
    if (!alive) co_return;
    logInfo(
        QStringLiteral("[apply-profile] ✅ auto re-import successful (attempt %1)").arg(attempt_));
  };
  const bool ok = co_await retryWithDelays(clock_, alive, produce, skip, act);
  // act returns normally when the applier is gone, which retryWithDelays counts as success, so
  // this test must come before ok is used.
  if (!alive) co_return false;
  if (!ok) logInfo(QStringLiteral("[apply-profile] ❌ auto re-import 3 attempts all failed"));
  co_return ok;
}

}  // namespace vusk
