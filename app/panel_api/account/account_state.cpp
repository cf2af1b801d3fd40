/*
 * Pure helpers over the signed-in account: one builds the next state from the current one and a
 * set of changes, the others answer yes-or-no questions about a sign-in or a subscription from
 * their arguments alone.
 */
#include "panel_api/account/account_state.h"

#include "core/connect_errors.h"
#include "subscription/encrypted_subscription_service.h"

namespace vusk::panel_api {

AccountState accountStateCopyWith(const AccountState& state, const AccountStateChange& change) {
  AccountState next = state;
  next.isInitialized = true;
  if (change.isAuthenticated) next.isAuthenticated = *change.isAuthenticated;
  if (change.email) next.email = change.email;
  if (change.isLoading) next.isLoading = *change.isLoading;
  if (change.user) next.user = change.user;
  if (change.subscription) next.subscription = change.subscription;
  if (change.errorMessage.named()) next.errorMessage = change.errorMessage.value();
  if (change.errorDetail.named()) next.errorDetail = change.errorDetail.value();
  return next;
}

bool isPartialLogin(const std::optional<QString>& errorMessage, bool userLoaded,
                    bool subscriptionLoaded) {
  return errorMessage == kPartialLogin && userLoaded && subscriptionLoaded;
}

bool subscriptionUsabilityCheck(const std::optional<DomainSubscription>& subscription,
                                const QDateTime& serverNow) {
  if (!subscription) return false;
  // Tested before the limit, so a record without a plan is unusable even when its transfer limit
  // is 0.
  if (subscription->planId <= 0) return true;
  if (isPlanExpired(*subscription, serverNow)) return true;
  // A limit of 0 or less is never put to the traffic test. An expired plan has already returned
  // true above, whatever its limit.
  if (subscription->transferLimit < 1) return false;
  return isTrafficExhausted(*subscription);
}

bool subscriptionTokenChanged(const QString& newUrl, const QString& newUuid,
                              const QString& previousUrl,
                              const std::optional<QString>& previousUuid) {
  const QString oldUuid = previousUuid.value_or(QString());
  // Two known uuids decide alone: equal ones give false even if the URL tokens differ. With only
  // one uuid known, the URLs decide.
  if (!newUuid.isEmpty() && !oldUuid.isEmpty()) return newUuid != oldUuid;
  if (newUrl.isEmpty() || previousUrl.isEmpty()) return false;
  const std::optional<QString> now = subscriptionTokenFromUrl(newUrl);
  const std::optional<QString> before = subscriptionTokenFromUrl(previousUrl);
  if (!now || !before) return false;
  return *now != *before;
}

}  // namespace vusk::panel_api
