#include "panel_api/account/plan_guard_wiring.h"

#include <memory>

#include "panel_api/account/account_plan_source.h"

namespace vusk::panel_api {

void attachGuard(SubscriptionGuardService& guard, state::Container& container,
                 AccountRefresher& refresher, CheckIpService& checkIp) {
  guard.setSource(std::make_shared<AccountPlanSource>(container, refresher));
  checkIp.setProbeFailureCallback([&guard] {
    // Not awaited: the check runs on its own and never fails.
    auto started = guard.checkArrearsAfterProbeFailure();
  });
}

}  // namespace vusk::panel_api
