/*
 * Takes a top-up from the entered amount to a followed payment. startTopUp runs the steps in one
 * coroutine: payment methods, deposit order, choice of method, checkout, then the answer. A
 * balance answer goes to awaitBalancePaidOutcome, which gets a callback into the page; an answer
 * with text goes to openPaymentTarget. The page and the container are held through QPointers and
 * tested after the awaits, because either can go while the panel is being asked.
 */
#include "panel_api/commerce/top_up.h"

#include <QPointer>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/order_creation.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/commerce/payment_waiting.h"
#include "panel_api/user_centre/user_centre_actions.h"

namespace vusk::panel_api {

namespace {

QString noMethodText() {
  return userMessage("noPaymentMethodAvailable", "No payment method available");
}
QString noUrlText() { return userMessage("noPaymentUrl", "No payment address received"); }

// Clears the page's busy flag at every end of the recharge.
struct BusyFlag {
  QPointer<TopUpPageState> page;
  // The page can be gone before the recharge ends, so the flag is cleared only while it still
  // exists.
  ~BusyFlag() {
    if (page) page->setBusy(false);
  }
};

}  // namespace

QCoro::Task<std::optional<QString>> createTopUpOrder(std::shared_ptr<AccountNotifier> notifier,
                                                     std::int64_t amountCents,
                                                     RecentOrdersQuestion onRecentOrders) {
  // Shares the order path of plan purchases: the coupon is left empty, and the amount, which a
  // plan order leaves out, is given instead.
  auto creating = createOrderWithLog(std::move(notifier), std::move(onRecentOrders),
                                     QStringLiteral("deposit"), 0, std::nullopt, amountCents);
  const std::optional<QString> tradeNo = co_await std::move(creating);
  co_return tradeNo;
}

QCoro::Task<bool> confirmRecentOrdersForTopUp(TopUpPageState& page,
                                              std::vector<DomainOrder> recent) {
  QPointer<TopUpPageState> p(&page);
  // Shows the overlay without an order number, as the new order does not exist yet; false tells
  // the asker that the page is gone.
  auto asking = askAboutRecentOrders(page.container(), page.view(), std::move(recent), [p] {
    if (!p || !p->isMounted()) return false;
    p->showPaymentWaiting(std::nullopt);
    return true;
  });
  co_return co_await std::move(asking);
}

void refreshUserAfterTopUp(TopUpPageState& page) {
  // The balance shows the new value with the next refresh when this one fails.
  startUserDetailsRefresh(page.container());
}

QCoro::Task<void> startTopUp(TopUpPageState& page) {
  QPointer<TopUpPageState> p(&page);
  const std::optional<std::int64_t> amount = page.amountCents();
  // Refused before busy is set, so this exit has nothing to undo. The smallest amount accepted is
  // 1 cent.
  if (!amount || *amount < 1) {
    showErrorToast(userMessage("invalidTopUpAmount", "Enter a valid top-up amount"));
    co_return;
  }
  page.setBusy(true);
  BusyFlag busy{p};
  QPointer<state::Container> c(&page.container());
  PaymentWaitingManager& overlays = paymentWaitingManager(*c);
  PaymentNotifier& notifier = paymentNotifier(*c);
  auto notifierAlive = notifier.shared_from_this();

  std::exception_ptr failure;
  try {
    auto loading = notifier.loadPaymentMethods();
    co_await std::move(loading);
    if (!p || !c) co_return;
    // The overlay isn't up yet at this point, so the toast is enough; the failure exits further
    // down hide it first.
    if (c->read(paymentMethodsProvider).empty()) {
      showErrorToast(noMethodText());
      co_return;
    }
    if (p->isMounted()) {
      p->showPaymentWaiting(std::nullopt);
      overlays.updatePaymentWaitingStep(PaymentStep::createOrder);
    }
    RecentOrdersQuestion ask = [p](std::vector<DomainOrder> recent) -> QCoro::Task<bool> {
      if (!p) co_return false;
      auto asking = confirmRecentOrdersForTopUp(*p, std::move(recent));
      const bool answer = co_await std::move(asking);
      co_return answer;
    };
    auto creating = createTopUpOrder(c->read(accountProvider).notifier, *amount, ask);
    const std::optional<QString> created = co_await std::move(creating);
    if (!p || !c) co_return;
    // An empty number counts as no order. If the user kept an earlier order the message is
    // neutral, otherwise it reports a failed creation.
    if (!created || created->isEmpty()) {
      overlays.hidePaymentWaiting();
      if (c->read(orderOperationStateProvider).message == kPendingOrderKept)
        showToast(userMessage("recentPendingOrderKept",
                              "The original order was kept. It will activate once the payment "
                              "arrives — see My Orders"));
      else
        showErrorToast(userMessage("createTopUpOrderFailed", "Failed to create top-up order"));
      co_return;
    }
    const QString tradeNo = *created;
    overlays.setPaymentWaitingDetail(tradeNo);

    std::vector<DomainPaymentMethod> methods = c->read(paymentMethodsProvider);
    if (methods.empty()) {
      auto again = notifier.loadPaymentMethods();
      co_await std::move(again);
      if (!p || !c) co_return;
      methods = c->read(paymentMethodsProvider);
      if (methods.empty()) {
        overlays.hidePaymentWaiting();
        showErrorToast(noMethodText());
        co_return;
      }
    }
    // The list is not empty here, so front is valid; with a single entry it is final and the
    // picker is skipped.
    DomainPaymentMethod method = methods.front();
    if (methods.size() != 1) {
      overlays.hidePaymentWaiting();
      if (!p->isMounted()) co_return;
      // The picker takes currency units: 1050 cents are passed as 10.5.
      auto picking = pickPaymentMethod(p->view(), methods, static_cast<double>(*amount) / 100.0);
      const std::optional<DomainPaymentMethod> chosen = co_await std::move(picking);
      if (!chosen || !p || !c) co_return;
      method = *chosen;
      if (p->isMounted()) p->showPaymentWaiting(tradeNo);
    }

    overlays.updatePaymentWaitingStep(PaymentStep::loadingPayment);
    auto paying = notifier.submitPayment(QString::number(method.id), tradeNo);
    const std::optional<PaymentMap> result = co_await std::move(paying);
    if (!p || !c) co_return;
    if (!result) {
      overlays.hidePaymentWaiting();
      showErrorToast(userMessage("paymentSubmitFailed", "Failed to submit payment"));
      co_return;
    }
    // Type -1 is a balance payment. Its data isn't read; the order's status is followed instead,
    // and onSuccess reaches the page only if it still exists.
    if (result->type == -1) {
      std::function<void()> onSuccess = [p] {
        if (p) p->onTopUpSuccess();
      };
      auto confirming = awaitBalancePaidOutcome(*c, tradeNo, orderStatusReader(*c), onSuccess);
      co_await std::move(confirming);
    } else if (result->text()) {
      overlays.updatePaymentWaitingStep(PaymentStep::waitingPayment);
      if (!p->isMounted()) co_return;
      // If the target can't be opened there is nothing to wait for, so the overlay goes before the
      // toast.
      if (!openPaymentTarget(*c, p->view(), result->type, result->data)) {
        overlays.hidePaymentWaiting();
        showErrorToast(noUrlText());
      }
    } else {
      overlays.hidePaymentWaiting();
      showErrorToast(noUrlText());
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // Reached only after an exception; the handled exits return inside the try with their own toast.
  overlays.hidePaymentWaiting();
  showErrorToast(userMessage("topUpFailed", "Top-up failed: {1}", friendlyErrorText(failure)));
}

}  // namespace vusk::panel_api
