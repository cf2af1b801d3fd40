#pragma once

// Order creation for a plan purchase or a balance top-up, with the clean-up of the user's
// unpaid orders that the panel would otherwise refuse a new order for. Orders older than 24
// hours are cancelled without asking; recent ones only when the user says they did not pay
// them, since a cancelled order cannot be activated by a payment still on its way. Orders being
// activated cannot be cancelled and only cause a warning.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/toasts.h"
#include "models/domain_entities.h"
#include "panel_api/account/account_notifier.h"

namespace vusk::panel_api {

// Asked when recent unpaid orders exist: true when the user has not paid them (cancel them too
// and order again), false when they may have paid (keep them and make no new order).
using RecentOrdersQuestion = std::function<QCoro::Task<bool>(std::vector<DomainOrder> recent)>;

// The marker left in orderOperationStateProvider when the user kept a recent unpaid order, so
// that no new order was made; the callers show `recentPendingOrderKept` for it.
inline const QString kPendingOrderKept = QStringLiteral("__pending_order_kept__");
// Between two cancel requests of old orders.
inline constexpr Millis kCancelSpacing{150};
// An order this old or older is cancelled without asking.
inline constexpr Millis kOldOrderAge{24LL * 3600 * 1000};

// Settles the earlier unpaid orders, then creates the order (plan id, period, coupon and, for a
// top-up, the deposit in cents) and gives its trade number, also written to the checkout state.
// Never throws; none when no order was made (the reason is in orderOperationStateProvider).
QCoro::Task<std::optional<QString>> createOrderWithLog(std::shared_ptr<AccountNotifier> notifier,
                                                       RecentOrdersQuestion onRecentOrders,
                                                       QString period, int planId,
                                                       std::optional<QString> couponCode,
                                                       std::optional<std::int64_t> depositAmount);

// Cancels the old pending orders and, when the user answers so, the recent ones, 150 ms apart;
// warns about orders being activated. Gives the number cancelled, or -1 when recent ones were
// kept (the old ones are cancelled all the same). A single cancel that fails is counted and told
// once; a failure to read the orders (or of the question) is rethrown.
QCoro::Task<int> preparePendingOrders(std::shared_ptr<AccountNotifier> notifier,
                                      RecentOrdersQuestion onRecentOrders);

// The recent-order dialog for the most recently created of `recent`: its kind, the minutes
// since (0 to 1440) and its amount; "I paid, wait" answers false, "Not paid, cancel and
// reorder" true.
DialogContent recentOrderDialogContent(const std::vector<DomainOrder>& recent,
                                       const QDateTime& now);
// Asks over `navigator` (the app's root navigator when none); true means cancel and order again.
// A dialog closed without an answer, or no navigator, keeps the orders.
QCoro::Task<bool> describeOrderKind(RootNavigator* navigator, std::vector<DomainOrder> recent,
                                    QDateTime now);

}  // namespace vusk::panel_api
