#pragma once

// The root watcher of the core settings: a change of the hot-update subset patches the running
// core (or, for TUN and DNS-mode changes that the core cannot take live, runs a full setup), a
// change of profile, active script or DNS override resets the views and re-applies the
// profile, and switching the log list on opens the core's log forwarding.

#include <optional>

#include "foundation/state/state_container.h"
#include "models/config.h"
#include "models/generic.h"
#include "models/proxy_group.h"

namespace vusk {

class AppController;
class CoreLogForwarding;
class ExternalCoreHandler;

class CoreSettingsWatcher {
 public:
  using SetupKey = VM3<std::optional<std::string>, std::optional<std::string>, std::optional<Dns>>;

  CoreSettingsWatcher(state::Container& container, AppController& controller,
                      ExternalCoreHandler& handler, CoreLogForwarding& logForwarding);
  // Listens from now on; none of the listeners is called at once.
  void start();
  void stop();

  void resetAfterSetupChange(const SetupKey& previous, const SetupKey& next);
  void onUpdateParamsChanged(const std::optional<UpdateParams>& previous, const UpdateParams& next);
  void onOpenLogsChanged();

 private:
  state::Container& container_;
  AppController& controller_;
  ExternalCoreHandler& handler_;
  CoreLogForwarding& logForwarding_;
  state::Subscription setupSub_;
  state::Subscription updateSub_;
  state::Subscription logsSub_;
};

}  // namespace vusk
