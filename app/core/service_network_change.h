#pragma once

// The network-change handler of the service-mode entry point: it talks to the core through a
// controller client directly (flush DNS, close connections on a switch, re-probe the proxy
// providers 2 s later) and tells the native side about IPv6 over the method channel "vpn".
// Every controller call gives false instead of failing; the IPv6 step's errors are logged and
// wait for the next change.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/proxy_groups.h"
#include "foundation/clock.h"
#include "models/config.h"

namespace vusk {

class ControllerClient;
class PreferencesStore;

namespace platform {
class MethodChannel;
}

inline constexpr const char* kIpv6RebuildPortName = "vusk_ipv6_rebuild_v1";

// The process-wide registry of message ports by name (a receiver registers a function that takes
// the message text).
class PortNameRegistry {
 public:
  using Port = std::function<void(const QString& message)>;
  void registerPort(const QString& name, Port port);
  void removePort(const QString& name);
  std::optional<Port> lookup(const QString& name) const;

 private:
  mutable std::mutex mutex_;
  std::map<QString, Port> ports_;
};
PortNameRegistry& portNameRegistry();

// Invokes "setCoreIpv6" {"enable": enable} on the channel "vpn": the answer as a flag (no answer,
// an error or a non-boolean answer counts as false; a reply later than `limit` too). Throws
// std::logic_error when the channel was not set up (null).
QCoro::Task<bool> setCoreIpv6(platform::MethodChannel* channel, bool enable, Clock& clock,
                              Millis limit = Millis{5000});

// The stored settings document as this moment's file holds it (another engine of the app may
// have written it since this one loaded it): none without a store, a document, or on any error.
QCoro::Task<std::optional<Config>> readStoredConfig(PreferencesStore* store);

// The stored settings document's IPv6 override (patchClashConfig.ipv6): none without a store, a
// document, or on any error. The store is reloaded from its file first.
QCoro::Task<std::optional<bool>> readStoredConfigSetting(PreferencesStore* store);

// Sends "ipv6" to the port "vusk_ipv6_rebuild_v1": true when sent, false when no port is
// registered or the port failed.
bool requestIpv6Rebuild();

// Asks the UI engine, when one runs, to judge IPv6 again (requestIpv6Rebuild by default) and
// logs whether it was told. Never throws.
void notifyIpv6Recheck(const std::function<void(const QString&)>& log,
                       const std::function<bool()>& request = {});

class ServiceNetworkChange {
 public:
  static constexpr Millis kProviderReprobeDelay{2000};

  struct Hooks {
    std::function<QCoro::Task<bool>()> detectIpv6Route;
    std::function<QCoro::Task<std::optional<bool>>()> readStoredConfigSetting;
    // The app-wide holder marks the process as running in service mode.
    std::function<bool()> runningInServiceMode;
    std::function<QCoro::Task<bool>(bool enable)> setCoreIpv6;
    std::function<bool()> requestIpv6Rebuild;  // default: the one above
    std::function<void(const QString&)> log;   // default: the app log
  };

  ServiceNetworkChange(Clock& clock, Hooks hooks);
  ~ServiceNetworkChange();
  ServiceNetworkChange(const ServiceNetworkChange&) = delete;
  ServiceNetworkChange& operator=(const ServiceNetworkChange&) = delete;

  // The client is read again when the provider re-probe runs (null then: skipped).
  QCoro::Task<void> serviceNetworkChange(ControllerSource client, bool isSwitch);

  // How many provider re-probes ran to their end (tests).
  int reprobesDone() const { return reprobesDone_; }

 private:
  QCoro::Task<void> reprobeProviders(ControllerSource client);
  QCoro::Task<void> rejudgeIpv6();
  void log(const QString& line) const;

  Clock& clock_;
  Hooks hooks_;
  int reprobesDone_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
