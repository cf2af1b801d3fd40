/*
 * Carries out what the paying pages do when the user, the payment overlay or a payment flow acts
 * on them. Changes to page fields end in refresh, which rebuilds the view and signals the change.
 * The overlay and a timer hold callbacks into the page states, so each state shares an alive flag
 * that its destructor clears and the callbacks test first. The QR sheet is opened by the purchase
 * page but deleted by a detached task once its dialog has gone. The last function asks about
 * recent orders with the overlay out of the way.
 */
#include "panel_api/commerce/page_states.h"

#include <algorithm>

#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/commerce_helpers.h"
#include "panel_api/commerce/order_creation.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/commerce/payment_waiting.h"
#include "panel_api/commerce/top_up.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& purchaseLog() {
  static const TaggedLogger l(QStringLiteral("plan_purchase_page"));
  return l;
}

constexpr Millis kBackToFirstRouteDelay{500};

}  // namespace

// ---- the QR sheet -------------------------------------------------------------------------

void PaymentSheet::copyLink() {
  try {
    clipboard_->setClipboardText(data_);
  } catch (...) {
    // the sheet still shows the code to scan
  }
  showSuccessToast(userMessage("copiedToClipboard", "Copied to clipboard"));
}

void PaymentSheet::close() {
  if (!open_) return;
  // Cleared before the signal, so a second close() made while the signal is handled returns at
  // once. Nothing is deleted here: the dialog reacts to the signal, and the task awaiting it
  // cleans up.
  open_ = false;
  emit closeRequested();
}

// The dialog receives a plain pointer to the sheet, so the sheet must live until the dialog has
// finished.
DialogContent qrPaymentDialogContent(PaymentSheet& sheet) {
  return DialogContent{
      kQrPaymentDialogKind,
      QVariantMap{{QStringLiteral("title"), userMessage("scanQrToPay", "Scan to Pay")},
                  {QStringLiteral("hint"),
                   userMessage("qrPayHint",
                               "Scan with the payment app to complete the payment. This page "
                               "will confirm automatically once paid.")},
                  {QStringLiteral("copyLabel"), userMessage("copyLink", "Copy link")},
                  {QStringLiteral("closeLabel"), userMessage("close", "Close")},
                  {QStringLiteral("data"), sheet.data()},
                  {QStringLiteral("sheet"), QVariant::fromValue<QObject*>(&sheet)}}};
}

// ---- the plan purchase page ---------------------------------------------------------------

PlanPurchasePageState::PlanPurchasePageState(state::Container& container, CommercePageView& view,
                                             DomainPlan plan, std::optional<QString> initialPeriod,
                                             QObject* parent)
    : QObject(parent),
      plan(std::move(plan)),
      initialPeriod(std::move(initialPeriod)),
      container_(&container),
      view_(view) {
  // The methods start loading while the user chooses.
  container.read(paymentNotifierProvider);
}

PlanPurchasePageState::~PlanPurchasePageState() {
  *alive_ = false;
  // The page does not own the sheet. Closing it here makes its dialog go away, and the detached
  // task then deletes it, finding its pointer to the page null.
  closeQrSheet();
}

// Does nothing once the page is gone. Fields set just before the call keep their new values, but
// neither the view nor the listeners hear of it.
void PlanPurchasePageState::refresh() {
  if (!isMounted()) return;
  view_.rebuild();
  emit changed();
}

// One pass does both jobs: it remembers the first priced period and stops early at the preferred
// one. If A and B have prices and B is preferred, B is chosen; if B has no price it is skipped and
// A is chosen. A period already selected is left alone, and a plan without prices leaves the
// selection empty.
void PlanPurchasePageState::selectInitialPeriod() {
  if (selectedPeriod) return;
  std::optional<QString> first;
  for (const QString& key : planPeriodKeys()) {
    if (!planPeriodPrice(plan, key)) continue;
    if (!first) first = key;
    if (initialPeriod && *initialPeriod == key) {
      selectedPeriod = key;
      refresh();
      return;
    }
  }
  if (!first) return;
  selectedPeriod = first;
  refresh();
}

double PlanPurchasePageState::selectedPeriodPrice() const {
  if (!selectedPeriod) return 0;
  return planPeriodPrice(plan, *selectedPeriod).value_or(0);
}

