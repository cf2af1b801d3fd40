#pragma once

// The app controller of the application view and the process-wide IPv6 switch-on that comes
// with it: while the controller lives, the configuration builder's IPv6 step can turn IPv6 on
// in the user's core-configuration overrides and save the preferences.

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/app_controller.h"

namespace vusk::shell {

struct AppControllerParts {
  Clock& clock;
  state::Container& container;
  ExternalCoreHandler& handler;
  VpnSession& session;
  DataPathTransition& dataPath;
  ConnectIntent& intent;
  Debouncer& debouncer;
  TrafficStore& trafficStore;
  AppController::Seams seams;
  // Stores the settings document (the preferences save).
  std::function<QCoro::Task<void>()> savePreferences;
};

// Sets ipv6 in the overrides of `container` (a copy with only that field changed), then saves.
QCoro::Task<void> enableIpv6(state::Container& container,
                             std::function<QCoro::Task<void>()> savePreferences);

// The controller in its start state; installs the IPv6 switch-on, which goes again with the
// controller (unless another one replaced it meanwhile). Throws std::invalid_argument for a
// missing seam or a missing preferences save.
std::shared_ptr<AppController> createAppController(AppControllerParts parts);

}  // namespace vusk::shell
