#pragma once

// Joins the plan guard to the signed-in account and to the check-IP run: the guard reads the
// account through its plan source, and an egress probe that finds no address while connected
// makes the guard ask the panel whether the plan ran out.

#include "core/check_ip_service.h"
#include "foundation/state/state_container.h"
#include "panel_api/account/account_notifier.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::panel_api {

// The guard outlives the check-IP service's callback (both live as long as the app shell);
// `refresher` outlives the guard's source.
void attachGuard(SubscriptionGuardService& guard, state::Container& container,
                 AccountRefresher& refresher, CheckIpService& checkIp);

}  // namespace vusk::panel_api
