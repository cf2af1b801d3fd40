#pragma once

// The second entry of the app, "_service": a native VPN host runs the app logic in an engine of
// its own, without the window. It talks to the core through a control socket and to the host
// through the two-way method channel "vpn", follows the host's network changes with a
// debounced clean-up, and starts the tunnel at once when the host passes "quick".

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <platform/method_channel.h>
#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/proxy_groups.h"
#include "core/service_network_change.h"
#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "models/enums.h"
#include "models/settings_sections.h"

namespace vusk {
class ControllerClient;
class PreferencesStore;
struct GlobalAppState;
}  // namespace vusk

namespace vusk::shell {

// "vpn" carries calls both ways: the app's calls go to the host's handler on the process
// messenger; the host's calls come in on this one, where the bridge keeps its handler.
platform::MethodChannelHub& vpnHostCalls();

// Told of every network change the host reports: the system DNS text ("" when it sent none)
// and the best network's identifier (none when it sent none).
using NetChangeListener =
    std::function<void(const QString& dns, const std::optional<QString>& best)>;

class VpnChannelBridge {
 public:
  explicit VpnChannelBridge(platform::MethodChannelHub& toHost = platform::methodChannels(),
                            platform::MethodChannelHub& fromHost = vpnHostCalls(),
                            std::function<void(const QString&)> log = {});
  ~VpnChannelBridge();
  VpnChannelBridge(const VpnChannelBridge&) = delete;
  VpnChannelBridge& operator=(const VpnChannelBridge&) = delete;

  // The app's side of "vpn" towards the host.
  platform::MethodChannel& channel() { return toHost_; }
  void addListener(NetChangeListener listener);

  // A call from the host: "status" is answered false, "log" is logged as "[vpn-native] " and
  // its text, "networkChanged" goes to every listener; anything else is ignored. A "dns" or
  // "best" that is not a text fails the call.
  void onVpnChannelCall(const std::string& method, const nlohmann::json& arguments,
                        platform::MethodReply reply);

 private:
  void log(const QString& line) const;
  platform::MethodChannel toHost_;
  platform::MethodChannelHub* fromHost_;
  std::function<void(const QString&)> log_;
  std::vector<NetChangeListener> listeners_;
};

// The process-wide bridge, made on first use.
VpnChannelBridge& vpnChannelBridge();
// The bridge when this process runs the service entry, else none.
VpnChannelBridge* bridgeInServiceMode(const GlobalAppState& global);

// The TUN stack of the stored settings as the file holds it now; "mips" without a store, a
// stored document, or on any error.
QCoro::Task<TunStack> readStoredTunStack(PreferencesStore* prefs);

// Sends "start" {"data": the options as one JSON text, "stack" added} and gives the host's
// answer: a truth value, or none for any other answer. No limit: a host that never answers keeps
// it waiting. An error answer is thrown.
QCoro::Task<std::optional<bool>> sendVpnStart(VpnChannelBridge& bridge,
                                              const AndroidVpnOptions& options,
                                              PreferencesStore* prefs);

// Coalesces the host's network notifications: a run starts 1 s after the last one, runs never
// overlap, and a run is waited for at most 15 s; one that outlives that is kept and the next run
// first waits for it, again at most 15 s.
class NetChangeDebouncer {
 public:
  static constexpr Millis kDebounce{1000};
  static constexpr Millis kLimit{15000};
  using Run = std::function<QCoro::Task<void>(bool switched)>;

  NetChangeDebouncer(Clock& clock, Run run, std::function<void(const QString&)> log);
  ~NetChangeDebouncer();
  NetChangeDebouncer(const NetChangeDebouncer&) = delete;
  NetChangeDebouncer& operator=(const NetChangeDebouncer&) = delete;

  void queueNetChange(const std::optional<QString>& best);
  QCoro::Task<void> runNetChangeDebounced();

  bool running() const { return running_; }
  bool hasStalledRun() const { return stalled_ != nullptr; }
  const std::optional<QString>& lastBest() const { return lastBest_; }

 private:
  void log(const QString& line) const;
  Clock& clock_;
  Run run_;
  std::function<void(const QString&)> log_;
  std::optional<QString> lastBest_;
  std::optional<QString> latestBest_;
  bool pending_ = false;
  bool running_ = false;
  std::optional<Clock::TimerId> timer_;
  StartedPtr<bool> stalled_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct ServiceEntryParts {
  Clock* clock = nullptr;
  GlobalAppState* global = nullptr;
  PreferencesStore* prefs = nullptr;
  // The bridge to use in service mode; none: the process-wide one.
  VpnChannelBridge* bridge = nullptr;
  // Each has the app's own step as its default.
  std::function<QCoro::Task<void>(QString suffix)> initLog;
  std::function<QCoro::Task<void>()> loadRuntimeSettings;
  std::function<QCoro::Task<std::filesystem::path>()> appDataDir;
  // The quick start's second read of the settings (document without migration, then the
  // single-key settings).
  std::function<QCoro::Task<void>()> reloadSettings;
  std::function<QCoro::Task<bool>()> detectIpv6Route;
  std::function<bool()> lanBypass;
  // The clean-up after a network change; default: the core's service-mode handler.
  std::function<QCoro::Task<void>(ControllerSource client, bool switched)> networkChange;
  std::function<void(const QString&)> log;
};

// What the entry keeps while the engine lives: the controller client, the last system DNS text,
// the debouncer and the network handler.
class ServiceEntry {
 public:
  static constexpr const char* kControlSocket = "mihomo-ctl.sock";

  explicit ServiceEntry(ServiceEntryParts parts);
  ~ServiceEntry();
  ServiceEntry(const ServiceEntry&) = delete;
  ServiceEntry& operator=(const ServiceEntry&) = delete;

  QCoro::Task<void> serviceMain(QStringList arguments);
  QCoro::Task<void> startTunnelQuick();
  void onNetworkChanged(const QString& dns, const std::optional<QString>& best);

  ControllerClient* controllerClient() const { return client_.get(); }
  NetChangeDebouncer* debouncer() const { return debouncer_.get(); }

 private:
  VpnChannelBridge* bridge() const;
  void log(const QString& line) const;

  ServiceEntryParts parts_;
  std::unique_ptr<ControllerClient> client_;
  std::optional<QString> lastSystemDns_;
  std::unique_ptr<ServiceNetworkChange> network_;
  std::unique_ptr<NetChangeDebouncer> debouncer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The entry "_service" of this process: the process-wide state, settings, bridge and clock.
QCoro::Task<void> serviceMain(QStringList arguments);

}  // namespace vusk::shell
