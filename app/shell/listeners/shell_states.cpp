/*
 * Turns two kinds of change into delayed work: a changed launch setting goes through a debouncer
 * to the sync, and a page whose ticker comes back on is refreshed after the next frame. For the
 * page, pending_ covers the wait for the frame and refreshing_ the refresh itself, so the two
 * together keep refreshes from overlapping.
 */
#include "shell/listeners/shell_states.h"

#include "foundation/logger.h"
#include "state/app_holders.h"

namespace vusk::shell {

// ---- window shell ----

WindowShellAutoLaunch::WindowShellAutoLaunch(state::Container& container, Debouncer& debouncer,
                                             Sync syncAutolaunch)
    : debouncer_(debouncer), sync_(std::move(syncAutolaunch)) {
  listener_ =
      container.holder(holders::appSettingProvider)
          .listen([this](const AppSettingProps& previous, const AppSettingProps& next) {
            if (previous.autoLaunch == next.autoLaunch) return;
            const bool enabled = next.autoLaunch;
            // The task carries its own copies of the sync and the value, so it needs nothing from
            // this object when the quiet period ends.
            debouncer_.debounceTaskByTable(FunctionTag::autoLaunch, [sync = sync_, enabled] {
              if (sync) sync(enabled);
            });
          });
}

// ---- refresh on visible ----

RefreshOnVisibleState::RefreshOnVisibleState(Clock& clock, Hooks hooks, bool tickerEnabled)
    : clock_(clock),
      hooks_(std::move(hooks)),
      createdAt_(clock.monotonic()),
      lastTickerEnabled_(tickerEnabled) {}

RefreshOnVisibleState::~RefreshOnVisibleState() { *alive_ = false; }

void RefreshOnVisibleState::dependenciesChanged(bool tickerEnabled) {
  const bool cameBack = !lastTickerEnabled_ && tickerEnabled;
  // Stored before the early returns, so a return that is turned down is not retried until the
  // ticker goes off and on again.
  lastTickerEnabled_ = tickerEnabled;
  if (!cameBack || refreshing_ || pending_) return;
  // Created at 5,000 ms, a return at 24,999 ms is 19,999 ms old and skipped; one at 25,000 ms
  // passes.
  if (clock_.monotonic() - createdAt_ < kMinAge) return;
  pending_ = true;
  auto run = [this, alive = alive_] {
    if (!*alive) return;
    pending_ = false;
    if (hooks_.isMounted && !hooks_.isMounted()) return;
    if (refreshing_) return;
    started_.start(runRefresh());
  };
  if (hooks_.afterNextFrame)
    hooks_.afterNextFrame(std::move(run));
  else
    run();
}

QCoro::Task<void> RefreshOnVisibleState::runRefresh() {
  auto alive = alive_;
  ++refreshes_;
  refreshing_ = true;
  if (hooks_.rebuild) hooks_.rebuild();
  std::exception_ptr failure;
  try {
    if (hooks_.refresh) {
      auto refresh = hooks_.refresh();
      co_await std::move(refresh);
    }
  } catch (...) {
    // Kept rather than thrown at once, so that refreshing_ is cleared and the page rebuilt after a
    // failed refresh too.
    failure = std::current_exception();
  }
  if (*alive) {
    refreshing_ = false;
    if (hooks_.rebuild) hooks_.rebuild();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vusk::shell
