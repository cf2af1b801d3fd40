#pragma once

// The payment data of the signed-in user and the one checkout every paying road goes through.
// PaymentNotifier keeps the pending orders and the payment methods in their holders, loads both
// when a user signs in, empties them (and the checkout state) when the user signs out, and
// submits the payment of an order: one checkout at a time; an answer lost on the way is checked
// once against the order's status, so an order the panel already shows paid counts as paid.
// Beside it the operations all paying roads share: the order-status read, the server's
// confirmation of a balance payment, the payment-method picker and the opener of a QR code or
// payment page.

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "panel_api/account/account_refresh.h"
#include "panel_api/commerce/page_states.h"
#include "panel_api/commerce/payment_state.h"

namespace vusk::panel_api {

class PaymentNotifier : public std::enable_shared_from_this<PaymentNotifier> {
 public:
  explicit PaymentNotifier(state::Container& container);
  ~PaymentNotifier();
  PaymentNotifier(const PaymentNotifier&) = delete;
  PaymentNotifier& operator=(const PaymentNotifier&) = delete;

  // Subscribes to the account state; when a user is signed in already, the initial load is
  // queued to run after the build.
  void build();

  // Both lists together when signed in. Never fails.
  QCoro::Task<void> loadInitialPaymentData();
  // Refreshes paymentMethodsStateProvider; a failure keeps the list and leaves its text in
  // orderOperationStateProvider. Never fails.
  QCoro::Task<void> loadPaymentMethods();
  // Refreshes pendingOrdersProvider (pending and processing orders); a failure empties it and
  // leaves its text in orderOperationStateProvider. Never fails.
  QCoro::Task<void> loadPendingOrders();
  // The checkout of an order; none when signed out or while another checkout is out. Rethrows
  // the checkout's failure unless a lost answer turns out to be a payment.
  QCoro::Task<std::optional<PaymentMap>> submitPayment(QString methodId, QString tradeNo);

  // The account listener (tests call it with chosen values).
  void onAccountChange(bool wasSignedIn, bool signedIn);

  state::Container& container() const { return *container_; }
  bool isLive() const { return !container_.isNull(); }
  // The loads the sign-in and the build started without waiting.
  StartedWork& startedWork() { return started_; }

 private:
  bool signedIn() const;

  QPointer<state::Container> container_;
  state::Subscription accountListener_;
  StartedWork started_;
};

// Created on first read (the notifier's own state is empty).
extern const state::HolderDef<std::shared_ptr<PaymentNotifier>> paymentNotifierProvider;
PaymentNotifier& paymentNotifier(state::Container& container);

// The panel number of the order's status after the screens' SDK wait; none when the panel's
// order carries no status.
QCoro::Task<std::optional<int>> fetchOrderStatus(state::Container& container, QString tradeNo);

using OrderStatusReader = std::function<QCoro::Task<std::optional<int>>(QString tradeNo)>;
// fetchOrderStatus over the container.
OrderStatusReader orderStatusReader(state::Container& container);

// After a checkout the balance paid: up to 8 reads 1 s apart while the order is processing.
// 3 completed (the overlay hides, then onCompleted), 1 after the last read or a failing read
// keepPolling (the overlay moves to waitingPayment and polls), anything else notPaid (the
// overlay hides and the error toast `balancePaidButPending` shows).
QCoro::Task<BalancePaidOutcome> awaitBalancePaidOutcome(state::Container& container,
                                                        QString tradeNo,
                                                        OrderStatusReader fetchStatus,
                                                        std::function<void()> onCompleted);

// The payment-method picker over the context: kind "paymentMethodPicker" with "title",
// "methods" (each method's JSON form), "amount" and the labels; popped with the chosen
// method's index in the list, none when closed without a choice.
inline const QString kPaymentMethodPickerKind = QStringLiteral("paymentMethodPicker");
DialogContent paymentMethodPickerContent(const PaymentMethodChoice& choice);
QCoro::Task<std::optional<DomainPaymentMethod>> pickPaymentMethod(
    PaymentContext& context, std::vector<DomainPaymentMethod> methods, double amount);

// Shows a payment's target for the top-up and order pages: -1 shows nothing (true); a QR text
// the QR sheet while the context is mounted (true); a page address that is not http or https
// false, else the browser, and when that fails the address is copied and `paymentLinkCopied`
// shown (true); anything else false.
bool openPaymentTarget(state::Container& container, PaymentContext& context, std::int64_t type,
                       const Json& data);

// The payment page in the system's browser (http and https only): whether one opened it.
bool openPaymentLink(const QString& link);
// The address onto the app's clipboard; a failed copy is ignored.
void copyPaymentLink(state::Container& container, const QString& link);

}  // namespace vusk::panel_api
