#include "panel/remote_config_refresh.h"

#include <cstdio>

#include "foundation/preferences_store.h"
#include "panel/board_config.h"
#include "panel/panel_errors.h"

namespace vusk::board {

Millis remoteConfigRetryDelay(int failureCount) {
  if (failureCount < 1) return Millis(0);
  const int m = std::min(failureCount, 4);
  const qint64 minutes = std::min<qint64>(5LL << (m - 1), 30);
  return std::chrono::minutes(minutes);
}

RemoteConfigRefresher::RemoteConfigRefresher(Clock& clock, PreferencesStore& prefs,
                                             std::function<BoardConfig*()> board)
    : clock_(clock), prefs_(prefs), board_(std::move(board)) {}

QCoro::Task<void> RemoteConfigRefresher::runRemoteConfigRefreshOnce(Job job) {
  if (!state_.inFlight) {
    auto run = [](RemoteConfigRefresher* self, LifeWatch life, Job j) -> QCoro::Task<bool> {
      std::exception_ptr failure;
      try {
        co_await j();
      } catch (...) {
        failure = std::current_exception();
      }
      if (!life) throw OwnerGoneError();
      if (!failure) {
        self->state_.lastSuccessAt = self->clock_.now();
        self->state_.failureCount = 0;
        self->state_.lastFailureAt.reset();
      } else {
        self->state_.failureCount += 1;
        self->state_.lastFailureAt = self->clock_.now();
      }
      self->state_.inFlight.reset();
      if (failure) std::rethrow_exception(failure);
      co_return true;
    };
    auto started = startTask<bool>(run(this, life_.watch(), std::move(job)));
    // A job that ended without waiting has been recorded already and is in flight no more.
    if (!started->done) state_.inFlight = started;
    (void)co_await resultOf<bool>(started);
    co_return;
  }
  (void)co_await resultOf<bool>(state_.inFlight);
}

bool RemoteConfigRefresher::isRemoteConfigRefreshDue(Millis interval) const {
  const QDateTime now = clock_.now();
  if (state_.lastSuccessAt && now >= *state_.lastSuccessAt &&
      state_.lastSuccessAt->msecsTo(now) < interval.count())
    return false;
  if (!state_.lastFailureAt) return true;
  if (now < *state_.lastFailureAt) return true;
  if (state_.lastFailureAt->msecsTo(now) < remoteConfigRetryDelay(state_.failureCount).count())
    return false;
  return true;
}

QCoro::Task<std::optional<bool>> RemoteConfigRefresher::refreshRemoteConfigIfDue(Millis interval,
                                                                                 Job job) {
  if (!state_.inFlight && !isRemoteConfigRefreshDue(interval)) co_return std::nullopt;
  bool ok = true;
  try {
    co_await runRemoteConfigRefreshOnce(std::move(job));
  } catch (const std::exception&) {
    ok = false;
  }
  co_return ok;
}

RemoteConfigRefresher::Job RemoteConfigRefresher::defaultJob() {
  return [this]() -> QCoro::Task<void> {
    BoardConfig* board = board_();
    if (!board)
      throw StateError(QStringLiteral("BoardConfig not initialized. Call initialize() first."));
    const LifeWatch life = life_.watch();
    co_await board->refreshBoardConfig();
    if (!life) co_return;
    co_await persistRemoteConfigSnapshot();
  };
}

QCoro::Task<std::optional<bool>> RemoteConfigRefresher::autoRefreshRemoteConfig(Millis interval,
                                                                                QString reason) {
  BoardConfig* board = board_();
  if (!board) co_return std::nullopt;
  if (!board->parsedConfiguration() && !state_.lastSuccessAt && !state_.lastFailureAt)
    co_return std::nullopt;
  const LifeWatch life = life_.watch();
  const auto r = co_await refreshRemoteConfigIfDue(interval, defaultJob());
  if (!life) co_return std::nullopt;
  if (r) {
    if (BoardConfig* b = board_())
      b->logBoardConfigInfo(QStringLiteral("自动拉 OSS(") + reason + QStringLiteral("): ") +
                            (*r ? QStringLiteral("成功")
                                : QStringLiteral("失败,已连续 ") +
                                      QString::number(state_.failureCount) +
                                      QStringLiteral(" 次")));
  }
  co_return r;
}

QCoro::Task<void> RemoteConfigRefresher::refreshRemoteConfigNow() {
  if (!board_())
    throw StateError(QStringLiteral("BoardConfig not initialized. Call initialize() first."));
  co_await runRemoteConfigRefreshOnce(defaultJob());
}

QCoro::Task<void> RemoteConfigRefresher::persistRemoteConfigSnapshot() {
  BoardConfig* board = board_();
  if (!board || !board->rawConfig()) co_return;
  QString failure;
  try {
    if (allowedPanelDomains(*board).isEmpty()) co_return;
    Json snap = Json::object();
    snap["data"] = *board->rawConfig();
    snap["timestamp"] = clock_.nowMs();
    co_await prefs_.prefsSetString(QString::fromLatin1(prefkey::kConfigSnapshot),
                                   QString::fromStdString(snap.dump()));
    co_return;
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  const QString line =
      QStringLiteral("[BoardConfig] persistSnapshot 失败（可能 OSS 配置超 SP 容量）: ") + failure;
  std::fprintf(stdout, "%s\n", line.toUtf8().constData());
}

}  // namespace vusk::board
