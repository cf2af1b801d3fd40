/*
 * Resolves which plan the user holds, finds it in the plan list or by a fetch, and opens the
 * purchase page or falls back to the plans route. Guard renewals end in the same
 * loadPlanForPurchase as other callers. The plans page functions below it decide when the list
 * reloads and which linked plan is recorded.
 */
#include "panel_api/commerce/plans.h"

#include <algorithm>

#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::panel_api {

namespace {

// The plan id of the user's subscription: the panel record, else the one in the account state,
// else the user's own.
std::optional<std::int64_t> currentPlanId(state::Container& container) {
  // The first source present decides, even if the id it carries leads to no plan; later ones are
  // not tried.
  if (const auto& s = container.read(board::domainSubscriptionProvider)) return s->planId;
  const AccountState& account = container.read(accountProvider).state;
  if (account.subscription) return account.subscription->planId;
  if (account.user) return account.user->planId;
  return std::nullopt;
}

// Returns a copy, which stays valid if the list is replaced during a later suspension.
std::optional<DomainPlan> listedPlan(const PlanListNotifier& notifier, std::int64_t id) {
  const auto& plans = notifier.plans();
  const auto it =
      std::find_if(plans.begin(), plans.end(), [id](const DomainPlan& p) { return p.id == id; });
  if (it == plans.end()) return std::nullopt;
  return *it;
}

}  // namespace

QCoro::Task<void> loadPlanForPurchase(PurchaseContext& context, state::Container& container,
                                      bool reset) {
  const std::optional<std::int64_t> planId = currentPlanId(container);
  if (!planId) {
    context.routeTo(kPlansRoute);
    co_return;
  }
  const std::shared_ptr<PlanListNotifier> notifier = container.read(planListProvider).notifier;
  // Taken before any suspension. Afterwards expired() has to be tested ahead of mounted(), because
  // context itself may be gone with its screen.
  const std::weak_ptr<const void> screen = context.lifetime();
  // Age does not matter here: a stale but filled list is used as it is.
  if (notifier->plans().empty()) {
    try {
      co_await notifier->loadPlansOnce();
    } catch (...) {
      // The page below copes without the list.
    }
    if (screen.expired() || !context.mounted()) co_return;
  }
  std::optional<DomainPlan> plan = listedPlan(*notifier, *planId);
  // Id 0 is not fetched; unless the list holds it, the user lands on the plans route.
  if (!plan && *planId != 0) {
    plan = co_await notifier->fetchPlanRemote(*planId);
    if (screen.expired() || !context.mounted()) co_return;
  }
  if (!plan) {
    context.routeTo(kPlansRoute);
    co_return;
  }
  std::optional<QString> period;
  // Without a reset price the page still opens, just with no period preselected.
  if (reset && plan->resetPrice) period = kResetPricePeriod;
  context.pushPlanPurchasePage(*plan, period);
}

QCoro::Task<void> openRenewFromGuard(PurchaseContext* current, state::Container* guardContainer,
                                     bool reset) {
  if (!current) co_return;
  if (!guardContainer) {
    current->routeTo(kPlansRoute);
    co_return;
  }
  co_await loadPlanForPurchase(*current, *guardContainer, reset);
}

QCoro::Task<void> refreshPlansIfStale(PlanListNotifier& notifier) {
  state::Container* c = notifier.container();
  if (!c) co_return;
  const bool loading = c->read(planLoadStateProvider).isLoading;
  // A running load has no loadedAt and so looks stale too; the loading flag keeps the page from
  // waiting on it.
  if (notifier.isPlanCacheStale() && !loading) co_await notifier.forceReloadPlans();
}

void purchaseArgsFromRoute(PlansPage& page, const PlanListNotifier& notifier) {
  const std::optional<QString> text = page.routeQueryParameter(QStringLiteral("planId"));
  if (!text) return;
  bool ok = false;
  const qlonglong id = text->toLongLong(&ok);
  // "12" passes, while "12a" or an empty value is ignored. The lookup covers listed plans and
  // fetches nothing.
  if (!ok) return;
  if (const auto plan = listedPlan(notifier, id)) page.recordLinkedPlan(*plan);
}

QCoro::Task<void> refreshPlansPage(PlanListNotifier& notifier) {
  // Ignores the cache age, unlike refreshPlansIfStale, but still joins a load in flight.
  co_await notifier.forceReloadPlans();
}

}  // namespace vusk::panel_api
