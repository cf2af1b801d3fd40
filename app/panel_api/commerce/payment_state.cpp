/*
 * Defines the holders of the payment state, the text forms of its types and the access to the
 * injected commerce dependencies. The orders, methods and checkout holders start empty and are
 * filled from elsewhere; clearPaymentData puts them back to that start. The SDK waits fetch their
 * dependency through commerceDeps, so its wiring check runs before they suspend.
 */
#include "panel_api/commerce/payment_state.h"

#include "panel/injected_deps.h"

#include "panel/panel_errors.h"
#include "panel_api/account/account_refresh.h"

namespace vusk::panel_api {

// An absent trade number prints as null, for example "CheckoutState(inFlight: true, tradeNo:
// null)".
QString CheckoutState::toString() const {
  return QStringLiteral("CheckoutState(inFlight: ") +
         (inFlight ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral(", tradeNo: ") + tradeNo.value_or(QStringLiteral("null")) + u')';
}

const state::HolderDef<CheckoutState> checkoutStateProvider{
    QString(), [](state::Ref&) { return CheckoutState{}; }};
const state::HolderDef<std::vector<DomainOrder>> pendingOrdersProvider{
    QString(), [](state::Ref&) { return std::vector<DomainOrder>{}; }};
const state::HolderDef<std::vector<DomainPaymentMethod>> paymentMethodsStateProvider{
    QString(), [](state::Ref&) { return std::vector<DomainPaymentMethod>{}; }};
// Derived from paymentMethodsStateProvider by watching it, so changes belong in that holder and
// not here.
const state::HolderDef<std::vector<DomainPaymentMethod>> paymentMethodsProvider{
    QString(), [](state::Ref& ref) { return ref.watch(paymentMethodsStateProvider); }, true};

// Writes the same values the holders start with, so a user who signs in next finds nothing of the
// previous one, neither data nor a claimed checkout.
void clearPaymentData(state::Container& container) {
  container.holder(pendingOrdersProvider).set({});
  container.holder(paymentMethodsStateProvider).set({});
  container.holder(checkoutStateProvider).set(CheckoutState{});
}

// There is no default label, so compilers can warn about an unhandled step. Until it gets a case,
// a new step would print as "paymentSuccess".
QString toString(PaymentStep step) {
  switch (step) {
    case PaymentStep::cancelingOrders:
      return QStringLiteral("cancelingOrders");
    case PaymentStep::createOrder:
      return QStringLiteral("createOrder");
    case PaymentStep::loadingPayment:
      return QStringLiteral("loadingPayment");
    case PaymentStep::verifyPayment:
      return QStringLiteral("verifyPayment");
    case PaymentStep::waitingPayment:
      return QStringLiteral("waitingPayment");
    case PaymentStep::paymentSuccess:
      break;
  }
  return QStringLiteral("paymentSuccess");
}

// Built like the step names above: a value without its own case prints as "notPaid".
QString toString(BalancePaidOutcome outcome) {
  switch (outcome) {
    case BalancePaidOutcome::completed:
      return QStringLiteral("completed");
    case BalancePaidOutcome::keepPolling:
      return QStringLiteral("keepPolling");
    case BalancePaidOutcome::notPaid:
      break;
  }
  return QStringLiteral("notPaid");
}

std::optional<QString> PaymentMap::text() const {
  // The type is tested first because get<std::string>() throws on other JSON types. An empty
  // string counts as no text.
  if (!data.is_string()) return std::nullopt;
  const QString t = QString::fromStdString(data.get<std::string>());
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// A string is returned bare, while dump() would put it in quotes: "abc" gives abc, true gives
// true, and an object gives its JSON text.
QString PaymentMap::dataText() const {
  if (data.is_string()) return QString::fromStdString(data.get<std::string>());
  return QString::fromStdString(data.dump());
}

QString PaymentMap::dataKind() const {
  if (data.is_boolean()) return QStringLiteral("bool");
  if (data.is_string()) return QStringLiteral("String");
  // Must come before is_number(), which is true for integers too: 3 gives "int", 3.5 gives
  // "double".
  if (data.is_number_integer()) return QStringLiteral("int");
  if (data.is_number()) return QStringLiteral("double");
  if (data.is_object()) return QStringLiteral("Map");
  if (data.is_array()) return QStringLiteral("List");
  return QStringLiteral("Null");
}

QCoro::Task<void> AccountPaymentRefresh::refreshAfterPayment() {
  auto refreshing = refresh_.refreshAfterPayment();
  co_await std::move(refreshing);
}

const state::HolderDef<CommerceDeps> commerceDepsProvider = board::injectedDepsHolder<CommerceDeps>(
    QStringLiteral("commerceDepsProvider"),
    QStringLiteral(
        "the SDK wait, the payment refresh, the clipboard and the payment-waiting overlay"));

// The four pointers go through requireWired on every access, not once at wiring time. The returned
// reference points into the container, so code that suspends should copy what it needs first.
const CommerceDeps& commerceDeps(state::Container& container) {
  const CommerceDeps& d = container.read(commerceDepsProvider);
  board::requireWired("commerceDepsProvider", {{"sdk", d.sdk},
                                               {"payments", d.payments},
                                               {"clipboard", d.clipboard},
                                               {"overlays", d.overlays}});
  return d;
}

QCoro::Task<void> ensureSdkReadyForCommerce(state::Container& container) {
  // The pointer is taken before the await and the container is not touched afterwards; callers
  // still have to check their own guard when this returns.
  SdkReadiness* sdk = commerceDeps(container).sdk;
  auto ready = sdk->ensureSdkReady(board::SdkReadyLogTexts::commerce());
  co_await std::move(ready);
}

// The same wait as for commerce, differing only in the log texts.
QCoro::Task<void> ensureSdkReadyForScreen(state::Container& container) {
  SdkReadiness* sdk = commerceDeps(container).sdk;
  auto ready = sdk->ensureSdkReady(board::SdkReadyLogTexts::screen());
  co_await std::move(ready);
}

}  // namespace vusk::panel_api
