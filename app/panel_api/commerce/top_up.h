#pragma once

// The recharge action of the top-up page: a deposit order for the entered amount (after the
// user's earlier unpaid orders are dealt with), the payment method chosen, the checkout
// submitted and the payment followed like a plan purchase, its QR code or payment page shown by
// openPaymentTarget. On success the user details are refreshed and the page closes.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/domain_entities.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/commerce/order_creation.h"
#include "panel_api/commerce/page_states.h"

namespace vusk::panel_api {

// Never throws: every failure ends in one toast with the overlay hidden and busy cleared.
QCoro::Task<void> startTopUp(TopUpPageState& page);
// A deposit order: plan id 0, period "deposit", the amount in cents.
QCoro::Task<std::optional<QString>> createTopUpOrder(std::shared_ptr<AccountNotifier> notifier,
                                                     std::int64_t amountCents,
                                                     RecentOrdersQuestion onRecentOrders);
// The page's answer about recent unpaid orders: true to cancel them and order again.
QCoro::Task<bool> confirmRecentOrdersForTopUp(TopUpPageState& page,
                                              std::vector<DomainOrder> recent);
// Starts the user-details refresh without waiting; its failure is ignored.
void refreshUserAfterTopUp(TopUpPageState& page);

}  // namespace vusk::panel_api
