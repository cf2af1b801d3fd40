#pragma once

// Order creation for a plan purchase or a balance top-up, with the clean-up of the user's
// unpaid orders that the panel would otherwise refuse a new order for.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/domain_entities.h"
#include "panel_api/account/account_notifier.h"

namespace vusk::panel_api {

// Asked when recent unpaid orders exist: true when the user has not paid them (cancel them too
// and order again), false when they may have paid (keep them and make no new order).
using RecentOrdersQuestion = std::function<QCoro::Task<bool>(std::vector<DomainOrder> recent)>;

// Never throws; none when no order was made (the reason is in orderOperationStateProvider).
QCoro::Task<std::optional<QString>> createOrderWithLog(
    std::shared_ptr<AccountNotifier> notifier, RecentOrdersQuestion onRecentOrders,
    QString period, int planId, std::optional<QString> couponCode,
    std::optional<std::int64_t> depositAmount);

}  // namespace vusk::panel_api
