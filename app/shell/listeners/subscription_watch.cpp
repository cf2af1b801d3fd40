#include "shell/listeners/subscription_watch.h"

#include "foundation/logger.h"

namespace vusk::shell {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger logger(QStringLiteral("subscription_guard_service"));
  return logger;
}

bool turnedBad(SubscriptionStatusType s) {
  return s == SubscriptionStatusType::expired || s == SubscriptionStatusType::exhausted ||
         s == SubscriptionStatusType::banned;
}

}  // namespace

void SubscriptionStatusWatch::watchSubscriptionStatus() {
  const SubscriptionStatusType status = guard_.subscriptionStatus();
  const std::optional<SubscriptionStatusType> previous = last_;
  last_ = status;

  // Not compared with the previous status: a bad plan while the guard runs always disconnects
  // (the disconnect stops the guard, so it happens once).
  if (turnedBad(status) && guard_.running()) {
    log().info(QStringLiteral("订阅状态恶化 → 自动断开 VPN"));
    started_.start(guard_.autoDisconnectForStatus(status));
  } else if (status == SubscriptionStatusType::noSubscription && guard_.running()) {
    started_.start(guard_.confirmNoPlanAndDisconnect());
  }

  if (previous && *previous != status) {
    log().info(QStringLiteral("订阅状态切换: ") + subscriptionStatusText(*previous) +
               QStringLiteral(" → ") + subscriptionStatusText(status));
    started_.start(guard_.refreshSubscriptionOnce());
  }

  if (guard_.running()) guard_.armExpiryTimer();
}

}  // namespace vusk::shell
