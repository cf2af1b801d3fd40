#include "panel_api/commerce/plan_card_guard.h"

#include <exception>

namespace vusk::panel_api {

namespace {
bool inFlight = false;
}  // namespace

bool planPurchaseInFlight() { return inFlight; }

QCoro::Task<void> loadPlanOnce(PurchaseContext& context, state::Container& container,
                               bool preferResetPrice) {
  // Tested and set before the first suspension, so two presses in one frame cannot both pass.
  if (inFlight) co_return;
  inFlight = true;
  std::exception_ptr failure;
  try {
    co_await loadPlanForPurchase(context, container, preferResetPrice);
  } catch (...) {
    failure = std::current_exception();
  }
  inFlight = false;
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> onPlanStatusActionPressed(PurchaseContext& context, state::Container& container,
                                            SubscriptionStatusResult builtWith) {
  const bool reset = builtWith.status == SubscriptionStatusType::exhausted;
  co_await loadPlanOnce(context, container, reset);
}

}  // namespace vusk::panel_api
