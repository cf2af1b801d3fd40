#pragma once

// The road from the plan purchase page's buy button to a paid order: a double start refused,
// the coupon settled, a renew that would not give back used-up data warned about, the order
// created after the user's earlier unpaid orders are dealt with, the amount really due asked
// of the panel (or estimated locally), a payment method chosen, the checkout submitted and its
// answer acted on: a balance payment the server confirms, a QR code or a payment page in the
// browser. The payment-waiting overlay accompanies the whole road and shows its steps.

#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/domain_entities.h"
#include "panel_api/commerce/page_states.h"

namespace vusk::panel_api {

// The buy action; never throws, failures end in a toast.
QCoro::Task<void> startPurchase(PlanPurchasePageState& page);
// The coupon check: only the answer of the latest check (or clear) changes the page.
QCoro::Task<void> checkCouponOnPurchase(PlanPurchasePageState& page);
// Whether the purchase may go on after the renew warning (shown only when it applies).
QCoro::Task<bool> renewOrResetOrder(PlanPurchasePageState& page);
// The page's answer about recent unpaid orders: true to cancel them and order again.
QCoro::Task<bool> confirmRecentOrdersForPurchase(PlanPurchasePageState& page,
                                                 std::vector<DomainOrder> recent);
// The method for the order: the only one, or the user's choice (none when cancelled).
QCoro::Task<std::optional<DomainPaymentMethod>> choosePaymentMethodForOrder(
    PlanPurchasePageState& page, std::vector<DomainPaymentMethod> methods, QString tradeNo,
    double amount);
// The checkout and what its answer leads to; throws the flow's failures.
QCoro::Task<void> payOrder(PlanPurchasePageState& page, QString tradeNo,
                           DomainPaymentMethod method);
// The payment page in the browser (http and https only); the overlay goes on waiting and offers
// the page again, and a page no browser opened is copied and said so (`openPaymentFailed`). An
// address of another scheme is copied, ends the wait and says so. Never throws.
void openPaymentPage(PlanPurchasePageState& page, const QString& url, const QString& tradeNo);
// The server's confirmation of a balance payment, then the refresh and the way back.
QCoro::Task<void> confirmBalancePayment(PlanPurchasePageState& page, QString tradeNo);
// Balance, personal discount and plan id of the signed-in user into the page.
void loadPurchaseBalance(PlanPurchasePageState& page);

// The renew warning: kind "renewWarning" with "title", "content" and "actions" ({"label",
// "result"}: "cancel", "renew", and "reset" only when offered).
inline const QString kRenewWarningKind = QStringLiteral("renewWarning");
DialogContent renewWarningContent(bool offerReset);

}  // namespace vusk::panel_api
