#pragma once

// What the connection controller asks of the modules above and beside it, as small interfaces
// that those modules implement. The controller gets them through its constructor; each one it
// needs must be there, so a seam left unwired fails at construction instead of doing nothing.

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/clash_config.h"
#include "models/enums.h"
#include "models/profile.h"
#include "models/proxy_group.h"

namespace vusk {

// The plan guard around a connection (the subscription module's guard service).
class ConnectGuard {
 public:
  virtual ~ConnectGuard() = default;
  // False blocks the connect; the guard has logged it and, when the user started the connect,
  // shown its dialog.
  virtual QCoro::Task<bool> guardAllowsVpnStart(bool interactive) = 0;
  // The expiry timer and the periodic account refresh while connected.
  virtual void startSubscriptionGuard() = 0;
  virtual void stopSubscriptionGuard() = 0;
};

// The subscription import that makes a URL the current profile.
class SubscriptionImporter {
 public:
  virtual ~SubscriptionImporter() = default;
  // False when the import failed; never throws.
  virtual QCoro::Task<bool> importSubscription(QString url, bool forceRefresh) = 0;
};

// The re-application of the current profile that the profile pages and imports share (it comes
// back to the controller's applyProfileNow with its own extras around it).
class ProfileReapplier {
 public:
  virtual ~ProfileReapplier() = default;
  virtual QCoro::Task<void> reapplyCurrentProfile(bool silent) = 0;
};

// The stored profiles and the signed-in account's subscription, as the connect road and the
// recovery from an unreadable subscription need them.
class ProfileSource {
 public:
  virtual ~ProfileSource() = default;
  // Re-downloads the profile when its file is missing and it has a URL.
  virtual QCoro::Task<void> refreshProfileIfMissing(Profile profile) = 0;
  // Modification time (ms) of the profile's file, none when it has none.
  virtual std::optional<std::int64_t> profileFileModifiedMs(const Profile& profile) = 0;
  // The error is the one of a stored subscription that can no longer be deciphered or read.
  virtual bool isProfileDecryptError(std::exception_ptr error) = 0;
  // The subscribe URL of the signed-in account's subscription, none while not known.
  virtual std::optional<QString> subscribeUrl() = 0;
  // Signed out, not loading, no import running and the current profile has a link: removes
  // that profile (and its data), makes another current or disconnects. True when it did.
  virtual QCoro::Task<bool> dropUndecryptableSubscription() = 0;
  // The subscription re-pull of the current profile; an exception is a failure.
  virtual QCoro::Task<void> repullSubscription() = 0;
};

// The configuration builder.
class SetupBuilder {
 public:
  virtual ~SetupBuilder() = default;
  // The start parameters for the user's settings.
  virtual QCoro::Task<SetupParams> buildSetupParams(ClashConfig clash) = 0;
  // Forgets the cached configuration state, so that the next apply is a full setup.
  virtual void invalidateCoreConfigCache() = 0;
};

// The TUN readiness step: the privileged helper's preparation.
class TunReadiness {
 public:
  virtual ~TunReadiness() = default;
  // Shared by concurrent callers; sets realTunEnableProvider to the TUN state really in force
  // and answers false when it ended in error.
  virtual QCoro::Task<bool> installHelperOnce(bool tunWanted) = 0;
};

// The machine's network, as the node-failure handling asks about it.
class NetworkReachability {
 public:
  virtual ~NetworkReachability() = default;
  // The platform's connection types within 3 s: true unless only none or vpn (true also on
  // an error or the time-out).
  virtual QCoro::Task<bool> isNetworkReachable() = 0;
};

// The signed-in account, as the no-nodes message needs it.
class AccountStatus {
 public:
  virtual ~AccountStatus() = default;
  // Why the signed-in account has no nodes.
  virtual VeltraEmptyReason accountBlockReason() = 0;
};

// The user's settings that the controller and its settings watcher read.
class ControllerPreferences {
 public:
  virtual ~ControllerPreferences() = default;
  // The app's preference "vusk_use_local_dns".
  virtual bool useLocalDns() = 0;
  // The user's core log level is debug (debug lines reach the file only then).
  virtual bool userCoreLogLevelIsDebug() = 0;
  // Saves the settings document once changes have been quiet for a moment.
  virtual void scheduleSavePreferences() = 0;
};

// The core log's way to the in-app log list.
class CoreLogForwarding {
 public:
  virtual ~CoreLogForwarding() = default;
  // Forwards the core's log lines to the message bus and opens the log stream.
  virtual void startCoreLogForwarding() = 0;
};

// What the settings pages ask of the connection controller (the app controller implements it).
class SettingsControl {
 public:
  virtual ~SettingsControl() = default;
  // The debounced re-application of the current profile.
  virtual void applyProfile(bool silent) = 0;
  // The re-application at once, awaited.
  virtual QCoro::Task<void> runApplyProfile(bool silent) = 0;
  virtual void setTunEnabled(bool enable) = 0;
  // A guarded setup once the settings changes have been quiet for the debounce delay.
  virtual void scheduleCoreSetup() = 0;
  // The VPN session is connected.
  virtual bool isVpnConnected() = 0;
};

}  // namespace vusk
