#pragma once

// The panel account's holders in the application's state container: the current user and
// subscription of the panel (empty until the account session fills them after sign-in, emptied
// at sign-out), and the subscription import and node-change watcher services the account uses.

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "models/profile.h"
#include "subscription/node_change_watcher.h"
#include "subscription/profile_import_service.h"

namespace vusk::board {

extern const state::HolderDef<std::optional<DomainUser>> domainUserProvider;
extern const state::HolderDef<std::optional<DomainSubscription>> domainSubscriptionProvider;

// --- the two services of the subscription side, built on first read and kept for the process ---

// What the import holder is built with (set by the application before the first read).
struct ProfileImportWiring {
  Clock* clock = nullptr;  // none: the system clock
  ProfileImportService* service = nullptr;
  // The app's one notifier over that service, handed out instead of a new one (not owned: it
  // outlives the wiring); none: the holder makes its own.
  ProfileImportNotifier* notifier = nullptr;
};
void setProfileImportWiring(ProfileImportWiring wiring);

// The import notifier and its current progress; the notifier's changes replace the progress.
struct ProfileImportHandle {
  std::shared_ptr<ProfileImportNotifier> notifier;
  ImportProgress progress;
  bool operator==(const ProfileImportHandle&) const = default;
};
// Reading it before the wiring has a service fails with "profile import is not wired" (a later
// read after wiring builds it).
extern const state::HolderDef<ProfileImportHandle> profileImportProvider;

// What the node-change watcher is built with.
struct NodeWatcherWiring {
  Clock* clock = nullptr;  // none: the system clock
  // The panel's fingerprint and server-list requests.
  NodesFingerprintRequests requests;
  // Whether the panel SDK is initialised (none: the process-wide BoardSDK's state).
  std::function<bool()> sdkInitialized;
  // The silent refresh of the current profile; true when it re-pulled.
  std::function<QCoro::Task<bool>()> refreshCurrentProfileSilently;
  // The current profile, none without one.
  std::function<std::optional<Profile>()> currentProfile;
  // A uniform whole number from 0 to `max` (none: the process's random generator).
  std::function<int(int)> randomUpTo;
};
void setNodeWatcherWiring(NodeWatcherWiring wiring);

// Whether the profile is due for the stale refresh: it has a subscription URL and its last
// update is at least an hour old. False without a profile or update time.
bool currentProfileIsStale(const std::optional<Profile>& profile, const QDateTime& now);
// The stale refresh re-pulls a due profile at most once within this span.
inline constexpr Millis kStaleRefreshSpacing{1'200'000};

extern const state::HolderDef<std::shared_ptr<NodeChangeWatcher>> nodeChangeWatcher;

}  // namespace vusk::board