// Leaves the verdict and the error text to the callers, which set them differently, and does not
// refresh.
void PlanPurchasePageState::clearAcceptedCoupon() {
  verifiedCouponCode.reset();
  couponType.reset();
  couponValue.reset();
  couponDiscount.reset();
  amountAfterCoupon.reset();
}

void PlanPurchasePageState::clearCoupon() {
  // Raised before the mounted check, so a coupon check begun under the old number can be
  // recognised as outdated even when the page has gone.
  ++couponCheckGeneration;
  if (!isMounted()) return;
  checkingCoupon = false;
  couponVerified.reset();
  couponError.reset();
  clearAcceptedCoupon();
  refresh();
}

void PlanPurchasePageState::showCouponInvalid() {
  showCouponError(userMessage("xboardInvalidOrExpiredCoupon", "Invalid or expired coupon code"));
}

void PlanPurchasePageState::showCouponError(const QString& error) {
  // False means rejected, while an empty verdict means not checked. The checking flag is not
  // touched here.
  couponVerified = false;
  couponError = error;
  clearAcceptedCoupon();
  refresh();
}

// The price is in currency units, so a fixed coupon is divided by 100 first. With a price of 20,
// type 1 and value 500 take off 5 and leave 15; type 2 and value 15 take off 3 and leave 17. A
// fixed value of 3000 would be 30, is capped at 20 and leaves 0. The figures belong to the period
// selected at the time of the call.
void PlanPurchasePageState::applyCouponResult(const QString& code,
                                              const panel::CouponModel& coupon) {
  const double price = selectedPeriodPrice();
  double discount = 0;
  // A coupon without a type or value, or of another type, is still accepted, with a discount of 0.
  if (coupon.type && coupon.value) {
    const double value = static_cast<double>(*coupon.value);
    if (*coupon.type == 1)
      discount = value / 100.0;
    else if (*coupon.type == 2)
      discount = value * price / 100.0;
  }
  discount = std::min(discount, price);
  couponVerified = true;
  verifiedCouponCode = code;
  couponType = coupon.type;
  couponValue = coupon.value;
  couponDiscount = discount;
  amountAfterCoupon = std::max(price - discount, 0.0);
  couponError.reset();
  refresh();
}

void PlanPurchasePageState::onPurchaseOverlayClosed() {
  if (isMounted() && view_.isCurrentRoute()) view_.closePage(std::nullopt);
}

void PlanPurchasePageState::onPurchasePaymentSuccess() {
  purchaseLog().info(QStringLiteral("[支付成功] 处理支付成功回调"));
  closeQrSheet();
  if (isMounted()) showSuccessToast(userMessage("xboardPaymentSuccess", "Payment successful"));
  // The delayed step needs the container's clock; without a container the sheet is closed and the
  // toast shown, but no navigation follows.
  if (!container_) return;
  std::weak_ptr<bool> alive = alive_;
  commerceClock(*container_).schedule(kBackToFirstRouteDelay, [this, alive] {
    // The order of the tests matters: isMounted reads this object, so it may run only after the
    // flag has shown that the page still exists.
    if (alive.expired() || !*alive.lock() || !isMounted()) return;
    try {
      view_.popToFirstRoute();
    } catch (...) {
      purchaseLog().info(QStringLiteral("[支付成功] 导航失败: ") + LoggedError::current().text);
    }
  });
}

void PlanPurchasePageState::showPaymentWaitingForOrder(std::optional<QString> tradeNo) {
  if (!container_) return;
  std::weak_ptr<bool> alive = alive_;
  // Wraps a member function so that it does nothing after the page is destroyed. The overlay may
  // keep these callbacks longer than the page lives, and a bare this would then dangle.
  auto whileAlive = [this, alive](void (PlanPurchasePageState::*action)()) {
    return [this, alive, action] {
      if (auto a = alive.lock(); a && *a) (this->*action)();
    };
  };
  paymentWaitingManager(*container_)
      .showPaymentWaiting(&view_, whileAlive(&PlanPurchasePageState::onPurchaseOverlayClosed),
                          whileAlive(&PlanPurchasePageState::onPurchasePaymentSuccess),
                          std::move(tradeNo));
}

