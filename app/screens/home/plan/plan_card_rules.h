#pragma once

// What the My Plan card shows, decided from the account's subscription and user and the current
// profile's usage figures: which card (no information, load failure, a status card for a plan
// that is over, or the plan itself), the plan's figures, the early-warning strip and the record
// a skin that draws its own plan card is given. Pure: both clocks come in as values, the panel's
// (for whether the plan has expired) and the device's (for the days left).

#include <QDateTime>
#include <QString>
#include <optional>

#include "models/app_state.h"
#include "models/domain_entities.h"
#include "models/profile.h"
#include "panel_api/account/account_state.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::screens::home {

struct PlanCardInputs {
  std::optional<DomainSubscription> subscription;
  std::optional<DomainUser> user;
  std::optional<SubscriptionInfo> profileUsage;
  bool operator==(const PlanCardInputs&) const = default;
};

// The usage a layout hands the card: the current profile's figures, or, when those are missing
// or empty (total below 1 and no expiry) and the subscription has a plan, figures made from the
// subscription (its expiry in whole epoch seconds, 0 without one).
std::optional<SubscriptionInfo> planCardProfileUsage(
    const std::optional<SubscriptionInfo>& current,
    const std::optional<DomainSubscription>& subscription);

// Total above 0 and 0.9 <= used ratio < 1.
bool isTrafficLow(const TrafficUsage& usage);
// Signed in while the sign-in stands but the account data could not be fetched.
bool isPartialLogin(const panel_api::AccountState& account);

struct PlanCardFigures {
  TrafficUsage usage;
  double total = 0;
  double used = 0;
  double remaining = 0;  // total - used, within 0..total
  double usedRatio = 0;  // 0..1, 0 while the total is below 1
  std::optional<QDateTime> expiry;
  bool expired = false;  // by the panel's clock
  QString planTitle;
  bool nearlyUsedUp = false;  // used ratio of 0.9 or more
  bool hasSubscription = false;
  // A subscription with no quota (a total of 0 or below).
  bool unlimited() const { return hasSubscription && total <= 0; }
};
PlanCardFigures planCardFigures(const PlanCardInputs& inputs, const QDateTime& serverNow);

enum class PlanWarning { none, trafficLow, expiringInDays, expiresToday };
struct PlanWarningBanner {
  PlanWarning kind = PlanWarning::none;
  int daysLeft = 0;
  QString text;  // empty for none
  bool operator==(const PlanWarningBanner&) const = default;
};
// The early-warning strip: nothing once expired; traffic running low wins over an expiry within
// 0..3 whole days of the device clock (cut toward zero).
PlanWarningBanner planWarningBanner(const PlanCardFigures& figures, const QDateTime& deviceNow);

// What a skin that draws the normal card is given (the renew action is the card model's).
struct MyPlanCardData {
  bool isUnlimited = false;
  bool isExpired = false;
  bool isNearlyUsedUp = false;
  QString banner;  // the warning strip's text; empty when no warning applies
  QString title;
  QString remainingText;
  QString totalText;
  double usedRatio = 0;
  QString expiryText;  // year-month-day; empty without expiry
  bool operator==(const MyPlanCardData&) const = default;
};
MyPlanCardData myPlanCardData(const PlanCardFigures& figures, const PlanWarningBanner& banner);

enum class PlanCardKind { noInformation, loadFailure, status, normal };
struct PlanCardChoice {
  PlanCardKind kind = PlanCardKind::noInformation;
  // For the status card: expired, exhausted, noSubscription or banned.
  std::optional<SubscriptionStatusResult> status;
};
// Nothing at all: the load failure after a partial sign-in, else no information; a plan that is
// over: its status card; else the plan itself.
PlanCardChoice choosePlanCard(const PlanCardInputs& inputs, const panel_api::AccountState& account,
                              const QDateTime& serverNow);

}  // namespace vusk::screens::home
