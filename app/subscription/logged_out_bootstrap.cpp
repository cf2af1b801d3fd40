/*
 * Funnels requests through one loop that runs the bootstrap a pass at a time. A request during a
 * sign-in is deferred, and one during a pass asks the loop for another. A pass tests for a profile
 * or a connection again before it hands the core a configuration, since either may appear while it
 * is suspended. The coroutines hold a shared copy of the alive flag, which the destructor clears,
 * and test it after an await before they touch members again.
 */
#include "subscription/logged_out_bootstrap.h"

#include <exception>

#include "foundation/logger.h"

namespace vusk {

namespace {
void bootLog(const QString& text) { appLog(QStringLiteral("[bootstrap] ") + text); }
}  // namespace

LoggedOutBootstrap::LoggedOutBootstrap(BootstrapHooks hooks) : hooks_(std::move(hooks)) {}

LoggedOutBootstrap::~LoggedOutBootstrap() { *alive_ = false; }

void LoggedOutBootstrap::trackLoginInFlight(bool started) {
  if (started) {
    ++loginsInFlight_;
    return;
  }
  if (loginsInFlight_ > 0) --loginsInFlight_;
  // With two sign-ins under way and a request deferred, the first end leaves the count at 1 and
  // does nothing; the second reaches 0 and starts the request. QCoro tasks start when called, so
  // dropping the returned task does not stop the run.
  if (loginsInFlight_ == 0 && deferred_) {
    deferred_ = false;
    requestLoggedOutBootstrap();
  }
}

QCoro::Task<void> LoggedOutBootstrap::requestLoggedOutBootstrap() {
  if (loginsInFlight_ >= 1) {
    deferred_ = true;
    co_return;
  }
  if (running_) {
    rerun_ = true;
    co_return;
  }
  running_ = true;
  auto alive = alive_;
  for (;;) {
    // Cleared before the pass, not after it, so that a request arriving while the pass is
    // suspended is still seen at the loop's end.
    rerun_ = false;
    std::exception_ptr failure;
    try {
      co_await bootstrapWhileLoggedOut();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) {
      // Without this reset before the rethrow, later requests would only set rerun_ and no pass
      // would ever start again.
      running_ = false;
      std::rethrow_exception(failure);
    }
    if (!rerun_) break;
  }
  running_ = false;
}

QCoro::Task<void> LoggedOutBootstrap::bootstrapWhileLoggedOut() {
  ++runs_;
  // An unset hook counts as "no", so with neither hook wired the app is taken as idle.
  auto idle = [this] {
    const bool profile = hooks_.hasCurrentProfile && hooks_.hasCurrentProfile();
    const bool connected = hooks_.isConnected && hooks_.isConnected();
    return !profile && !connected;
  };
  auto alive = alive_;
  std::exception_ptr failure;
  try {
    if (!idle()) co_return;
    bool haveConfig = false;
    if (hooks_.haveLoggedOutConfig) {
      // A coroutine lambda reads its captures from the closure object. The copy in this frame
      // keeps them alive during the await even if hooks_ is destroyed; the other awaited hooks are
      // copied for the same reason.
      auto have = hooks_.haveLoggedOutConfig;
      haveConfig = co_await have();
      if (!*alive) co_return;
    }
    if (!haveConfig) {
      if (hooks_.lastStartHadUserNodes && hooks_.lastStartHadUserNodes()) {
        if (!idle() || !hooks_.setupCore) co_return;
        auto setup = hooks_.setupCore;
        const QString ignored = co_await setup(false);
        if (!*alive) co_return;
        bootLog(QStringLiteral("已登出且没有内置代理:内核已停,不留上一个账号的节点"));
      } else if (!noProxyLogged_ && hooks_.remoteConfigReady && hooks_.remoteConfigReady()) {
        // Set only once the remote configuration is ready, so earlier passes do not use up the
        // single log line.
        noProxyLogged_ = true;
        bootLog(QStringLiteral(
            "OSS 里没有节点格式的内置代理(没配或配的是 socks5 地址),未登录时不起内核"));
      }
      co_return;
    }
    if (!idle() || !hooks_.setupCore) co_return;
    auto setup = hooks_.setupCore;
    const QString error = co_await setup(true);
    if (!*alive) co_return;
    if (!error.isEmpty()) {
      bootLog(QStringLiteral("起核失败(不影响登录,只是没有内置代理兜底): ") + error.left(200));
    } else {
      bootLog(QStringLiteral("未登录:内核已带内置代理入口启动"));
    }
    // A profile that appeared while the core was starting would otherwise be left with the
    // logged-out configuration just handed over.
    if (hooks_.hasCurrentProfile && hooks_.hasCurrentProfile()) {
      bootLog(QStringLiteral("起核期间已登录,重新套用订阅配置"));
      if (hooks_.requestApplyProfile) hooks_.requestApplyProfile();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A failure ends here as a log line, so the request loop sees a normal return and still honours
  // rerun_.
  if (failure) {
    QString text = QStringLiteral("unknown error");
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    bootLog(QStringLiteral("跳过: ") + text);
  }
}

QCoro::Task<void> LoggedOutBootstrap::clearCoreAfterCancelledImport() {
  try {
    // Each step has its own try block, so a failed delete or disconnect does not keep the
    // bootstrap from being requested.
    if (hooks_.deleteRunningConfig) hooks_.deleteRunningConfig();
  } catch (...) {
  }
  auto alive = alive_;
  try {
    if (hooks_.disconnect) {
      auto disconnect = hooks_.disconnect;
      co_await disconnect();
    }
  } catch (...) {
  }
  if (!*alive) co_return;
  try {
    co_await requestLoggedOutBootstrap();
  } catch (...) {
  }
}

}  // namespace vusk
