#pragma once

// The payment data holders of the signed-in user.

#include <QString>
#include <optional>
#include <vector>

#include "foundation/state/state_container.h"
#include "models/domain_entities.h"

namespace vusk::panel_api {

struct CheckoutState {
  // True while a checkout request is out.
  bool inFlight = false;
  // The trade number of the last order that order creation produced.
  std::optional<QString> tradeNo;

  bool operator==(const CheckoutState&) const = default;
};

extern const state::HolderDef<CheckoutState> checkoutStateProvider;
// The user's pending and processing orders, in the panel's order.
extern const state::HolderDef<std::vector<DomainOrder>> pendingOrdersProvider;

}  // namespace vusk::panel_api
