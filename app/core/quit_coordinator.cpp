#include "core/quit_coordinator.h"
#include "foundation/error_text.h"

#include <stdexcept>

namespace vusk {

QString quitSourceName(QuitSource source) {
  switch (source) {
    case QuitSource::tray:
      return QStringLiteral("tray");
    case QuitSource::windowClose:
      return QStringLiteral("windowClose");
    case QuitSource::appTerminate:
      return QStringLiteral("appTerminate");
    case QuitSource::updater:
      return QStringLiteral("updater");
    case QuitSource::shutdown:
      return QStringLiteral("shutdown");
    case QuitSource::disclaimer:
      return QStringLiteral("disclaimer");
    case QuitSource::cacheCorrupt:
      return QStringLiteral("cacheCorrupt");
  }
  return QStringLiteral("unknown");
}

QString quitErrorText(const std::exception_ptr& error) { return exceptionText(error); }

QuitCoordinator::QuitCoordinator(Clock& clock, Hooks hooks)
    : clock_(clock), hooks_(std::move(hooks)) {}

void QuitCoordinator::log(const QString& line) const {
  if (hooks_.log) hooks_.log(line);
}

bool QuitCoordinator::prepareQuitPrompt() {
  systemTerminateSeen_ = false;
  return true;
}

QCoro::Task<void> QuitCoordinator::quitOnce(QuitSource source) {
  if (source == QuitSource::appTerminate && asking_) {
    systemTerminateSeen_ = true;
    log(QStringLiteral("[quit] 退出流程进行中又来了系统终止,先取消它(之后由 App 自己退出)"));
  }
  if (!running_) {
    SharedResult<void> result;
    running_ = result;
    { auto detached = detail::driveInto<void>(runQuit(source), result); }
  }
  SharedResult<void> running = *running_;
  co_await running;
}

CorrelatedTask<void> QuitCoordinator::runQuit(QuitSource source) {
  const LifeWatch life = life_.watch();
  log(QStringLiteral("[quit] 退出(来源 ") + quitSourceName(source) + QStringLiteral(")"));
  try {
    if (hooks_.recordQuitIntent) hooks_.recordQuitIntent();
  } catch (...) {
    log(QStringLiteral("[quit] 记录退出意图失败(继续): ") +
        quitErrorText(std::current_exception()));
  }
  const bool skipDisconnect = source == QuitSource::shutdown || source == QuitSource::updater;
  auto connected = [this] { return hooks_.isConnected && hooks_.isConnected(); };
  if (!skipDisconnect) {
    std::optional<QCoro::Task<void>> restart;
    if (connected() && hooks_.pendingRestart) restart = hooks_.pendingRestart();
    if (restart) {
      asking_ = true;
      if (prepareQuitPrompt()) {
        log(QStringLiteral("[quit] 有进行中的内核重启,等它结束再断开(最多 %1s)")
                .arg(kRestartWaitLimit.count() / 1000));
        std::exception_ptr error;
        try {
          QCoro::Task<void> waiting = std::move(*restart);
          co_await withTimeLimit<void>(clock_, kRestartWaitLimit, std::move(waiting));
        } catch (...) {
          error = std::current_exception();
        }
        if (!life) co_return;
        if (error) log(QStringLiteral("[quit] 等进行中的操作: ") + quitErrorText(error));
      }
      asking_ = false;
    }
    while (connected()) {
      std::exception_ptr error;
      try {
        if (!hooks_.disconnect) throw std::runtime_error("no disconnect");
        QCoro::Task<void> attempt = hooks_.disconnect();
        co_await withTimeLimit<void>(clock_, kDisconnectLimit, std::move(attempt));
      } catch (...) {
        error = std::current_exception();
      }
      if (!life) co_return;
      if (error) log(QStringLiteral("[quit] 断开失败/超时: ") + quitErrorText(error));
      if (!connected()) break;
      asking_ = true;
      QuitChoice choice = QuitChoice::quitAnyway;
      if (prepareQuitPrompt()) {
        std::exception_ptr askError;
        try {
          if (!hooks_.askQuitChoice) throw std::runtime_error("no dialog");
          QCoro::Task<QuitChoice> asked = hooks_.askQuitChoice(source);
          choice = co_await std::move(asked);
        } catch (...) {
          askError = std::current_exception();
        }
        if (!life) co_return;
        if (askError) {
          log(QStringLiteral("[quit] 询问失败,按仍然退出处理: ") + quitErrorText(askError));
          choice = QuitChoice::quitAnyway;
        }
      }
      asking_ = false;
      if (choice == QuitChoice::quitAnyway) {
        log(QStringLiteral("[quit] 用户选择仍然退出"));
        break;
      }
      log(QStringLiteral("[quit] 用户选择重试断开"));
    }
  }
  if (hooks_.exitHandler) {
    QCoro::Task<void> exit = hooks_.exitHandler();
    co_await std::move(exit);
  }
}

}  // namespace vusk
