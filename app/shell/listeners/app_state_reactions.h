#pragma once

// The reactions the app-state watcher keeps for the shell's lifetime: the newest traffic
// sample goes to the tray's speed line while a session runs, a new check-IP request schedules
// one check (bursts fold into one through the `checkIp` debounce key), and a layout change
// empties the pages' measured heights after the next frame.

#include <functional>
#include <optional>

#include "core/check_ip_service.h"
#include "foundation/state/state_container.h"
#include "models/app_state.h"

namespace vusk::shell {

class AppStateReactions {
 public:
  struct Hooks {
    // The tray's speed line (updateTrayState with the sample; none: no traffic). None: no
    // tray.
    std::function<void(const std::optional<TrafficSample>&)> showTraffic;
    // Runs the callback after the next frame is drawn; none: at once.
    std::function<void(std::function<void()>)> afterNextFrame;
  };

  // `container` and `checkIp` outlive the reactions.
  AppStateReactions(state::Container& container, CheckIpService& checkIp, Hooks hooks);
  ~AppStateReactions();
  AppStateReactions(const AppStateReactions&) = delete;
  AppStateReactions& operator=(const AppStateReactions&) = delete;

 private:
  state::Container& container_;
  CheckIpService& checkIp_;
  Hooks hooks_;
  state::Subscription traffic_;
  state::Subscription layout_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::shell
