#pragma once

// What the core's owner knows about its core at one moment: whether it runs and how it was
// started, the session's listener, the settings the running core was given, and the self-heal
// watch. A value: the owner hands out a fresh copy and tells its listeners when it changed.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "models/proxy_group.h"

namespace vusk {

struct CoreRunState {
  // --- the core ---
  // A core instance exists and its state is running.
  bool coreRunning = false;
  // The core runs, or is to run, through the privileged helper service.
  bool useHelper = false;
  // Cores launched so far (fall-backs included).
  int coreStarts = 0;
  // Configuration setups the latest-wins runner started.
  int setupRuns = 0;
  // The app is quitting: no new core is started.
  bool exiting = false;

  // --- the last start ---
  // The started configuration held only the built-in API nodes.
  bool lastStartApiOnly = false;
  // It was not API-only and had proxies or proxy providers.
  bool lastStartHadRealNodes = false;
  // "running_config.yaml" in the core's home folder; empty before the first start.
  QString runningConfigPath;
  // The mixed port used instead of a busy configured one.
  std::optional<int> usedMixedPort;
  // The mixed port the running core listens on.
  std::optional<int> mixedPortInUse;
  // The "dns" map of the configuration the core was last set up with.
  std::optional<Json> dnsBlock;
  // The fingerprint and parameters of the configuration the running core has (none once they
  // no longer match it, so that the next setup restarts the core).
  std::optional<QString> appliedFingerprint;
  std::shared_ptr<const SetupParams> appliedParams;

  // --- TUN and the session's listener ---
  // The running configuration asks for TUN (cleared by a fall-back to the system proxy).
  bool tunWanted = false;
  // The "tun" block of the configuration as last written.
  QJsonObject tunBlock;
  bool listenerActive = false;
  // Bumped by every listener stop.
  std::uint64_t listenerEpoch = 0;
  // The listener epoch at which a TUN start fell back to the system proxy.
  std::optional<std::uint64_t> tunDegradedEpoch;

  // --- mode and IPv6 ---
  std::optional<QString> mode;
  // A mode chosen while no core ran, applied at the next start.
  std::optional<QString> pendingMode;
  std::optional<bool> ipv6Intent;
  // The "ipv6" value the running core loaded.
  std::optional<bool> loadedIpv6;
  // The last full reload failed by a reply time-out.
  bool lastReloadTimedOut = false;

  // --- self-heal ---
  // The first crash since the core last ran.
  std::optional<QDateTime> selfHealStartedAt;
  bool deadCoreWatchdogArmed = false;

  bool helperCoreRunning() const { return useHelper && coreRunning; }

  bool operator==(const CoreRunState&) const = default;
};

}  // namespace vusk
