/*
 * Gives screens subscriptions to hold while they are open, and keeps a process-wide integer whose
 * listeners are called when it changes.
 */
#include "screens/account/hooks/start_hooks.h"

#include "panel_api/commerce/payment_notifier.h"

namespace vusk::screens::account {

state::Subscription readPaymentStateOnStart(state::Container& container) {
  // A listener keeps the holder from being released while the screen is open.
  return container.holder(panel_api::paymentNotifierProvider).listen([](const auto&, const auto&) {
  });
}

void PlansPageSignal::set(int v) {
  if (v == value_) return;
  value_ = v;
  // Callbacks may add or remove listeners, so the loop walks a copy. The count test skips one that
  // an earlier callback removed.
  auto copy = listeners_;
  for (auto& [id, fn] : copy)
    if (listeners_.count(id)) fn(v);
}

state::Subscription PlansPageSignal::listen(std::function<void(int)> fn) {
  const int id = ++next_;
  listeners_[id] = std::move(fn);
  // The subscription captures this signal, which therefore has to outlive it.
  return state::Subscription([this, id] { listeners_.erase(id); });
}

PlansPageSignal& plansPageSignal() {
  static PlansPageSignal signal;
  return signal;
}

state::Subscription listenPlansPageSignal() {
  return plansPageSignal().listen([](int) {});
}

}  // namespace vusk::screens::account
