/*
 * Carries a plan purchase from the buy action to a submitted checkout. startPurchase drives it: it
 * settles the coupon, asks renewOrResetOrder, creates the order, takes the amount due from the
 * panel or from localEstimate, gets a payment method and hands over to payOrder, which ends in a
 * QR sheet, a browser page or confirmBalancePayment. The coroutines share the page's state, and
 * since the page can vanish while they wait, the longer ones hold a QPointer and test it after an
 * await. Failures travel as exceptions up to startPurchase, which hides the overlay and shows one
 * toast.
 */
#include "panel_api/commerce/purchase.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "foundation/link_policy.h"
#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel/account_holders.h"
#include "panel/panel_errors.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_plan_source.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/commerce_helpers.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/order_creation.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/commerce/payment_waiting.h"
#include "panel_api/user_centre/panel_holders.h"
#include "state/app_holders.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("plan_purchase_page"));
  return l;
}

constexpr Millis kBackToFirstRouteDelay{500};

QString noMethodText() {
  return userMessage("noPaymentMethodAvailable", "No payment method available");
}

QString amountText(double amount) { return QString::number(amount); }

// Clears the purchase-in-flight flag at every end of the flow.
struct InFlightFlag {
  QPointer<PlanPurchasePageState> page;
  // Runs when startPurchase's frame ends, after a plain co_return as well as after a caught
  // failure. The page may be gone by then, so the pointer is tested first.
  ~InFlightFlag() {
    if (!page) return;
    page->purchaseInFlight = false;
    page->refresh();
  }
};

// The amount the panel will charge, estimated from the page: the amount after
// the coupon (or the period's price), less the personal discount, less the
// balance it can use.
double localEstimate(const PlanPurchasePageState& page) {
  // Worked through: for a base of 100, a percentFee of 10 and a balance of 30, the base drops to
  // 90 and the result is 60. With a balance of 200 only 90 of it counts and the result is 0.
  double base = page.amountAfterCoupon ? *page.amountAfterCoupon : page.selectedPeriodPrice();
  base -= percentFee(page.vipDiscountPercent, base);
  double balance = page.balance.value_or(0);
  if (!std::isfinite(balance) || balance <= 0) balance = 0;
  // The upper bound is held at 0 or more because std::clamp needs its low bound not to exceed its
  // high one; a negative base would break that.
  balance = std::clamp(balance, 0.0, std::max(base, 0.0));
  return base - balance;
}

// Reads the created order back from the panel and turns its total from cents into currency units,
// 1250 into 12.5. A failure leaves as an exception, which makes startPurchase fall back to the
// local estimate.
QCoro::Task<double> serverAmountDue(state::Container& container, QString tradeNo) {
  auto ready = ensureSdkReadyForScreen(container);
  co_await std::move(ready);
  auto reading = readPanelSdk(container);
  PanelServices* services = co_await std::move(reading);
  auto detail = services->orderService().fetchOrderDetail(tradeNo);
  const panel::OrderModel order = co_await std::move(detail);
  // An order without a total must not pass as 0: startPurchase would take that for nothing to pay
  // and pick the first method without asking.
  if (!order.totalAmount)
    throw board::StateError(QStringLiteral("server order has no total_amount"));
  co_return *order.totalAmount / 100.0;
}

}  // namespace

// Builds the dialog as plain data. The result string of the pressed action comes back as the
// dialog's answer, and renewOrResetOrder compares it with "reset" and "renew", so the strings must
// stay the same in both places.
DialogContent renewWarningContent(bool offerReset) {
  QVariantList actions{
      QVariantMap{{QStringLiteral("label"), userMessage("cancel", "Cancel")},
                  {QStringLiteral("result"), QStringLiteral("cancel")}},
      QVariantMap{{QStringLiteral("label"), userMessage("renewNoResetContinue", "Renew anyway")},
                  {QStringLiteral("result"), QStringLiteral("renew")}}};
  if (offerReset)
    actions.append(QVariantMap{
        {QStringLiteral("label"), userMessage("renewNoResetBuyReset", "Buy data reset instead")},
        {QStringLiteral("result"), QStringLiteral("reset")}});
  return DialogContent{
      kRenewWarningKind,
      QVariantMap{{QStringLiteral("title"),
                   userMessage("renewNoResetTitle", "Renewing won't reset your data")},
                  {QStringLiteral("content"),
                   userMessage("renewNoResetBody",
                               "Your plan hasn't expired yet, but you've used up your "
                               "data. With this "
                               "provider's settings, renewing or switching plans won't "
                               "clear your used "
                               "data, so you still won't have data after paying.\n\nTo "
                               "get data back "
                               "right away, buy a data reset package instead.")},
                  {QStringLiteral("actions"), actions}}};
}

