#pragma once

// Reacts to each new subscription record while the plan guard runs: a plan that turned bad
// (expired, used up, suspended) disconnects with the block dialog at once; "no plan" asks the
// panel again first; a change of status refreshes the account data once; and the expiry timer
// follows the record's end.

#include <optional>

#include "panel_api/account/account_refresh.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::shell {

class SubscriptionStatusWatch {
 public:
  // `guard` outlives the watch.
  explicit SubscriptionStatusWatch(SubscriptionGuardService& guard) : guard_(guard) {}

  // Run for every record the subscription holder publishes (not for none). Never fails; the
  // work it starts runs on and is kept in started().
  void watchSubscriptionStatus();

  // The status computed last (none before the first record).
  std::optional<SubscriptionStatusType> lastStatus() const { return last_; }
  panel_api::StartedWork& started() { return started_; }

 private:
  SubscriptionGuardService& guard_;
  std::optional<SubscriptionStatusType> last_;
  panel_api::StartedWork started_;
};

}  // namespace vusk::shell
