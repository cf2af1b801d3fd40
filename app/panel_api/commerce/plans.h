#pragma once

// The ways into buying a plan: the renew entries that open the purchase page for the user's own
// plan (the plan guard's renew action, the plan cards), the plans page's loads, and the combined
// expiry the plan guard arms its timer with.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "panel_api/commerce/plan_list.h"

namespace vusk {
class SubscriptionGuardService;
}

namespace vusk::panel_api {

inline const QString kPlansRoute = QStringLiteral("/plans");
// The purchase page's period key for the traffic reset.
inline const QString kResetPricePeriod = QStringLiteral("reset_price");

// The screen a purchase is opened from: whether it is still shown, its navigator and the app
// router.
class PurchaseContext {
 public:
  virtual ~PurchaseContext() = default;
  // Expires with the screen: a load that resumes after the screen went touches nothing of it.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }
  virtual bool mounted() const = 0;
  // Pushes the plan purchase page for the plan, with the period preselected when given.
  virtual void pushPlanPurchasePage(const DomainPlan& plan,
                                    const std::optional<QString>& initialPeriod) = 0;
  // Goes to a route of the app router.
  virtual void routeTo(const QString& location) = 0;

 private:
  std::shared_ptr<const void> lifetime_ = std::make_shared<int>(0);
};

// Opens the purchase page for the user's plan (the subscription's plan id, else the user's):
// from the plan list (loaded first when empty), else fetched by id; "/plans" when there is no
// plan id or no such plan. With `reset` and a plan that has a reset price, the page opens on
// "reset_price". A screen that went away while a load ran opens nothing. Completes once the
// page is pushed; failures of the loads are absorbed, any other error passes on.
QCoro::Task<void> loadPlanForPurchase(PurchaseContext& context, state::Container& container,
                                      bool reset = false);

// The plan guard's renew action: opens the purchase over the app navigator's current screen
// (`current`; nothing without one), or goes to "/plans" when the guard has no state container.
QCoro::Task<void> openRenewFromGuard(PurchaseContext* current, state::Container* guardContainer,
                                     bool reset);

// The plans page as the list's loads use it.
class PlansPage {
 public:
  virtual ~PlansPage() = default;
  // A query parameter of the page's route; none when absent.
  virtual std::optional<QString> routeQueryParameter(const QString& name) const = 0;
  // Records the plan a link to the page names.
  virtual void recordLinkedPlan(const DomainPlan& plan) = 0;
};

// When the page opens: a stale cache with no load running reloads the list.
QCoro::Task<void> refreshPlansIfStale(PlanListNotifier& notifier);
// Once per page, right after the above: the plan named by the route's "planId", when it is a
// number and that plan is listed.
void purchaseArgsFromRoute(PlansPage& page, const PlanListNotifier& notifier);
// Pull to refresh.
QCoro::Task<void> refreshPlansPage(PlanListNotifier& notifier);

}  // namespace vusk::panel_api
