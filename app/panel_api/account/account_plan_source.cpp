#include "panel_api/account/account_plan_source.h"

#include "panel/account_holders.h"
#include "state/app_holders.h"

namespace vusk::panel_api {

PanelSubscription panelSubscriptionOf(const DomainSubscription& s) {
  PanelSubscription p;
  p.planId = static_cast<int>(s.planId);
  if (s.expiredAt && s.expiredAt->isValid()) p.expiredAtMs = s.expiredAt->toMSecsSinceEpoch();
  p.transferLimit = s.transferLimit;
  p.uploadedBytes = s.uploadedBytes;
  p.downloadedBytes = s.downloadedBytes;
  p.hasUsageData = s.hasUsageData;
  p.subscribeUrl = QString::fromStdString(s.subscribeUrl);
  return p;
}

PanelUser panelUserOf(const DomainUser& u) {
  return PanelUser{.banned = u.banned, .transferLimit = u.transferLimit};
}

AccountPlanSource::AccountPlanSource(state::Container& container, AccountRefresher& refresher)
    : container_(&container), refresher_(refresher) {}

PlanSnapshot AccountPlanSource::snapshot() {
  if (!container_) throw DisposedSourceError("the account's state container is gone");
  state::Container& c = *container_;
  const AccountState account = c.read(accountProvider).state;
  std::optional<DomainUser> user = account.user;
  if (!user) user = c.read(board::domainUserProvider);
  std::optional<DomainSubscription> subscription = c.read(board::domainSubscriptionProvider);
  if (!subscription) subscription = account.subscription;

  PlanSnapshot out;
  out.account.signedIn = account.isAuthenticated;
  out.account.loading = account.isLoading;
  if (user) out.account.user = panelUserOf(*user);
  if (subscription) out.subscription = panelSubscriptionOf(*subscription);
  if (const auto profile = c.read(holders::currentProfileProvider))
    out.profileInfo = profile->subscriptionInfo;
  return out;
}

QCoro::Task<void> AccountPlanSource::refreshAccount() {
  co_await refresher_.refreshAccountData(RefreshFlags{.silent = true, .reimportProfile = false});
}

}  // namespace vusk::panel_api
