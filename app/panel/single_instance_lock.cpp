#include "panel/single_instance_lock.h"

#include <QNetworkInformation>
#include <QObject>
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
  if (pending_) clock_.cancel(*pending_);
}

void ConnectivityListener::watchConnectivity() {
  if (watching_) return;
  watching_ = true;
  if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) {
    onConnectivityError(QStringLiteral("no connectivity backend on this platform"));
    return;
  }
  QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged,
                   QNetworkInformation::instance(), [this](QNetworkInformation::Reachability r) {
                     QStringList kinds;
                     switch (r) {
                       case QNetworkInformation::Reachability::Online:
                         kinds << QStringLiteral("online");
                         break;
                       case QNetworkInformation::Reachability::Site:
                         kinds << QStringLiteral("site");
                         break;
                       case QNetworkInformation::Reachability::Local:
                         kinds << QStringLiteral("local");
                         break;
                       case QNetworkInformation::Reachability::Disconnected:
                         kinds << QStringLiteral("none");
                         break;
                       default:
                         kinds << QStringLiteral("unknown");
                         break;
                     }
                     onConnectivityChanged(kinds);
                   });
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
