#pragma once

// Small pure rules of the paying roads: the age split of unpaid orders, the personal-discount
// arithmetic, the top-up amount in cents, the price of a plan's period, the renew warning's
// rule, the checkout answer as a payment map, the test for a lost network answer and the test
// for a payment address the browser may open.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "models/domain_entities.h"
#include "panel_api/client/commerce_api.h"
#include "panel_api/commerce/payment_state.h"

namespace vusk::panel_api {

// The pending orders (status pending only) by age, each list in the given order: old when they
// were created 24 hours or more before `now`, recent otherwise (also when created after it).
struct PendingOrderSplit {
  std::vector<DomainOrder> old;
  std::vector<DomainOrder> recent;
};
PendingOrderSplit splitPendingOrdersByAge(const std::vector<DomainOrder>& orders,
                                          const QDateTime& now);

// The personal discount of `amount`: (amount x 100, rounded) x percent / 100, rounded, / 100;
// 0 unless both are positive (and finite).
double percentFee(std::optional<double> percent, double amount);

// The top-up amount in cents: the trimmed text as a number, finite and above 0, x 100 rounded
// half away from zero, below 9,999,999; none otherwise.
std::optional<std::int64_t> topUpAmountCents(const QString& text);
inline constexpr std::int64_t kTopUpCentsLimit = 9'999'999;

// The price keys of a plan's periods, in the order the purchase page offers them.
const std::vector<QString>& planPeriodKeys();
// The plan's price for a period key; none when the plan has no such price or the key is unknown.
std::optional<double> planPeriodPrice(const DomainPlan& plan, const QString& period);

// The renew warning: only when the traffic is used up, the plan has not expired yet (expiry
// known and after `now`), a period other than "reset_price" and "onetime_price" is chosen, and
// the panel's switch for the case (same plan or another one) does not suppress it.
bool needsRenewWarning(bool skipForOtherPlan, const std::optional<QDateTime>& expiry, bool samePlan,
                       const std::optional<QString>& period, bool skipForSamePlan,
                       bool trafficExhausted, const QDateTime& now);
// The panel's switches of that rule (false without a remote configuration).
bool skipRenewWarningForSamePlan();
bool skipRenewWarningForOtherPlan();

// A checkout result as a payment map: a redirect with the method "qrcode" gives type 0, any
// other redirect type 1, both with the address as data; success gives type -1 with true; a
// failed result throws a board::PlainError with `paymentFailedReason` (the message) or, for an
// empty message, `paymentRejectedNoReason`.
PaymentMap paymentOutcomeToMap(const PaymentResult& result);

// A lost answer: the panel layer's NetworkError, or an error text that, lower-cased, contains
// "timeout", "timed out", "connection reset", "connection closed", the socket failures' type
// names ("socketexception", "socketerror") or "network".
bool isNetworkFailure(std::exception_ptr error);
bool isNetworkFailureText(const QString& text);

// The trimmed text parses as a URI whose scheme, lower-cased, is http or https.
bool isHttpUrl(const QString& text);

// How a payment's type and data are shown: -1 done; a non-empty text as QR code (type 0) or
// page; anything else invalid.
PaymentResultKind paymentResultKind(std::int64_t type, const Json& data);

// The text of a failure for log lines.
QString failureText(std::exception_ptr error);

}  // namespace vusk::panel_api
