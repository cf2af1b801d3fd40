#pragma once

// The plan guard's data over the signed-in account: the account state of the notifier, the
// panel user and subscription of the record holders and the current profile's usage figures.
// Its panel refresh is a silent account refresh that does not import the subscription again.

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "panel_api/account/account_notifier.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::panel_api {

// The guard's reading of a panel subscription (expiry in epoch milliseconds).
PanelSubscription panelSubscriptionOf(const DomainSubscription& s);
PanelUser panelUserOf(const DomainUser& u);

class AccountPlanSource final : public PanelSubscriptionSource {
 public:
  // `refresher` outlives the source; the container may go first (the snapshot then throws
  // DisposedSourceError).
  AccountPlanSource(state::Container& container, AccountRefresher& refresher);

  // The user and the subscription come from the state, each falling back to its record holder
  // (the subscription holder first, as the start-up load fills only the holder).
  PlanSnapshot snapshot() override;
  QCoro::Task<void> refreshAccount() override;

 private:
  QPointer<state::Container> container_;
  AccountRefresher& refresher_;
};

}  // namespace vusk::panel_api
