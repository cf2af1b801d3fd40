#include "panel_api/commerce/payment_state.h"

namespace vusk::panel_api {

const state::HolderDef<CheckoutState> checkoutStateProvider{
    QString(), [](state::Ref&) { return CheckoutState{}; }};
const state::HolderDef<std::vector<DomainOrder>> pendingOrdersProvider{
    QString(), [](state::Ref&) { return std::vector<DomainOrder>{}; }};

}  // namespace vusk::panel_api
