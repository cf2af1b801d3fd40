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

bool acquireSingleInstanceLock(const std::filesystem::path& path) {
  if (heldLock()) return true;
  try {
    auto lock = platform::acquireSingleInstanceLock(path);
    if (!lock) return false;
    heldLock() = std::move(lock);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<int> singleInstanceExitCode(const std::filesystem::path& path) {
  if (acquireSingleInstanceLock(path)) return std::nullopt;
  return 0;
}

ConnectivityListener::ConnectivityListener(Clock& clock, Callback onChange)
    : clock_(clock), onChange_(std::move(onChange)) {}

ConnectivityListener::~ConnectivityListener() {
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
  previous_ = kinds;
  if (pending_) clock_.cancel(*pending_);
  last_ = kinds;
  pending_ = clock_.schedule(kDebounce, [this] {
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