// Checks the typed code with the panel under a number of its own. couponCheckGeneration rises with
// each check, so if check 4 starts while check 3 still waits, the answer to 3 finds 4 on the page
// and is dropped without touching it.
QCoro::Task<void> checkCouponOnPurchase(PlanPurchasePageState& page) {
  QPointer<PlanPurchasePageState> p(&page);
  const QString code = page.couponText.trimmed();
  if (code.isEmpty()) {
    page.clearCoupon();
    co_return;
  }
  const int n = ++page.couponCheckGeneration;
  page.checkingCoupon = true;
  page.couponVerified.reset();
  page.couponError.reset();
  page.refresh();

  QPointer<state::Container> container(&page.container());
  const std::int64_t planId = page.plan.id;
  const std::optional<QString> period = page.selectedPeriod;
  std::optional<panel::CouponModel> coupon;
  std::exception_ptr failure;
  try {
    auto ready = ensureSdkReadyForScreen(*container);
    co_await std::move(ready);
    if (!container) throw board::StateError(QStringLiteral("the state container is gone"));
    auto reading = readPanelSdk(*container);
    PanelServices* services = co_await std::move(reading);
    auto checking = services->orderService().checkCoupon(code, planId, period);
    coupon = co_await std::move(checking);
  } catch (...) {
    // Kept instead of handled here, so that the generation test below also covers failures: an
    // outdated check must not show its error either.
    failure = std::current_exception();
  }
  // A newer check or a clear owns the page now.
  if (!p || p->couponCheckGeneration != n) co_return;
  if (p->isMounted()) {
    if (failure)
      p->showCouponError(userMessage("xboardValidationFailed", "Validation failed") +
                         QStringLiteral(": ") + friendlyErrorText(failure));
    else if (coupon)
      p->applyCouponResult(code, *coupon);
    else
      p->showCouponInvalid();
  }
  // Asked again because the calls above run page code; if that began another check, checkingCoupon
  // belongs to the newer one.
  if (p->couponCheckGeneration == n && p->isMounted()) {
    p->checkingCoupon = false;
    p->refresh();
  }
}

QCoro::Task<bool> renewOrResetOrder(PlanPurchasePageState& page) {
  QPointer<PlanPurchasePageState> p(&page);
  state::Container& c = page.container();
  const AccountState account = c.read(accountProvider).state;
  std::optional<DomainSubscription> subscription = c.read(board::domainSubscriptionProvider);
  // The subscription comes from the board's provider first and the account state second; for the
  // user below the order is the other way round.
  if (!subscription) subscription = account.subscription;
  std::optional<DomainUser> user = account.user;
  if (!user) user = c.read(board::domainUserProvider);
  std::optional<SubscriptionInfo> info;
  if (const auto profile = c.read(holders::currentProfileProvider))
    info = profile->subscriptionInfo;

  std::optional<PanelSubscription> panelSubscription;
  if (subscription) panelSubscription = panelSubscriptionOf(*subscription);
  std::optional<PanelUser> panelUser;
  if (user) panelUser = panelUserOf(*user);
  const bool exhausted = trafficExhausted(trafficUsageOf(panelSubscription, info, panelUser));
  const std::optional<QDateTime> expiry = subscriptionExpiryTime(panelSubscription, info);
  const bool samePlan = subscription && subscription->planId == page.plan.id;
  if (!needsRenewWarning(skipRenewWarningForOtherPlan(), expiry, samePlan, page.selectedPeriod,
                         skipRenewWarningForSamePlan(), exhausted, commerceClock(c).now()))
    co_return true;

  // A reset package is offered only for the plan the user already has, and only if that plan has a
  // price for one.
  const bool canReset = page.plan.resetPrice.has_value() && samePlan;
  RootNavigator* navigator = page.view().navigator();
  if (!navigator) co_return false;
  auto asking = navigator->pushDialog(renewWarningContent(canReset), true);
  const std::optional<QVariant> answer = co_await std::move(asking);
  // A dismissed dialog gives an empty string, which matches neither answer and so counts as
  // cancel.
  const QString chosen = answer && answer->isValid() ? answer->toString() : QString();
  if (chosen == QLatin1String("reset") && p && p->isMounted()) {
    p->selectedPeriod = QStringLiteral("reset_price");
    p->refresh();
    // The discount depends on the period: the accepted coupon is checked again.
    if (p->verifiedCouponCode) startDetached(checkCouponOnPurchase(*p));
    // False although the user chose to buy something: this run ends, and the page is left with the
    // reset period selected for the next start.
    co_return false;
  }
  co_return chosen == QLatin1String("renew");
}

