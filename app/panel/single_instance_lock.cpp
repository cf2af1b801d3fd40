/*
 * Holds two independent helpers. The first takes an exclusive file lock and turns the outcome into
 * a yes or no or a process exit code; the lock object sits in one static slot, which is what keeps
 * the lock held. The second debounces connectivity reports with a single clock timer and passes on
 * the latest one.
 */
#include "panel/single_instance_lock.h"

#include <memory>

#include "foundation/app_directories.h"
#include "foundation/logger.h"
#include "platform/files.h"
#include "platform/single_instance.h"

namespace vusk::board {
namespace {
std::unique_ptr<platform::FileLock>& heldLock() {
  static std::unique_ptr<platform::FileLock> lock;
  return lock;
}
}  // namespace

std::filesystem::path singleInstanceLockPath() {
  return appDirectories().appSupportPath() / kSingleInstanceLockFile;
}

InstanceLockOutcome takeSingleInstanceLock(const std::filesystem::path& path) {
  // A default outcome already says `acquired`, so a repeated call succeeds at once without
  // touching the file, whatever path it names; `folder` stays empty then.
  if (heldLock()) return {};
  InstanceLockOutcome out;
  out.folder = QString::fromStdString(path.parent_path().string());
  try {
    platform::Status why;
    auto lock = platform::acquireSingleInstanceLock(path, &why);
    if (lock) {
      heldLock() = std::move(lock);
      out.state = InstanceLockOutcome::acquired;
      return out;
    }
    // Only the lock-violation code means that another process holds the lock; any other failure is
    // reported as unavailable.
    out.state = why.code == platform::win32::kLockViolation ? InstanceLockOutcome::heldByAnother
                                                             : InstanceLockOutcome::unavailable;
    out.reason = QString::fromStdString(why.message);
  } catch (const std::exception& e) {
    out.state = InstanceLockOutcome::unavailable;
    out.reason = QString::fromUtf8(e.what());
  }
  return out;
}

bool acquireSingleInstanceLock(const std::filesystem::path& path) {
  return takeSingleInstanceLock(path).state == InstanceLockOutcome::acquired;
}

std::optional<int> singleInstanceExitCode(const std::filesystem::path& path) {
  switch (takeSingleInstanceLock(path).state) {
    case InstanceLockOutcome::acquired:
      return std::nullopt;
    case InstanceLockOutcome::heldByAnother:
      return 0;
    case InstanceLockOutcome::unavailable:
      break;
  }
  return 1;
}

namespace detail {
void releaseSingleInstanceLockForTest() { heldLock().reset(); }
}  // namespace detail

ConnectivityListener::ConnectivityListener(Clock& clock, Callback onChange)
    : clock_(clock), onChange_(std::move(onChange)) {}

ConnectivityListener::~ConnectivityListener() {
  // Both the subscription and the timer hold `this`, so both must be ended before the members go.
  if (source_) source_->unsubscribe();
  if (pending_) clock_.cancel(*pending_);
}

void ConnectivityListener::watchConnectivity(ConnectivitySource& source) {
  if (source_) return;
  source_ = &source;
  source.subscribe([this](const QStringList& kinds) { onConnectivityChanged(kinds); },
                   [this](const QString& error) { onConnectivityError(error); });
}

void ConnectivityListener::onConnectivityChanged(const QStringList& kinds) {
  // The platform stream does not repeat an unchanged report.
  if (previous_ && *previous_ == kinds) return;
  // Reached only by a report that differs from the one before. Wifi at 0 ms, mobile at 500 ms and
  // mobile again at 700 ms give one call, at 1300 ms, with mobile: the repeat does not restart the
  // delay.
  previous_ = kinds;
  if (pending_) clock_.cancel(*pending_);
  last_ = kinds;
  pending_ = clock_.schedule(kDebounce, [this] {
    // Cleared before the callback runs, so a report made from within it does not cancel a timer
    // that has already fired.
    pending_.reset();
    notifyConnectivityChange();
  });
}

void ConnectivityListener::onConnectivityError(const QString& error) {
  appLog(QStringLiteral("[connectivity] 网络状态监听报错(已忽略,换网重连降级为兜底路径): ") +
         error);
}

void ConnectivityListener::notifyConnectivityChange() {
  if (onChange_) onChange_(last_);
}

}  // namespace vusk::board
