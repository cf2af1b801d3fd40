/*
 * Turns the account's subscription, user and profile usage into the plan card's content.
 * planCardFigures does the arithmetic once. planWarningBanner then reads those figures, and
 * myPlanCardData takes both results, so the calls run in that order. choosePlanCard stands apart:
 * it works from the raw inputs and decides which card appears at all.
 */
#include "screens/home/plan/plan_card_rules.h"

#include <algorithm>

#include "foundation/formatting.h"
#include "foundation/user_messages.h"
#include "panel_api/account/account_plan_source.h"

namespace vusk::screens::home {

namespace {

std::optional<PanelSubscription> panelOf(const std::optional<DomainSubscription>& s) {
  if (!s) return std::nullopt;
  return panel_api::panelSubscriptionOf(*s);
}

std::optional<PanelUser> panelOf(const std::optional<DomainUser>& u) {
  if (!u) return std::nullopt;
  return panel_api::panelUserOf(*u);
}

// The cast drops any fraction of a byte before formatting.
QString bytesText(double bytes) {
  return QString::fromStdString(formatBytes(static_cast<std::int64_t>(bytes)));
}

// The statuses that replace the plan with a status card; any other status leaves the normal card
// in place.
bool isOver(SubscriptionStatusType t) {
  using T = SubscriptionStatusType;
  return t == T::expired || t == T::exhausted || t == T::noSubscription || t == T::banned;
}

}  // namespace

std::optional<SubscriptionInfo> planCardProfileUsage(
    const std::optional<SubscriptionInfo>& current,
    const std::optional<DomainSubscription>& subscription) {
  // Both conditions must hold: a profile with total 0 but an expiry set still counts as real data
  // and is kept.
  const bool empty = !current || (current->total < 1 && current->expire == 0);
  // Without a usable plan the input goes back untouched, so the result may still be missing or
  // empty.
  if (!empty || !subscription || subscription->planId <= 0) return current;
  SubscriptionInfo made;
  made.upload = subscription->uploadedBytes;
  made.download = subscription->downloadedBytes;
  made.total = subscription->transferLimit;
  // A missing or invalid date becomes 0, the value the emptiness test above treats as no expiry.
  made.expire = subscription->expiredAt && subscription->expiredAt->isValid()
                    ? subscription->expiredAt->toSecsSinceEpoch()
                    : 0;
  return made;
}

bool isTrafficLow(const TrafficUsage& usage) {
  if (usage.total <= 0) return false;
  const double ratio = progressRatio(usage.used, usage.total);
  // The upper bound excludes a plan that is used up: 95 of 100 is low, 100 of 100 is not.
  return ratio >= 0.9 && ratio < 1;
}

bool isPartialLogin(const panel_api::AccountState& account) {
  return account.isAuthenticated && account.errorMessage == panel_api::kPartialLogin;
}

PlanCardFigures planCardFigures(const PlanCardInputs& in, const QDateTime& serverNow) {
  const auto subscription = panelOf(in.subscription);
  PlanCardFigures f;
  f.hasSubscription = in.subscription.has_value();
  f.usage = trafficUsageOf(subscription, in.profileUsage, panelOf(in.user));
  f.total = static_cast<double>(f.usage.total);
  f.used = static_cast<double>(f.usage.used);
  // Overuse shows as nothing left: 120 used of 100 gives -20, held at 0. The inner max keeps the
  // upper bound from dropping below 0 on a negative total, which std::clamp does not allow.
  f.remaining = std::clamp(f.total - f.used, 0.0, std::max(f.total, 0.0));
  f.usedRatio = progressRatio(f.usage.used, f.usage.total);
  f.expiry = subscriptionExpiryTime(subscription, in.profileUsage);
  f.expired = isPastServerNow(f.expiry, serverNow);
  if (in.subscription && in.subscription->planName && !in.subscription->planName->empty())
    f.planTitle = QString::fromStdString(*in.subscription->planName);
  else
    f.planTitle = userMessage("myPlan", "My Plan");
  // Unlike isTrafficLow there is no upper bound, so this stays true once the quota is fully used.
  f.nearlyUsedUp = f.usedRatio >= 0.9;
  return f;
}

PlanWarningBanner planWarningBanner(const PlanCardFigures& f, const QDateTime& deviceNow) {
  if (f.expired) return {};
  std::optional<std::int64_t> daysLeft;
  // Whole days by integer division: 3 days 23 hours gives 3 and still warns, 20 hours gives 0. An
  // expiry one hour past on the device clock also gives 0, so it reads as today while the panel's
  // clock has not reached it.
  if (f.expiry) daysLeft = deviceNow.msecsTo(*f.expiry) / (24LL * 3600 * 1000);
  const bool expiringSoon = daysLeft && *daysLeft >= 0 && *daysLeft <= 3;
  const bool trafficLow = isTrafficLow(f.usage);
  if (trafficLow) {
    return {PlanWarning::trafficLow, 0,
            userMessage("subscriptionTrafficLow", "Traffic is almost used up, please renew soon")};
  }
  if (!expiringSoon) return {};
  // The cast loses nothing, since expiringSoon has already bounded the value to 0..3.
  const int days = static_cast<int>(*daysLeft);
  if (days != 0) {
    return {PlanWarning::expiringInDays, days,
            userMessage("subscriptionExpiringInDaysDetail",
                        "Plan will expire in {1} days, please renew in time", days)};
  }
  return {PlanWarning::expiresToday, 0,
          userMessage("subscriptionExpiresTodayDetail",
                      "Plan will expire today, please renew immediately to avoid service "
                      "interruption")};
}

MyPlanCardData myPlanCardData(const PlanCardFigures& f, const PlanWarningBanner& banner) {
  // Without a quota the remaining amount is 0, just as for a used-up plan; isUnlimited tells the
  // two apart. The expiry is converted to local time before its date is taken, so the day shown is
  // the device's.
  return MyPlanCardData{
      .isUnlimited = f.unlimited(),
      .isExpired = f.expired,
      .isNearlyUsedUp = f.nearlyUsedUp,
      .banner = banner.text,
      .title = f.planTitle,
      .remainingText = bytesText(f.remaining),
      .totalText = bytesText(f.total),
      .usedRatio = f.usedRatio,
      .expiryText = f.expiry ? formatDateYmd(f.expiry->toLocalTime().date()) : QString(),
  };
}

PlanCardChoice choosePlanCard(const PlanCardInputs& in, const panel_api::AccountState& account,
                              const QDateTime& serverNow) {
  if (!in.subscription && !in.user && !in.profileUsage) {
    return {isPartialLogin(account) ? PlanCardKind::loadFailure : PlanCardKind::noInformation,
            std::nullopt};
  }
  // A status card needs both a sign-in and a subscription. Signed out, or with only a user or
  // profile usage present, the choice falls through to the normal card.
  if (account.isAuthenticated && in.subscription) {
    AccountSnapshot snapshot{.signedIn = true, .loading = account.isLoading};
    if (in.user) snapshot.user = panel_api::panelUserOf(*in.user);
    SubscriptionStatusResult status =
        evaluateSubscriptionStatus(panelOf(in.subscription), in.profileUsage, snapshot, serverNow);
    if (isOver(status.status)) return {PlanCardKind::status, std::move(status)};
  }
  return {PlanCardKind::normal, std::nullopt};
}

}  // namespace vusk::screens::home