QCoro::Task<bool> confirmRecentOrdersForPurchase(PlanPurchasePageState& page,
                                                 std::vector<DomainOrder> recent) {
  QPointer<PlanPurchasePageState> p(&page);
  // The callback shows the waiting overlay with no order number, since the new order has not been
  // created yet, and answers false if the page is gone.
  auto asking = askAboutRecentOrders(page.container(), page.view(), std::move(recent), [p] {
    if (!p || !p->isMounted()) return false;
    p->showPaymentWaitingForOrder(std::nullopt);
    return true;
  });
  co_return co_await std::move(asking);
}

// A single method is taken without asking. Otherwise the overlay gives way to the picker and
// returns, with the order number, once a method is chosen. With none chosen it stays hidden, and
// the order already created is left as it is.
QCoro::Task<std::optional<DomainPaymentMethod>> choosePaymentMethodForOrder(
    PlanPurchasePageState& page, std::vector<DomainPaymentMethod> methods, QString tradeNo,
    double amount) {
  QPointer<PlanPurchasePageState> p(&page);
  if (methods.size() == 1) {
    if (page.isMounted()) page.showPaymentWaitingForOrder(tradeNo);
    co_return methods.front();
  }
  paymentWaitingManager(page.container()).hidePaymentWaiting();
  std::optional<DomainPaymentMethod> chosen;
  if (page.isMounted()) {
    auto picking = pickPaymentMethod(page.view(), std::move(methods), amount);
    chosen = co_await std::move(picking);
  }
  if (!chosen) {
    log().debug(QStringLiteral("[支付] 用户取消选择支付方式"));
    co_return std::nullopt;
  }
  if (p && p->isMounted()) p->showPaymentWaitingForOrder(tradeNo);
  co_return chosen;
}

