#pragma once

// The app controller's lifecycle parts bound to it and to the core owner: the one quit road
// (requestQuit / quitOnce, the disconnect with its quit-anyway dialog, the exit order), the
// sleep and wake recovery, the network-change clean-up, the fake-IP conflict notice after a
// connect and the weekly geo data update. What lies outside the core module (dialogs, the
// preference file, the system proxy and DNS, the helper service, the window) comes in as hooks.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/controller_actions.h"
#include "core/exit_handler.h"
#include "core/fake_ip_conflict.h"
#include "core/geo_auto_update.h"
#include "core/network_change.h"
#include "core/proxy_chain_notifier.h"
#include "core/quit_coordinator.h"
#include "core/rule_pages.h"
#include "core/service_network_change.h"
#include "core/wake_recovery.h"
#include "foundation/clock.h"
#include "models/proxy_group.h"
#include "platform/method_channel.h"

namespace vusk {

class AppController;
class ExternalCoreHandler;
class VpnSession;
class SelfHealPause;
class PreferencesStore;
class Debouncer;
struct ConnectIntent;
namespace state {
class Container;
}

// The chain page's hooks that the controller answers: the rebuild (guarded setup, then the
// group refresh), the refreshed groups and their node names, the mode, and the group switch.
// The page's own hooks (store, dialogs, tabs) are the caller's to add.
ProxyChainNotifier::Hooks controllerChainHooks(AppController& controller,
                                               ExternalCoreHandler& handler,
                                               state::Container& container);

class ControllerLifecycle : public QuitRequests {
 public:
  struct Parts {
    Clock& clock;
    AppController& controller;
    ExternalCoreHandler& handler;
    VpnSession& session;
    ConnectIntent& intent;
    SelfHealPause& pause;
    PreferencesStore& preferences;
    state::Container& container;
    Debouncer& debouncer;
  };
  // The steps other modules own. Each has a neutral default.
  struct Hooks {
    std::function<QCoro::Task<QuitChoice>(QuitSource)> askQuitChoice;  // none: quit anyway
    std::function<QCoro::Task<void>()> savePreferences;
    // Replaces the whole automatic system-DNS switch (default: the serialised switch below).
    std::function<QCoro::Task<void>(bool on)> applyAutoSystemDns;
    // The platform step of that switch (it gets whether to restore the system's DNS).
    AutoSystemDnsSwitch::Step systemDnsStep;
    std::function<void()> destroyWindow;
    // The application root's disposal the quit road ends with (its last step joins the exit
    // order); none: the exit order alone.
    std::function<QCoro::Task<void>()> disposeApplicationRoot;
    // The app's per-network caches (exit-IP lookups and the like).
    std::function<void()> clearLookupCaches;
    // The machine's interfaces; default: the system's.
    std::function<std::vector<NetworkInterfaceInfo>()> interfaces;
    std::function<void(const QString& key, const QString& value)> setIssueTag;
    std::function<void(const QString& text, Millis duration)> toast;
    // The process runs the service-mode entry; default: the app-wide holder's flag.
    std::function<bool()> runningInServiceMode;
    // Replaces "setCoreIpv6" on the native method channel "vpn" (the default).
    std::function<QCoro::Task<bool>(bool enable)> setCoreIpv6;
  };

  // The exit order's system proxy and helper (see ExitHandler; `helper` may be none).
  ControllerLifecycle(Parts parts, ExitProxySteps& systemProxy, HelperCoreStopper* helper,
                      Hooks hooks = {});
  ~ControllerLifecycle() override;
  ControllerLifecycle(const ControllerLifecycle&) = delete;
  ControllerLifecycle& operator=(const ControllerLifecycle&) = delete;

