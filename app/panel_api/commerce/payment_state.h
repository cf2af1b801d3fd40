#pragma once

// The payment data holders of the signed-in user, the small records the paying roads pass
// around (the payment map of a checkout, the overlay's steps, the balance confirmation's
// outcome), and what the commerce operations reach outside the panel layer: the panel SDK's
// readiness wait, the account refresh after a payment,
// the clipboard and the payment-waiting overlay. The composition root wires these once.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "models/panel_json.h"
#include "panel/board_sdk.h"
#include "panel_api/client/sdk_readiness.h"

namespace vusk::panel_api {

class AccountRefresh;
class PaymentWaitingManager;

struct CheckoutState {
  // True while a checkout request is out.
  bool inFlight = false;
  // The trade number of the last order that order creation produced.
  std::optional<QString> tradeNo;

  bool operator==(const CheckoutState&) const = default;
  QString toString() const;
};

extern const state::HolderDef<CheckoutState> checkoutStateProvider;
// The user's pending and processing orders, in the panel's order.
extern const state::HolderDef<std::vector<DomainOrder>> pendingOrdersProvider;
// Every payment method the panel offers, in its order (written by the loader and sign-out).
extern const state::HolderDef<std::vector<DomainPaymentMethod>> paymentMethodsStateProvider;
// The same list, read-only: it follows paymentMethodsStateProvider (the flows read this one).
extern const state::HolderDef<std::vector<DomainPaymentMethod>> paymentMethodsProvider;

// Empties the pending orders and the payment methods and resets the checkout state (sign-out).
void clearPaymentData(state::Container& container);

// The steps the payment-waiting overlay shows, in their order.
enum class PaymentStep {
  cancelingOrders,
  createOrder,
  loadingPayment,
  verifyPayment,
  waitingPayment,
  paymentSuccess
};
QString toString(PaymentStep step);

// How a (type, data) pair of a payment is shown.
enum class PaymentResultKind { done, qrCode, redirect, invalid };

// What the server says after a checkout that the balance paid.
enum class BalancePaidOutcome { completed, keepPolling, notPaid };
QString toString(BalancePaidOutcome outcome);

// The answer of a checkout: type -1 paid (data true), 0 a text to show as QR code, 1 a payment
// page's address.
struct PaymentMap {
  std::int64_t type = 0;
  Json data;
  bool operator==(const PaymentMap&) const = default;
  // The data when it is a non-empty text, else none.
  std::optional<QString> text() const;
  // The data as a log line shows it, and the kind of value it is ("bool", "String", ...).
  QString dataText() const;
  QString dataKind() const;
};

// The payment-method picker's input: the methods and the amount to pay (currency units).
struct PaymentMethodChoice {
  std::vector<DomainPaymentMethod> methods;
  double amount = 0;
};

// ---- what the commerce operations reach outside the panel layer ---------------------------

// The account refresh after a payment: both records, then a forced import of the subscription.
class PaymentRefresh {
 public:
  virtual ~PaymentRefresh() = default;
  virtual QCoro::Task<void> refreshAfterPayment() = 0;
};

class AccountPaymentRefresh final : public PaymentRefresh {
 public:
  explicit AccountPaymentRefresh(AccountRefresh& refresh) : refresh_(refresh) {}
  QCoro::Task<void> refreshAfterPayment() override;

 private:
  AccountRefresh& refresh_;
};

// The system clipboard; setting its text may fail.
class ClipboardWriter {
 public:
  virtual ~ClipboardWriter() = default;
  virtual void setClipboardText(const QString& text) = 0;
};

// Every pointer is required and must outlive the container that holds it.
// (The clock is commerceClockProvider's.)
struct CommerceDeps {
  SdkReadiness* sdk = nullptr;
  PaymentRefresh* payments = nullptr;
  ClipboardWriter* clipboard = nullptr;
  PaymentWaitingManager* overlays = nullptr;
  bool operator==(const CommerceDeps&) const = default;
};

// `main` overrides it; read unwired it fails with a board::StateError.
extern const state::HolderDef<CommerceDeps> commerceDepsProvider;
// The wired parts; throws board::StateError naming the first missing one.
const CommerceDeps& commerceDeps(state::Container& container);

// The commerce operations' wait ("SDK 未就绪，主动 read boardSdkProvider 触发重建…").
QCoro::Task<void> ensureSdkReadyForCommerce(state::Container& container);
// The screens' wait, with the screens' log lines.
QCoro::Task<void> ensureSdkReadyForScreen(state::Container& container);

}  // namespace vusk::panel_api
