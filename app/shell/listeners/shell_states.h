#pragma once

// The smaller long-lived states of the shell: the window shell's launch-at-login sync and the
// wrapper that refreshes a page shown again after a while.

#include <functional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "panel_api/account/account_refresh.h"

namespace vusk::shell {

// Window shell: a change of the launch-at-login setting syncs the login item after the
// `autoLaunch` key's quiet period (600 ms), with the last value of a burst. `syncAutolaunch`
// is the launch-at-login service's sync.
class WindowShellAutoLaunch {
 public:
  using Sync = std::function<void(bool enabled)>;
  // `container` and `debouncer` outlive the state.
  WindowShellAutoLaunch(state::Container& container, Debouncer& debouncer, Sync syncAutolaunch);

 private:
  Debouncer& debouncer_;
  Sync sync_;
  state::Subscription listener_;
};

// Refreshes a page when it shows again (its animations turn back on) at least 20 s after the
// wrapper was made, one refresh at a time, after the next frame, while still mounted.
class RefreshOnVisibleState {
 public:
  static constexpr Millis kMinAge{20'000};

  struct Hooks {
    std::function<void(std::function<void()>)> afterNextFrame;
    std::function<bool()> isMounted;
    std::function<void()> rebuild;
    // The page's refresh.
    std::function<QCoro::Task<void>()> refresh;
  };

  // `clock` outlives the state; `tickerEnabled` is the subtree's animation flag at creation.
  RefreshOnVisibleState(Clock& clock, Hooks hooks, bool tickerEnabled = true);
  ~RefreshOnVisibleState();

  // Run whenever the wrapper's dependencies change, with the current animation flag.
  void dependenciesChanged(bool tickerEnabled);

  bool refreshing() const { return refreshing_; }
  int refreshesStarted() const { return refreshes_; }
  panel_api::StartedWork& started() { return started_; }

 private:
  QCoro::Task<void> runRefresh();

  Clock& clock_;
  Hooks hooks_;
  Millis createdAt_;
  bool lastTickerEnabled_;
  bool refreshing_ = false;
  bool pending_ = false;
  int refreshes_ = 0;
  panel_api::StartedWork started_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::shell
