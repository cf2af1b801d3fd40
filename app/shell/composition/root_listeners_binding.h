#pragma once

// The listeners that live as long as the application view: the check-IP service behind the
// home page's exit line (and the plan guard's egress probe), the expiry of the panel token with
// its "Login Expired" dialog, the plan guard's wiring and the subscription watch, the first
// frame's account refresh, automatic latency tests and notices, the account refresh when the app
// comes back to the foreground, and the app-state reactions
// (the tray's speed line, the check-IP trigger, the layout's page caches).

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/check_ip_service.h"
#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/window_control.h"

namespace vusk {
class AutoLatencyService;
class NetworkReachability;
class SubscriptionGuardService;
namespace panel_api {
class AccountRefresher;
class SessionEnd;
class TokenExpiry;
}  // namespace panel_api
}  // namespace vusk

namespace vusk::shell {

class AppStateReactions;
class RootListenersState;

struct RootListenersBindingParts {
  Clock& clock;
  // The app's debouncer (on the same clock); the egress check's schedule runs on it.
  Debouncer& debouncer;
  state::Container& container;
  AfterFrameHook& frames;
  NetworkReachability& network;
  SubscriptionGuardService& guard;
  panel_api::AccountRefresher& refresher;
  panel_api::SessionEnd& sessionEnd;
  AutoLatencyService& latency;
  // Where the egress lookups ask; none: the built-in geo-IP services.
  std::optional<std::vector<ExitIpService>> exitIpSources;
  // The tray's speed line (none: no tray).
  std::function<void(const std::optional<TrafficSample>&)> showTraffic;
  // The router's navigation once the view shows; the dialog's dark look.
  std::function<void(const QString&)> routeTo;
  std::function<bool()> darkMode;
  std::function<bool()> mounted;
};

class RootListenersBinding {
 public:
  explicit RootListenersBinding(RootListenersBindingParts parts);
  ~RootListenersBinding();
  RootListenersBinding(const RootListenersBinding&) = delete;
  RootListenersBinding& operator=(const RootListenersBinding&) = delete;

  // Once the application view shows.
  void start();
  // Completes once the work the listeners and the token expiry started has ended (the exit
  // awaits it: that work reaches back into the account and the panel). It also completes,
  // reading nothing more, when the binding goes first.
  QCoro::Task<void> settled();

  CheckIpService& checkIp() { return *checkIp_; }
  RootListenersState& listeners() { return *listeners_; }

 private:
  state::Container& container_;
  std::unique_ptr<CheckIpService> checkIp_;
  std::shared_ptr<panel_api::TokenExpiry> expiry_;
  std::unique_ptr<RootListenersState> listeners_;
  std::unique_ptr<AppStateReactions> reactions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::shell
