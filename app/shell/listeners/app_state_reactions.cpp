/*
 * Subscribes to the traffic, run-time and layout state on construction and passes changes on to
 * the hooks and the page caches. The subscriptions last as long as the object, but a reset handed
 * to afterNextFrame can outlast it, which the shared alive flag covers.
 */
#include "shell/listeners/app_state_reactions.h"

#include "state/app_holders.h"
#include "state/global_app_state.h"

namespace vusk::shell {

AppStateReactions::AppStateReactions(state::Container& container, CheckIpService& checkIp,
                                     Hooks hooks)
    : container_(container), checkIp_(checkIp), hooks_(std::move(hooks)) {
  using Traffics = BoundedList<TrafficSample, kMaxTraffics>;
  traffic_ = container_.holder(holders::trafficsProvider)
                 .listen([this](const Traffics&, const Traffics& next) {
                   if (!hooks_.showTraffic) return;
                   const bool running = container_.read(holders::runTimeProvider).has_value();
                   // The newest sample is the last one; a session without samples yet clears the
                   // line, just like no session.
                   if (running && !next.items.empty())
                     hooks_.showTraffic(next.items.back());
                   else
                     hooks_.showTraffic(std::nullopt);
                 });

  // The check-IP service keeps the trigger's listener itself (first reading: nothing).
  checkIp_.watchCheckIpTrigger();

  layout_ = container_.holder(holders::layoutChangeProvider)
                .listen([this](const double& previous, const double& next) {
                  if (previous == next) return;
                  // Captures its own share of the flag and not this, so it can still be run after
                  // the destructor has set the flag to false.
                  auto reset = [alive = alive_] {
                    if (*alive) globalAppState().resetPageCaches();
                  };
                  if (hooks_.afterNextFrame)
                    hooks_.afterNextFrame(std::move(reset));
                  else
                    reset();
                });
}

AppStateReactions::~AppStateReactions() { *alive_ = false; }

}  // namespace vusk::shell
