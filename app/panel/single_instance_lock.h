#pragma once

// One client per user data folder: the boot takes an exclusive lock on "Vusk.lock" and a second
// process gives up. The lock is an OS lock on the open file (flock through the platform layer),
// so a file left behind by a crashed client does not block the next start.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>

#include "foundation/clock.h"
#include "panel/connectivity_source.h"

namespace vusk::board {

inline constexpr const char* kSingleInstanceLockFile = "Vusk.lock";

// "Vusk.lock" in the client's data folder.
std::filesystem::path singleInstanceLockPath();

// What taking the lock came to: taken (now or earlier), held by another running copy, or not to
// be had at all because the lock file cannot be created or opened (a data folder that cannot be
// written, a full disk): `reason` then says why and `folder` names the data folder.
struct InstanceLockOutcome {
  enum State { acquired, heldByAnother, unavailable };
  State state = acquired;
  QString reason;
  QString folder;
};
InstanceLockOutcome takeSingleInstanceLock(
    const std::filesystem::path& path = singleInstanceLockPath());
// True when this process holds the lock (taken now or earlier); never fails. The lock stays held
// until the process ends.
bool acquireSingleInstanceLock(const std::filesystem::path& path = singleInstanceLockPath());
// The boot's use: none when the lock was taken; 0, the exit code of a second instance, when
// another copy holds it; 1 when the lock file cannot be had.
std::optional<int> singleInstanceExitCode(
    const std::filesystem::path& path = singleInstanceLockPath());

namespace detail {
// Lets go of the lock this process holds (tests: the next start takes its own).
void releaseSingleInstanceLockForTest();
}  // namespace detail

// Passes connectivity changes to its owner, calmed: only the last change of a burst arrives,
// 800 ms after it.
class ConnectivityListener {
 public:
  using Callback = std::function<void(const QStringList& kinds)>;
  static constexpr Millis kDebounce{800};

  ConnectivityListener(Clock& clock, Callback onChange);
  ~ConnectivityListener();
  ConnectivityListener(const ConnectivityListener&) = delete;
  ConnectivityListener& operator=(const ConnectivityListener&) = delete;

  // Subscribes to the source's reports (once; the source outlives the listener). A source that
  // cannot report is logged and ignored.
  void watchConnectivity(ConnectivitySource& source);
  // The change handler: restarts the delay with this change.
  void onConnectivityChanged(const QStringList& kinds);
  // The error handler: logged and ignored.
  void onConnectivityError(const QString& error);

 private:
  void notifyConnectivityChange();

  Clock& clock_;
  Callback onChange_;
  std::optional<Clock::TimerId> pending_;
  QStringList last_;
  std::optional<QStringList> previous_;
  ConnectivitySource* source_ = nullptr;
};

}  // namespace vusk::board
