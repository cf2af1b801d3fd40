/*
 * Turns changes of stored settings into work for the controller. Three subscriptions feed the
 * three handlers, which drop changes that leave the values equal or do not concern them, then
 * choose between re-applying the profile, a full core setup and a lighter core update. Nothing
 * arrives before start() or after stop().
 */
#include "core/core_settings_watcher.h"

#include "core/app_controller.h"
#include "core/external_core_handler.h"
#include "state/app_holders.h"
#include "state/views.h"

namespace vusk {

CoreSettingsWatcher::CoreSettingsWatcher(state::Container& container, AppController& controller,
                                         ExternalCoreHandler& handler,
                                         CoreLogForwarding& logForwarding)
    : container_(container),
      controller_(controller),
      handler_(handler),
      logForwarding_(logForwarding) {}

void CoreSettingsWatcher::start() {
  setupSub_ = container_.holder(holders::needSetupProvider)
                  .listen([this](const SetupKey& previous, const SetupKey& next) {
                    resetAfterSetupChange(previous, next);
                  });
  updateSub_ = container_.holder(holders::updateParamsProvider)
                   .listen([this](const UpdateParams& previous, const UpdateParams& next) {
                     onUpdateParamsChanged(previous, next);
                   });
  logsSub_ = container_.holder(holders::appSettingProvider)
                 .listen([this](const AppSettingProps& previous, const AppSettingProps& next) {
                   if (previous.openLogs != next.openLogs) onOpenLogsChanged();
                 });
}

void CoreSettingsWatcher::stop() {
  setupSub_.reset();
  updateSub_.reset();
  logsSub_.reset();
}

void CoreSettingsWatcher::resetAfterSetupChange(const SetupKey& previous, const SetupKey& next) {
  if (stateValuesEqual(previous, next)) return;
  // A change seen during an import is dropped here, not queued: neither the views nor the profile
  // are touched for it.
  if (controller_.importInProgress) return;
  replaceDelayMap(container_, {});
  controller_.applyProfileNow(false);
  updateRuntimeState(container_, [](const AppState& s) {
    AppState next = s;
    next.logs = {};
    next.requests = {};
    return next;
  });
  globalAppState().resetPageCaches();
}

// Without a previous value TUN counts as having been off, and a DNS mode change is not looked for.
// For example, TUN going from off to on needs a full setup when the core is stopped or local DNS
// is used; with a running core and no local DNS it goes out as an update.
void CoreSettingsWatcher::onUpdateParamsChanged(const std::optional<UpdateParams>& previous,
                                                const UpdateParams& next) {
  if (previous && stateValuesEqual(*previous, next)) return;
  const bool tunSwitched = (previous ? previous->tun.enable : false) != next.tun.enable;
  const bool dnsModeChanged = previous && previous->tun.dnsMode != next.tun.dnsMode;
  const bool localDns = controller_.preferences().useLocalDns();
  if ((tunSwitched && !handler_.runState().coreRunning) || dnsModeChanged ||
      (tunSwitched && localDns)) {
    controller_.scheduleCoreSetup();
    return;
  }
  controller_.scheduleCoreUpdate();
}

// Called when the setting flips in either direction, and the new value is not passed on.
void CoreSettingsWatcher::onOpenLogsChanged() { logForwarding_.startCoreLogForwarding(); }

}  // namespace vusk
