/*
 * Tears the app down at quit and queues the automatic system-DNS switches. The first handleExit
 * call starts run(), and later callers join its shared result. run() drives two phases of steps
 * side by side and then closes the window. A step puts its slow work under withTimeLimit and keeps
 * its error to itself, so a hung or failing step cannot block the next one. Where a step still
 * needs members after a wait, it asks its LifeWatch first, since the handler may be gone by then.
 */
#include "core/exit_handler.h"

#include <exception>
#include <stdexcept>

#include "core/quit_coordinator.h"

namespace vusk {

AutoSystemDnsSwitch::AutoSystemDnsSwitch(Step platformStep)
    : platformStep_(std::move(platformStep)) {}

// The wrapper swallows the step's error before the chain sees it, so the caller's wait also ends
// normally when the step failed. An empty step still takes its turn.
QCoro::Task<void> AutoSystemDnsSwitch::chainAutoSystemDnsChange(
    std::function<QCoro::Task<void>()> step) {
  std::function<QCoro::Task<void>()> guarded = [step]() -> QCoro::Task<void> {
    try {
      if (step) {
        QCoro::Task<void> running = step();
        co_await std::move(running);
      }
    } catch (...) {
      // One failing platform step must not break the later ones.
    }
  };
  co_await chain_.run<void>(std::move(guarded));
}

QCoro::Task<void> AutoSystemDnsSwitch::applyAutoSystemDns(bool on) {
  // Set before the step is queued, so lastRequested() gives the newest request and not the state
  // reached: after on and then off in quick succession it is false while the first switch may
  // still run.
  lastRequested_ = on;
  Step platform = platformStep_;
  std::function<QCoro::Task<void>()> step = [platform, on]() -> QCoro::Task<void> {
    if (platform) {
      QCoro::Task<void> running = platform(!on);
      co_await std::move(running);
    }
  };
  co_await chainAutoSystemDnsChange(std::move(step));
}

ExitHandler::ExitHandler(Clock& clock, ExitProxySteps& systemProxy, HelperCoreStopper* helper,
                         Hooks hooks)
    : clock_(clock), systemProxy_(systemProxy), helper_(helper), hooks_(std::move(hooks)) {}

void ExitHandler::log(const QString& line) const {
  if (hooks_.log) hooks_.log(line);
}

QCoro::Task<void> ExitHandler::handleExit() {
  if (!exit_) {
    SharedResult<void> result;
    // Stored before the hook and run() start, so a call that re-enters handleExit from either of
    // them joins this exit instead of starting a second one.
    exit_ = result;
    if (hooks_.supersedeConnects) hooks_.supersedeConnects();
    { auto detached = detail::driveInto<void>(run(), result); }
  }
  // A copy of its own lets each caller wait without reading the member again.
  SharedResult<void> running = *exit_;
  co_await running;
}

QCoro::Task<void> ExitHandler::savePreferencesAtExit() {
  const LifeWatch life = life_.watch();
  std::exception_ptr error;
  try {
    if (hooks_.savePreferences) {
      QCoro::Task<void> save = hooks_.savePreferences();
      co_await withTimeLimit<void>(clock_, kPreferencesLimit, std::move(save));
    }
  } catch (...) {
    error = std::current_exception();
  }
  // The error was carried out of the catch block because log() reads hooks_, which is allowed only
  // once life shows that the handler survived the wait.
  if (!life) co_return;
  if (error) log(QStringLiteral("[handleExit] savePreferences 超时/失败: ") + quitErrorText(error));
}

// Nothing reads a member after the wait, so this step needs no life check.
QCoro::Task<void> ExitHandler::saveTrafficAtExit() {
  try {
    if (hooks_.saveTrafficTotals) {
      QCoro::Task<void> save = hooks_.saveTrafficTotals();
      co_await withTimeLimit<void>(clock_, kTrafficSaveLimit, std::move(save));
    }
  } catch (...) {
    // The totals are a convenience; a slow disk must not hold the exit.
  }
}

// DNS and proxy are restored one after the other, each with its own catch, so a DNS failure does
// not keep the proxy from being released. With all limits used up this takes 4 + 3 + 5 = 12 s.
QCoro::Task<void> ExitHandler::restoreSystemOnExit() {
  const LifeWatch life = life_.watch();
  std::exception_ptr dnsError;
  try {
    if (hooks_.applyAutoSystemDns) {
      QCoro::Task<void> dns = hooks_.applyAutoSystemDns(false);
      co_await withTimeLimit<void>(clock_, kDnsLimit, std::move(dns));
    }
  } catch (...) {
    dnsError = std::current_exception();
  }
  if (!life) co_return;
  if (dnsError)
    log(QStringLiteral("[handleExit] 还原系统 DNS 超时/失败: ") + quitErrorText(dnsError));

  std::exception_ptr proxyError;
  try {
    // Only a time-out is swallowed here; any other error goes to the outer catch and is logged as
    // the proxy failure.
    try {
      QCoro::Task<void> idle = systemProxy_.freezeProxyManager();
      co_await withTimeLimit<void>(clock_, kProxyIdleLimit, std::move(idle));
    } catch (const TimeLimitError&) {
      // The update in flight may go on; from now on the manager does nothing.
    }
    if (!life) co_return;
    // Read after the freeze, so it is the port in effect at the moment of the release; 0 without
    // the hook.
    const int port = hooks_.mixedPortInEffect ? hooks_.mixedPortInEffect() : 0;
    QCoro::Task<bool> release = systemProxy_.releaseOwnSystemProxy(port, kProxyReleaseLimit);
    co_await withTimeLimit<bool>(clock_, kProxyReleaseLimit, std::move(release));
  } catch (...) {
    proxyError = std::current_exception();
  }
  if (!life) co_return;
  if (proxyError) log(QStringLiteral("[handleExit] stopProxy 失败: ") + quitErrorText(proxyError));
}

QCoro::Task<void> ExitHandler::shutdownCoreForExit() {
  try {
    // Marking comes before the wait: a setup that sees the exit flag can end early instead of
    // using up the 10 s limit.
    if (hooks_.markCoreExiting) hooks_.markCoreExiting();
    std::optional<QCoro::Task<void>> setup;
    if (hooks_.setupInFlight) setup = hooks_.setupInFlight();
    if (setup) {
      QCoro::Task<void> waiting = std::move(*setup);
      co_await withTimeLimit<void>(clock_, kSetupWaitLimit, std::move(waiting));
    }
  } catch (...) {
    // The core is stopped in the next phase in any case.
  }
}

QCoro::Task<void> ExitHandler::shutdownCoreAtExit() {
  const LifeWatch life = life_.watch();
  std::exception_ptr error;
  try {
    if (hooks_.stopCore) {
      QCoro::Task<void> stop = hooks_.stopCore();
      co_await withTimeLimit<void>(clock_, kCoreStopLimit, std::move(stop));
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (!life) co_return;
  if (error)
    log(QStringLiteral("[handleExit] mihomoCore.shutdown 超时/失败: ") + quitErrorText(error));
}

QCoro::Task<void> ExitHandler::stopHelperCoreAtExit() {
  try {
    if (helper_) {
      QCoro::Task<bool> stop = helper_->stopHelperCore();
      co_await withTimeLimit<bool>(clock_, kHelperStopLimit, std::move(stop));
    }
  } catch (...) {
    // The helper stops its core by itself when the client is gone.
  }
}

void ExitHandler::closeWindowAtExit() {
  if (windowClosed_) return;
  // Set before the hook runs, so neither a nested call nor a later one destroys the window twice,
  // even when the hook throws.
  windowClosed_ = true;
  try {
    if (hooks_.destroyWindow) hooks_.destroyWindow();
  } catch (...) {
  }
}

CorrelatedTask<void> ExitHandler::run() {
  const LifeWatch life = life_.watch();
  std::exception_ptr error;
  try {
    // Started together; each branch catches its own errors.
    QCoro::Task<void> prefs = savePreferencesAtExit();
    // QCoro tasks start when they are created, so all four are under way before the first
    // co_await, and awaiting them in turn only collects them. The phase lasts as long as its
    // slowest branch, about 12 s, and the next one 3 s.
    QCoro::Task<void> restore = restoreSystemOnExit();
    QCoro::Task<void> guard = shutdownCoreForExit();
    QCoro::Task<void> traffic = saveTrafficAtExit();
    co_await std::move(prefs);
    co_await std::move(restore);
    co_await std::move(guard);
    co_await std::move(traffic);
    if (!life) co_return;
    // The core goes only after the system proxy was given back.
    QCoro::Task<void> core = shutdownCoreAtExit();
    QCoro::Task<void> helper = stopHelperCoreAtExit();
    co_await std::move(core);
    co_await std::move(helper);
  } catch (...) {
    error = std::current_exception();
  }
  if (!life) co_return;
  // The window is closed before the error is passed on, so a failed exit still ends without a
  // window while the waiting callers get the error.
  closeWindowAtExit();
  if (error) std::rethrow_exception(error);
}

}  // namespace vusk