// Submits the checkout and follows the answer by its type: -1 is a balance payment, 0 with text is
// a QR code, and text under another type is opened as a payment page. Throws when there is no
// result or nothing usable in it; the caller's catch then hides the overlay.
QCoro::Task<void> payOrder(PlanPurchasePageState& page, QString tradeNo,
                           DomainPaymentMethod method) {
  QPointer<PlanPurchasePageState> p(&page);
  state::Container& c = page.container();
  PaymentWaitingManager& overlays = paymentWaitingManager(c);
  log().debug(QStringLiteral("[支付] 提交支付: ") + tradeNo + QStringLiteral(", 方式: ") +
              QString::number(method.id));
  overlays.updatePaymentWaitingStep(PaymentStep::loadingPayment);
  overlays.updatePaymentWaitingStep(PaymentStep::verifyPayment);

  PaymentNotifier& notifier = paymentNotifier(c);
  auto paying = notifier.submitPayment(QString::number(method.id), tradeNo);
  const std::optional<PaymentMap> result = co_await std::move(paying);
  if (!result) throw board::PlainError(QStringLiteral("支付未成功（服务端未返回有效结果）"));
  if (!p || !p->isMounted()) co_return;
  log().debug(QStringLiteral("[支付] type=") + QString::number(result->type) +
              QStringLiteral(", data=") + result->dataText() + QStringLiteral(" (") +
              result->dataKind() + u')');
  if (result->type == -1) {
    // Only the JSON value true counts as paid. The number 1 or the text "true" fails, and the type
    // is tested first because get<bool> needs a boolean.
    if (!(result->data.is_boolean() && result->data.get<bool>()))
      throw board::PlainError(QStringLiteral("支付失败: 余额支付未成功 (data=") +
                              result->dataText() + u')');
    auto confirming = confirmBalancePayment(*p, tradeNo);
    co_await std::move(confirming);
    co_return;
  }
  const std::optional<QString> text = result->text();
  if (result->type == 0 && text) {
    overlays.updatePaymentWaitingStep(PaymentStep::waitingPayment);
    if (p->isMounted()) p->showPurchaseQrSheet(*text);
    co_return;
  }
  if (!text)
    throw board::PlainError(QStringLiteral("支付失败: 未获取到有效的支付数据 (type=") +
                            QString::number(result->type) + QStringLiteral(", data=") +
                            result->dataText() + u')');
  overlays.updatePaymentWaitingStep(PaymentStep::waitingPayment);
  openPaymentPage(*p, *text, tradeNo);
}

void openPaymentPage(PlanPurchasePageState& page, const QString& url, const QString& tradeNo) {
  if (!page.isMounted()) return;
  state::Container& c = page.container();
  PaymentWaitingManager& overlays = paymentWaitingManager(c);
  const QString failed = userMessage("openPaymentFailed", "Failed to open the payment page");
  // Asked before the link reaches the overlay: an address of another scheme is neither stored
  // there nor opened, only copied for the user.
  if (!isHttpUrl(url)) {
    copyPaymentLink(c, url);
    overlays.hidePaymentWaiting();
    showErrorToast(failed + QStringLiteral(": ") + failed + QStringLiteral(": unsafe URL scheme"));
    return;
  }
  // The overlay keeps waiting either way and offers the page again.
  overlays.setPaymentWaitingLink(url.trimmed());
  // Through the one door: a web link without a host is not opened either.
  const bool opened = content::openExternalLinkNow(url);
  overlays.setPaymentWaitingLinkOpened(opened);
  if (!opened) {
    copyPaymentLink(c, url);
    if (page.isMounted())
      showErrorToast(failed + QStringLiteral(": ") +
                     userMessage("xboardPaymentLinkCopied", "Payment link copied to clipboard"));
    return;
  }
  log().debug(QStringLiteral("[支付] 支付页面已在浏览器中打开: ") + tradeNo);
}

// Waits for the server's word on the order, then refreshes the payment data, shows the toast and
// schedules the way back. The order matters: by the time the page is left, the refresh has been
// tried.
QCoro::Task<void> confirmBalancePayment(PlanPurchasePageState& page, QString tradeNo) {
  QPointer<PlanPurchasePageState> p(&page);
  QPointer<state::Container> c(&page.container());
  log().debug(QStringLiteral("[支付] 余额支付声称成功, 走服务端二次确认: ") + tradeNo);
  auto confirming = awaitBalancePaidOutcome(*c, tradeNo, orderStatusReader(*c), nullptr);
  const BalancePaidOutcome outcome = co_await std::move(confirming);
  log().info(QStringLiteral("[余额支付] 二次确认结果: ") + toString(outcome));
  if (outcome != BalancePaidOutcome::completed || !c) co_return;
  try {
    PaymentRefresh* payments = commerceDeps(*c).payments;
    auto refreshing = payments->refreshAfterPayment();
    co_await std::move(refreshing);
  } catch (...) {
    // The payment is already confirmed, so a failed refresh is only logged and the success toast
    // still appears.
    log().debug(QStringLiteral("[余额支付] 刷新订阅信息失败: ") + LoggedError::current().text);
  }
  if (!p || !p->isMounted() || !c) co_return;
  showSuccessToast(userMessage("xboardPaymentSuccess", "Payment successful"));
  commerceClock(*c).schedule(kBackToFirstRouteDelay, [p] {
    if (!p || !p->isMounted()) return;
    // This runs later from the clock, outside startPurchase's try, so an exception has to be
    // caught here.
    try {
      p->view().popToFirstRoute();
    } catch (...) {
      log().debug(QStringLiteral("[余额支付] 导航失败: ") + LoggedError::current().text);
    }
  });
}

