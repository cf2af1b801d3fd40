#pragma once

// What the commerce screens run once when they open: the payment state holder kept alive while
// the screen is open, and the plans page's listener on the process-wide plans signal.

#include <functional>
#include <map>

#include "foundation/state/state_container.h"

namespace vusk::screens::account {

// Reads the payment state holder so that it exists while the returned keep lives (the screen
// holds it until it closes).
state::Subscription readPaymentStateOnStart(state::Container& container);

// A process-wide integer change notifier, created on first use with the value 0.
class PlansPageSignal {
 public:
  int value() const { return value_; }
  void set(int v);
  // The listener hears every change until its subscription goes.
  state::Subscription listen(std::function<void(int)> fn);
  std::size_t listenerCount() const { return listeners_.size(); }

 private:
  int value_ = 0;
  int next_ = 0;
  std::map<int, std::function<void(int)>> listeners_;
};
PlansPageSignal& plansPageSignal();

// The plans page's hook: a listener that takes no action, held while the page is open.
state::Subscription listenPlansPageSignal();

}  // namespace vusk::screens::account