  // Every quit request: the first starts the quit, later ones join it.
  QCoro::Task<void> requestQuit(QuitSource source) override { return quit_.quitOnce(source); }
  // The exit order (single flight).
  QCoro::Task<void> handleExit() { return exit_.handleExit(); }
  QCoro::Task<bool> cleanupAfterNetworkChange(QStringList connectionTypes) {
    return network_.cleanupAfterNetworkChange(std::move(connectionTypes));
  }
  QCoro::Task<void> autoUpdateGeoData() { return geo_.autoUpdateGeoData(); }
  // The running core's geo update, one at a time (the settings' button shares it too).
  QCoro::Task<std::optional<QString>> geoDataUpdateOnce() { return geoOnce_.geoDataUpdateOnce(); }
  // The service-mode handler of a network event (the app handler hands over to it in service
  // mode, with a real change counting as a switch).
  QCoro::Task<void> serviceNetworkChange(bool isSwitch);
  // The automatic system DNS (serialised; the follower of the connection state uses it too).
  QCoro::Task<void> applyAutoSystemDns(bool on);

  // --- the running core's controller, for the pages and actions ---
  ControllerSource coreSource() const;
  QCoro::Task<bool> closeConnection(QString id);
  QCoro::Task<QString> fetchConnectionsText();
  QCoro::Task<QString> fetchRulesText();
  QCoro::Task<std::vector<CoreRule>> readRunningCoreRules();
  QString memoryReportJson();

  // The chain page's notifier on `store`, with the controller's hooks over `pageHooks`; its
  // first load starts at once. Made once; a later call gives the same notifier.
  ProxyChainNotifier& startProxyChains(ProxyChainStore& store,
                                       ProxyChainNotifier::Hooks pageHooks = {});
  ProxyChainNotifier* proxyChains() const { return chains_.get(); }

  // Read at each call: a hook set later takes effect.
  Hooks& hooks() { return hooks_; }
  QuitCoordinator& quitCoordinator() { return quit_; }
  ExitHandler& exitHandler() { return exit_; }
  WakeRecovery& wakeRecovery() { return wake_; }
  WakeRecoveryMarkerStore& wakeMarkers() { return markers_; }
  NetworkChangeHandler& networkChange() { return network_; }
  FakeIpConflictWarner& fakeIpConflict() { return fakeIp_; }
  GeoAutoUpdater& geoUpdater() { return geo_; }
  ServiceNetworkChange& serviceNetwork() { return service_; }
  AutoSystemDnsSwitch& autoSystemDnsSwitch() { return dnsSwitch_; }

  // The mixed port the exit releases: the fallback of the last start, else the setting.
  int mixedPortInEffect() const;

  // Signed out with nothing to run in its place: the core set up for the account that signed
  // out stops, so that its proxy port no longer forwards through that account's nodes. Queued
  // on the status chain behind the logout's disconnect; a core that a sign-in set up meanwhile
  // (`stillSignedOut` false by then) is left running. Empty: done.
  QCoro::Task<QString> stopCoreWhileSignedOut(std::function<bool()> stillSignedOut);
  // Signed out with a configuration of the built-in proxy only: the core is set up with it
  // through the same setup a connect uses (so the launch patch applies), queued on the status
  // chain like the stop above; skipped when `stillSignedOut` no longer holds by then. Empty:
  // done (or skipped), else the core's error text.
  QCoro::Task<QString> startCoreWhileSignedOut(SetupParams params,
                                               std::function<bool()> stillSignedOut);
  // The running core's last start carried nodes of a subscription (not only built-in ones).
  bool coreRunsUserNodes() const;

 private:
  QCoro::Task<bool> flushDnsCache();
  QCoro::Task<bool> closeAllConnections();
  void scheduleCheckIpNumIncrement();

  Parts parts_;
  Hooks hooks_;
  WakeRecoveryMarkerStore markers_;
  WakeRecovery wake_;
  ExitHandler exit_;
  QuitCoordinator quit_;
  NetworkChangeHandler network_;
  FakeIpConflictWarner fakeIp_;
  GeoUpdateOnce geoOnce_;
  GeoAutoUpdater geo_;
  platform::MethodChannel vpnChannel_{platform::channels::kVpn};
  ServiceNetworkChange service_;
  AutoSystemDnsSwitch dnsSwitch_;
  AutoSystemDnsFollower dnsFollower_;
  // Override-rule edits start the debounced setup.
  state::Subscription overrideEdits_;
  std::unique_ptr<ProxyChainNotifier> chains_;
  state::Subscription chainNames_;
  std::optional<QCoro::Task<void>> chainsFirstLoad_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
