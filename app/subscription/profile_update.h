#pragma once

// Updating a stored profile from a fresh download: the old file is kept as ".bak" while the
// update runs and comes back when the core refuses the new content; an update whose content
// did not change (same canonical fingerprint) leaves the running core alone. Automatic updates
// run every profile that is due (6 hours) with an exponential back-off after failures.

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "models/profile.h"
#include "subscription/serial_task_queue.h"

namespace vusk::state {
class Container;
}

namespace vusk {

class ProfileFileStore;
class CoreApplyHook;
class NodeChangeWatcher;

// The configuration as canonical JSON text (keys sorted, so key order and formatting do not
// count) with duplicated nodes (same settings under another name) dropped from "proxies" and
// from every group; none when the text is not a YAML map.
std::optional<QString> dropDuplicateProxies(const QString& text);
// Characters of the canonical text, ":" and its SHA-256 in hex; none for an empty text.
std::optional<QString> contentFingerprintOf(const QString& text);

// 20 minutes x 2^min(n-1, 5), at most 360 minutes; zero for n < 1.
Millis autoUpdateBackoff(int failures);

class ProfileUpdater {
 public:
  using Downloader = std::function<QCoro::Task<Profile>(Profile)>;

  static constexpr Millis kAutoUpdateInterval{6LL * 3600 * 1000};
  static constexpr Millis kUpdateLimit{300'000};

  // `defaultDownloader`: the profile download of the orchestration (downloadProfileSubscription).
  ProfileUpdater(Clock& clock, state::Container& container, ProfileFileStore& files,
                 CoreApplyHook& core, Downloader defaultDownloader,
                 std::function<void(const QString&, const QString&)> reportIssue = {});
  ~ProfileUpdater();

  // The watcher whose fingerprint each update takes (primed before, committed or dropped after).
  void setNodeWatcher(NodeChangeWatcher* watcher) { watcher_ = watcher; }

  std::optional<QString> profileContentFingerprint(const std::string& profileId);
  // Queued behind the previous update of the same profile.
  QCoro::Task<void> updateProfile(Profile profile, Downloader downloader = {});
  QCoro::Task<void> updateProfileFromDownload(Profile profile, Downloader downloader);
  bool commitProfileUpdate(const Profile& downloaded);

  // The plan guard's refresh of the current profile: through the subscribe URL pool
  // (`viaPool`), and when that fails through the default downloader. Never fails.
  QCoro::Task<void> refreshSubscriptionViaPool(Downloader viaPool);

  // Returns at once when a run is in flight.
  QCoro::Task<void> runAutoUpdateOnce();
  QCoro::Task<void> autoUpdateProfiles();

  struct FailureRecord {
    int count = 0;
    QDateTime at;
  };
  const std::map<std::string, FailureRecord>& failureRecords() const { return failures_; }

 private:
  Clock* clock_;
  state::Container* container_;
  ProfileFileStore* files_;
  CoreApplyHook* core_;
  Downloader defaultDownloader_;
  NodeChangeWatcher* watcher_ = nullptr;
  std::function<void(const QString&, const QString&)> reportIssue_;
  std::map<std::string, std::shared_ptr<SerialTaskQueue>> queues_;
  std::map<std::string, FailureRecord> failures_;
  bool autoRunInFlight_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