// The balance and the discount feed localEstimate. With nobody signed in they are emptied, so an
// earlier user's figures don't enter an estimate; if reading the account throws, the page keeps
// the values it had.
void loadPurchaseBalance(PlanPurchasePageState& page) {
  page.refresh();
  try {
    const AccountState account = page.container().read(accountProvider).state;
    if (account.user) {
      page.balance = static_cast<double>(account.user->balanceInCents) / 100.0;
      page.vipDiscountPercent = account.user->discount;
      page.userPlanId = account.user->planId;
    } else {
      page.balance.reset();
      page.vipDiscountPercent.reset();
      page.userPlanId.reset();
    }
  } catch (...) {
    log().debug(QStringLiteral("[购买] 加载用户余额失败: ") + LoggedError::current().text);
  }
  page.refresh();
}

// Awaits the steps one after the other and looks at the page again after the waits. What comes
// before purchaseInFlight is set only settles questions; the try block after it creates and pays
// the order, and its early co_returns leave failure empty, so they skip the error toast at the
// end.
QCoro::Task<void> startPurchase(PlanPurchasePageState& page) {
  QPointer<PlanPurchasePageState> p(&page);
  if (page.purchaseInFlight) {
    log().debug(QStringLiteral("[购买] 已有 in-flight 购买, 拒绝双击"));
    co_return;
  }
  if (!page.selectedPeriod) {
    if (page.isMounted())
      showErrorToast(
          userMessage("xboardPleaseSelectPaymentPeriod", "Please select payment period"));
    co_return;
  }
  if (page.checkingCoupon) co_return;
  // Text typed but never verified is checked now. If it does not verify, the purchase stops
  // instead of charging the price without the coupon.
  if (!page.verifiedCouponCode && !page.couponText.trimmed().isEmpty()) {
    auto checking = checkCouponOnPurchase(page);
    co_await std::move(checking);
    if (!p || !p->verifiedCouponCode) co_return;
  }
  auto renewing = renewOrResetOrder(*p);
  const bool goOn = co_await std::move(renewing);
  if (!p || !goOn) co_return;

  // The exits above never set the flag and need no cleaning up. From here on the guard below
  // clears it however the coroutine ends.
  p->purchaseInFlight = true;
  p->refresh();
  InFlightFlag flag{p};
  QPointer<state::Container> c(&p->container());
  PaymentWaitingManager& overlays = paymentWaitingManager(*c);
  PaymentNotifier& notifier = paymentNotifier(*c);
  // Shares ownership of the notifier, so the reference above stays valid across the awaits even if
  // its holder lets go of it.
  auto notifierAlive = notifier.shared_from_this();
  const QString period = *p->selectedPeriod;
  const std::int64_t planId = p->plan.id;

  std::exception_ptr failure;
  try {
    log().debug(QStringLiteral("[购买] 开始购买流程，套餐ID: ") + QString::number(planId) +
                QStringLiteral(", 周期: ") + period);
    if (p->isMounted()) {
      p->showPaymentWaitingForOrder(std::nullopt);
      overlays.updatePaymentWaitingStep(PaymentStep::cancelingOrders);
    }
    auto loading = notifier.loadPaymentMethods();
    co_await std::move(loading);
    if (!p || !c) co_return;
    // Asked before the order is created: without a payment method there would be an order nobody
    // can pay.
    if (c->read(paymentMethodsProvider).empty()) throw board::PlainError(noMethodText());

    log().debug(QStringLiteral("[购买] 创建订单"));
    overlays.updatePaymentWaitingStep(PaymentStep::createOrder);
    RecentOrdersQuestion ask = [p](std::vector<DomainOrder> recent) -> QCoro::Task<bool> {
      if (!p) co_return false;
      auto asking = confirmRecentOrdersForPurchase(*p, std::move(recent));
      const bool answer = co_await std::move(asking);
      co_return answer;
    };
    auto creating =
        createOrderWithLog(c->read(accountProvider).notifier, ask, period, static_cast<int>(planId),
                           p->verifiedCouponCode, std::nullopt);
    const std::optional<QString> created = co_await std::move(creating);
    if (!p || !c) co_return;
    if (!created || created->isEmpty()) {
      const std::optional<QString> message = c->read(orderOperationStateProvider).message;
      // Keeping the earlier order was the user's own choice, so it ends with a neutral message and
      // not as an error.
      if (message == kPendingOrderKept) {
        overlays.hidePaymentWaiting();
        if (p->isMounted())
          showToast(userMessage("recentPendingOrderKept",
                                "The original order was kept. It will activate once the payment "
                                "arrives — see My Orders"));
        co_return;
      }
      throw board::PlainError(userMessage("xboardOrderCreationFailed", "Order creation failed") +
                              QStringLiteral(": ") + message.value_or(QString()));
    }
    const QString tradeNo = *created;
    log().debug(QStringLiteral("[购买] 订单创建成功: ") + tradeNo);
    overlays.setPaymentWaitingDetail(tradeNo);

    double amount = 0;
    std::exception_ptr amountFailure;
    // An inner try, because the order already exists: not knowing the exact amount must not end
    // the purchase, only switch to the estimate.
    try {
      auto asking = serverAmountDue(*c, tradeNo);
      amount = co_await std::move(asking);
      log().debug(QStringLiteral("[购买] 服务端实付金额: ") + amountText(amount) +
                  QStringLiteral("(已扣余额/优惠)"));
    } catch (...) {
      amountFailure = std::current_exception();
    }
    if (!p || !c) co_return;
    if (amountFailure) {
      amount = localEstimate(*p);
      log().warn(QStringLiteral("[购买] 取服务端订单失败,退回本地估算: ") + amountText(amount) +
                 QStringLiteral(" (") + failureText(amountFailure) + u')');
    }

    std::vector<DomainPaymentMethod> methods = c->read(paymentMethodsProvider);
    if (methods.empty()) {
      log().warn(QStringLiteral("[购买] 支付方式列表为空，尝试重新加载"));
      auto again = notifier.loadPaymentMethods();
      co_await std::move(again);
      if (!p || !c) co_return;
      methods = c->read(paymentMethodsProvider);
    }
    log().info(QStringLiteral("[购买] 获取到的支付方式数量: ") + QString::number(methods.size()));
    if (methods.empty()) {
      log().error(QStringLiteral("[购买] ") + QString::fromUtf8("\u26A0\uFE0F") +
                  QStringLiteral(" 支付方式列表仍为空"));
      throw board::PlainError(noMethodText());
    }
    log().info(QStringLiteral("[购买] 支付方式列表:"));
    for (const auto& m : methods)
      log().info(QStringLiteral("  - ") + QString::fromStdString(m.name) +
                 QStringLiteral(" (id: ") + QString::number(m.id) + u')');

    std::optional<DomainPaymentMethod> method;
    // Written as a negation so that an amount that is not a number also goes to the picker's
    // branch. At 0, as when the balance covers the price, the first method is taken and the order
    // is still submitted through payOrder.
    if (!(amount <= 0)) {
      auto choosing = choosePaymentMethodForOrder(*p, methods, tradeNo, amount);
      method = co_await std::move(choosing);
      if (!method || !p) co_return;
    } else {
      log().debug(QStringLiteral("[购买] 实付金额为0，自动选择第一个支付方式"));
      method = methods.front();
      if (p->isMounted()) p->showPaymentWaitingForOrder(tradeNo);
    }
    auto paying = payOrder(*p, tradeNo, *method);
    co_await std::move(paying);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  log().error(QStringLiteral("购买流程出错: ") + failureText(failure));
  overlays.hidePaymentWaiting();
  if (p && p->isMounted()) showErrorToast(friendlyErrorText(failure));
}

}  // namespace vusk::panel_api