namespace {

QCoro::Task<void> runPurchaseSheet(PaymentWaitingManager& overlays, CommercePageView& view,
                                   QPointer<PaymentSheet> sheet,
                                   QPointer<PlanPurchasePageState> page) {
  auto showing = showDialogWhenReady(overlays, view, qrPaymentDialogContent(*sheet));
  co_await std::move(showing);
  // The page may have opened another sheet in the meantime. Comparing first makes sure the task of
  // the old sheet does not clear the pointer to the new one.
  if (page && page->openQrSheet == sheet) page->openQrSheet = nullptr;
  if (!sheet) co_return;
  sheet->markClosed();
  // Deletion is left to the event loop, so code further up the stack that still uses the sheet can
  // finish first.
  sheet->deleteLater();
}

}  // namespace

void PlanPurchasePageState::showPurchaseQrSheet(const QString& text) {
  if (!container_) return;
  const CommerceDeps& deps = commerceDeps(*container_);
  // At most one sheet is tracked per page, so an earlier one is asked to close before its pointer
  // is replaced.
  closeQrSheet();
  // Created without a parent: the task started below is what frees it, and it must outlast the
  // page if the page goes first.
  auto* sheet = new PaymentSheet(text, *deps.clipboard);
  openQrSheet = sheet;
  startDetached(runPurchaseSheet(*deps.overlays, view_, QPointer<PaymentSheet>(sheet),
                                 QPointer<PlanPurchasePageState>(this)));
}

void PlanPurchasePageState::closeQrSheet() {
  // The member is emptied before close() emits its signal, so a handler that calls back into this
  // method finds no sheet.
  QPointer<PaymentSheet> sheet = std::exchange(openQrSheet, nullptr);
  if (sheet) sheet->close();
}

// ---- the top-up page ----------------------------------------------------------------------

TopUpPageState::TopUpPageState(state::Container& container, CommercePageView& view, QObject* parent)
    : QObject(parent), container_(&container), view_(view) {}

TopUpPageState::~TopUpPageState() { *alive_ = false; }

void TopUpPageState::refresh() {
  if (!isMounted()) return;
  view_.rebuild();
  emit changed();
}

// On a page that has gone, the flag keeps its old value.
void TopUpPageState::setBusy(bool next) {
  if (!isMounted()) return;
  busy = next;
  refresh();
}

std::optional<std::int64_t> TopUpPageState::amountCents() const {
  return topUpAmountCents(amountText);
}

void TopUpPageState::onTopUpOverlayClosed() {
  if (isMounted() && view_.isCurrentRoute()) view_.closePage(std::nullopt);
}

void TopUpPageState::onTopUpSuccess() {
  // The dialog is closed and the user details are refreshed before the mounted check, because the
  // balance has changed even if the page has already gone. Only the toast and the page result need
  // the page.
  closeOpenPaymentDialog();
  refreshUserAfterTopUp(*this);
  if (!isMounted()) return;
  showSuccessToast(userMessage("topUpSuccess", "Top-up successful"));
  view_.closePage(true);
}

void TopUpPageState::showPaymentWaiting(std::optional<QString> tradeNo) {
  if (!container_) return;
  std::weak_ptr<bool> alive = alive_;
  // The same guard as on the purchase page: the callbacks turn into no-ops once the destructor has
  // cleared the flag.
  auto whileAlive = [this, alive](void (TopUpPageState::*action)()) {
    return [this, alive, action] {
      if (auto a = alive.lock(); a && *a) (this->*action)();
    };
  };
  paymentWaitingManager(*container_)
      .showPaymentWaiting(&view_, whileAlive(&TopUpPageState::onTopUpOverlayClosed),
                          whileAlive(&TopUpPageState::onTopUpSuccess), std::move(tradeNo));
}

// The container and the view are references used across the await, so both must outlive the
// question.
QCoro::Task<bool> askAboutRecentOrders(state::Container& container, CommercePageView& view,
                                       std::vector<DomainOrder> recent,
                                       std::function<bool()> showWaitingAgain) {
  PaymentWaitingManager& overlays = paymentWaitingManager(container);
  // Hidden before the mounted check, so the overlay also goes when the page is gone. The false
  // returned then means that the recent orders are kept.
  overlays.hidePaymentWaiting();
  if (!view.isMounted()) co_return false;
  auto asking =
      describeOrderKind(view.navigator(), std::move(recent), commerceClock(container).now());
  const bool cancelThem = co_await std::move(asking);
  // showWaitingAgain is called only after a yes. If it returns false the overlay step is left
  // alone, yet the answer stays true and the orders are still cancelled.
  if (cancelThem && showWaitingAgain()) overlays.updatePaymentWaitingStep(PaymentStep::createOrder);
  co_return cancelThem;
}

}  // namespace vusk::panel_api
