#pragma once

// The home plan card's purchase actions (a skin-drawn card's purchase, "Renew plan", the status
// view's button) open the purchase of the user's plan one at a time: a press while a lookup or
// load for it runs, on any card, does nothing. The status button opens on the traffic reset
// period when the status it was built with is "exhausted".

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "panel_api/commerce/plans.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::panel_api {

// True from an accepted press until its load has ended; one flag for the whole process.
bool planPurchaseInFlight();

// Ignored while a load runs; otherwise opens the purchase (loadPlanForPurchase) and clears the
// flag when it ends. A failure clears the flag first and then passes on unchanged.
QCoro::Task<void> loadPlanOnce(PurchaseContext& context, state::Container& container,
                               bool preferResetPrice = false);

// The status view's button: the status captured when the view was built decides the reset
// period (exhausted only).
QCoro::Task<void> onPlanStatusActionPressed(PurchaseContext& context, state::Container& container,
                                            SubscriptionStatusResult builtWith);

}  // namespace vusk::panel_api
