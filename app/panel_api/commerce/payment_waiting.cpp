/*
 * Runs the wait for a payment from the shown overlay to its end. The manager owns the current
 * overlay, the caller's close and success actions, and a step pushed before the view exists;
 * viewBuilt picks that step up, and waitingPayment with a trade number starts the polling. Every
 * check reads the order's status and either leaves the overlay waiting or ends it through
 * onPaymentSuccess or onClose, which take the action, remove the overlay and then run the action.
 * The order pages' pay action feeds the same overlay, while their cancel asks on the page's own
 * navigator. Coroutines here hold the overlay by shared pointer and the container by QPointer, and
 * look again after a wait, since either may have gone meanwhile.
 */
#include "panel_api/commerce/payment_waiting.h"

#include "foundation/logger.h"
#include "foundation/state/async_holder.h"
#include "foundation/user_messages.h"
#include "panel/panel_errors.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/commerce/commerce_helpers.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("payment_waiting_overlay"));
  return l;
}

const TaggedLogger& managerLog() {
  static const TaggedLogger l(QStringLiteral("payment_waiting_manager"));
  return l;
}

QString nullText(bool isNull) { return isNull ? QStringLiteral("true") : QStringLiteral("false"); }

// Consent is a valid boolean true and nothing else. A dismissed dialog (no answer), an invalid
// value or the text "true" counts as a no; toBool() alone would accept that text.
bool answeredTrue(const std::optional<QVariant>& answer) {
  return answer && answer->isValid() && answer->typeId() == QMetaType::Bool && answer->toBool();
}

// Takes a QPointer because it runs after waits and from stored close actions, when the container
// may already be destroyed; then there is nothing to reload.
void invalidateOrders(QPointer<state::Container> container) {
  if (!container) return;
  try {
    state::invalidate(*container, getOrdersProvider);
  } catch (...) {
    // the list page shows the holder's own state
  }
}

QString receivedText() {
  return userMessage("paymentReceivedActivating", "Payment received, activating your plan…");
}
QString notDetectedText() {
  return userMessage("paymentNotDetectedYet",
                     "Payment not detected yet. If you have paid, wait a moment and tap again; "
                     "otherwise please complete the payment first.");
}

// Each report reaches the user only for a manual check or a tap folded into this check.
void reportToUser(PaymentWaitingOverlayState& overlay, bool manual, const QString& text) {
  if (!overlay.isMounted()) return;
  if (!manual && !overlay.manualRequestPending) return;
  // Cleared with the report, so one folded tap yields one toast. Left set, every later tick that
  // finds the order unpaid would show the text again.
  overlay.manualRequestPending = false;
  showToast(text);
}
void paymentReceivedToast(PaymentWaitingOverlayState& overlay, bool manual) {
  reportToUser(overlay, manual, receivedText());
}
void paymentNotDetectedToast(PaymentWaitingOverlayState& overlay, bool manual) {
  reportToUser(overlay, manual, notDetectedText());
}

// Started without being awaited, so a failure ends in the log here. The payment is confirmed by
// then, and a failed refresh must not disturb the success handling.
QCoro::Task<void> refreshAfterConfirmedPayment(QPointer<state::Container> container) {
  try {
    if (!container) co_return;
    PaymentRefresh* payments = commerceDeps(*container).payments;
    auto refreshing = payments->refreshAfterPayment();
    co_await std::move(refreshing);
  } catch (...) {
    log().info(QStringLiteral("[PaymentWaiting] 成功后刷新订阅失败: ") +
               LoggedError::current().text);
  }
}

// viewBuilt has only set the step field; applying waitingPayment here, one frame later, is what
// starts the polling. The overlay may be hidden during that frame, hence the mounted test.
QCoro::Task<void> applyWaitingAfterFirstFrame(std::shared_ptr<PaymentWaitingOverlayState> o) {
  auto frame = o->manager().host().endOfFrame();
  co_await std::move(frame);
  if (o->isMounted()) o->applyStep(PaymentStep::waitingPayment);
}

// One sheet for the whole process. The QPointer turns null by itself when the sheet is deleted, so
// a stale pointer can't be closed.
QPointer<PaymentSheet>& openSheet() {
  static QPointer<PaymentSheet> sheet;
  return sheet;
}

// Shared by all order pages of the process. submitPaymentFromPicker inserts a trade number and its
// Release object takes it out again.
std::set<QString>& payingOrders() {
  static std::set<QString> orders;
  return orders;
}

}  // namespace

// ---- the overlay --------------------------------------------------------------------------

PaymentWaitingOverlayState::PaymentWaitingOverlayState(PaymentWaitingManager& manager,
                                                       std::optional<QString> tradeNo)
    : tradeNo(std::move(tradeNo)), manager_(manager) {}

PaymentWaitingOverlayState::~PaymentWaitingOverlayState() { cancelPollTimer(); }

state::Container& PaymentWaitingOverlayState::container() const { return manager_.container(); }
Clock& PaymentWaitingOverlayState::clock() const { return manager_.clock(); }

void PaymentWaitingOverlayState::viewBuilt(RootNavigator* ownNavigator) {
  // A view can be built as late as the next frame, after the overlay was hidden; such a call must
  // not bring it back.
  if (built_ || removed_) return;
  built_ = true;
  navigator_ = ownNavigator;
  // Only the manager's current overlay may take the pending step, since taking it empties it.
  if (manager_.overlay().get() == this) {
    if (const std::optional<PaymentStep> pending = manager_.takePendingStep()) {
      // Set directly, not through applyStep, which would start the polling before the first frame
      // is drawn. Steps other than waitingPayment need nothing more than the rebuild below.
      step = *pending;
      if (*pending == PaymentStep::waitingPayment && tradeNo)
        manager_.start(applyWaitingAfterFirstFrame(shared_from_this()));
    }
  }
  rebuild();
}

void PaymentWaitingOverlayState::viewRemoved() {
  // Final: isMounted stays false from here on, so running checks and dialogs see that the overlay
  // has gone. Hiding may call this twice, from the host and from the manager, with no further
  // effect.
  removed_ = true;
  cancelPollTimer();
}

void PaymentWaitingOverlayState::appResumed() {
  if (!isMounted() || step != PaymentStep::waitingPayment || !tradeNo) return;
  log().info(QStringLiteral("[PaymentWaiting] 应用回到前台，立即检测支付状态"));
  manager_.start(checkPaymentStatus(shared_from_this()));
}

void PaymentWaitingOverlayState::paidPressed() {
  manager_.start(checkPaymentStatus(shared_from_this(), true));
}

void PaymentWaitingOverlayState::cancelPressed(PaymentContext& context) {
  manager_.start(cancelWaitingOrder(shared_from_this(), context));
}

void PaymentWaitingOverlayState::confirmPressed() { onPaymentSuccess(); }

void PaymentWaitingOverlayState::openLinkPressed() {
  if (!isMounted() || !paymentLink) return;
  const bool opened = openPaymentLink(*paymentLink);
  // The overlay shows whether a browser opened, so it is redrawn only when that changes; a second
  // failed try still copies the address again.
  if (opened != paymentLinkOpened) {
    paymentLinkOpened = opened;
    rebuild();
  }
  if (opened) return;
  copyPaymentLink(container(), *paymentLink);
  showToast(userMessage("paymentLinkCopied",
                        "Payment link copied. Paste it into your browser to continue."));
}

void PaymentWaitingOverlayState::copyLinkPressed() {
  if (!isMounted() || !paymentLink) return;
  copyPaymentLink(container(), *paymentLink);
  showSuccessToast(userMessage("copiedToClipboard", "Copied to clipboard"));
}

void PaymentWaitingOverlayState::applyStep(PaymentStep next) {
  if (!isMounted()) return;
  step = next;
  rebuild();
  // Entering waitingPayment again restarts the 30 minutes, because startPolling records a new
  // start. Without a trade number no polling starts, and setting one later does not make up for
  // it: set the number first, then the step.
  if (next == PaymentStep::waitingPayment && tradeNo) startPolling();
}

void PaymentWaitingOverlayState::setTradeNo(const QString& next) {
  if (!isMounted()) return;
  tradeNo = next;
  rebuild();
}

void PaymentWaitingOverlayState::setPaymentLink(const QString& link) {
  if (!isMounted()) return;
  paymentLink = link;
  rebuild();
}

void PaymentWaitingOverlayState::startPolling() {
  log().info(QStringLiteral("[PaymentWaiting] 开始定时检测支付状态，订单号: ") +
             tradeNo.value_or(QString()));
  // An older timer re-arms itself, so leaving it would give two chains of ticks. The start is
  // taken from the monotonic clock, which changes of the system time don't move.
  cancelPollTimer();
  pollStart = clock().monotonic();
  manager_.start(checkPaymentStatus(shared_from_this()));
  armPollTimer();
}

// Each schedule fires once and its callback arms the next. The callback holds a weak pointer: a
// shared one would keep the overlay alive for as long as the chain runs.
void PaymentWaitingOverlayState::armPollTimer() {
  std::weak_ptr<PaymentWaitingOverlayState> weak = weak_from_this();
  pollTimer_ = clock().schedule(kPollInterval, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Periodic: the next tick is armed first, so that the tick itself can cancel it.
    self->pollTimer_.reset();
    self->armPollTimer();
    self->manager_.start(paymentPollTick(self));
  });
}

void PaymentWaitingOverlayState::cancelPollTimer() {
  // The id is forgotten after the cancel, so calling this again, or with no timer running, does
  // nothing.
  if (pollTimer_) clock().cancel(*pollTimer_);
  pollTimer_.reset();
}

void PaymentWaitingOverlayState::onClose() {
  // The actions belong to the overlay that is shown; an older one's were dropped.
  if (manager_.overlay().get() != this) return;
  // Taken before hiding, because hidePaymentWaiting clears both actions. Run after hiding, so an
  // action that shows a new overlay does not have it removed again.
  std::function<void()> action = manager_.takeCloseAction();
  manager_.hidePaymentWaiting();
  if (action) action();
}

void PaymentWaitingOverlayState::onPaymentSuccess() {
  // After the first call the manager no longer holds this overlay, so a "Confirm" tap that follows
  // an automatic success returns here and the action runs once.
  if (manager_.overlay().get() != this) return;
  managerLog().debug(QStringLiteral("[PaymentWaitingManager] 收到支付成功通知，准备处理"));
  std::function<void()> action = manager_.takeSuccessAction();
  managerLog().debug(QStringLiteral("[PaymentWaitingManager] 保存的回调是否为 null: ") +
                     nullText(!action));
  manager_.hidePaymentWaiting();
  managerLog().debug(QStringLiteral("[PaymentWaitingManager] 弹窗已隐藏，准备调用外部回调"));
  if (!action) {
    managerLog().debug(QStringLiteral("[PaymentWaitingManager] 警告：外部回调为 null"));
    return;
  }
  managerLog().debug(QStringLiteral("[PaymentWaitingManager] 外部回调存在，开始调用"));
  action();
  managerLog().debug(QStringLiteral("[PaymentWaitingManager] 外部回调调用完成"));
}

void PaymentWaitingOverlayState::rebuild() {
  if (isMounted()) emit changed();
}

bool PaymentWaitingOverlayState::isMounted() const { return built_ && !removed_; }

RootNavigator* PaymentWaitingOverlayState::navigator() {
  // None before the build and after the removal; showDialogWhenReady relies on this to decide
  // whether to wait a frame or use the caller's context.
  return isMounted() ? navigator_ : nullptr;
}

// ---- the manager --------------------------------------------------------------------------

PaymentWaitingManager::PaymentWaitingManager(state::Container& container, Clock& clock,
                                             PaymentOverlayHost& host)
    : container_(container), clock_(clock), host_(host) {}

// The overlay may outlive the manager in a shared pointer held elsewhere. viewRemoved stops its
// timer and unmounts it, and neither of the caller's actions runs.
PaymentWaitingManager::~PaymentWaitingManager() {
  onClose_ = nullptr;
  onPaymentSuccess_ = nullptr;
  if (overlay_) overlay_->viewRemoved();
  overlay_.reset();
}

void PaymentWaitingManager::showPaymentWaiting(PaymentContext*, std::function<void()> onClose,
                                               std::function<void()> onPaymentSuccess,
                                               std::optional<QString> tradeNo) {
  managerLog().debug(QStringLiteral("[PaymentWaitingManager.show] 准备显示支付等待弹窗"));
  managerLog().debug(QStringLiteral("[PaymentWaitingManager.show] onClose 是否为 null: ") +
                     nullText(!onClose));
  managerLog().debug(QStringLiteral("[PaymentWaitingManager.show] onPaymentSuccess 是否为 null: ") +
                     nullText(!onPaymentSuccess));
  // Must come before the new actions are stored, since it clears both fields. It does not clear
  // the pending step, so that is dropped next: a step meant for the new overlay has to be pushed
  // after this method, not before.
  hidePaymentWaiting();
  pendingStep_.reset();
  onClose_ = std::move(onClose);
  onPaymentSuccess_ = std::move(onPaymentSuccess);
  managerLog().debug(
      QStringLiteral(
          "[PaymentWaitingManager.show] 静态变量已设置，_onPaymentSuccess 是否为 null: ") +
      nullText(!onPaymentSuccess_));
  // Stored before the host is told: the host may build the view at once, and viewBuilt takes the
  // pending step only when the manager already names this overlay as the current one.
  overlay_ = std::make_shared<PaymentWaitingOverlayState>(*this, std::move(tradeNo));
  host_.insertOverlay(overlay_);
}

void PaymentWaitingManager::hidePaymentWaiting() {
  onClose_ = nullptr;
  onPaymentSuccess_ = nullptr;
  if (!overlay_) return;
  // Moved out first, so that a call coming back during the removal finds no overlay and returns
  // early. The local pointer keeps the object alive through both calls below.
  std::shared_ptr<PaymentWaitingOverlayState> gone = std::move(overlay_);
  overlay_.reset();
  host_.removeOverlay(*gone);
  gone->viewRemoved();
}

void PaymentWaitingManager::updatePaymentWaitingStep(PaymentStep step) {
  PaymentWaitingOverlayState* o = builtOverlay();
  if (!o) {
    // Only the last step is kept: loadingPayment followed by waitingPayment before the build
    // leaves waitingPayment.
    pendingStep_ = step;
    return;
  }
  o->applyStep(step);
}

void PaymentWaitingManager::setPaymentWaitingDetail(const QString& tradeNo) {
  // Unlike a step, a trade number given while no overlay is built is dropped, and so is a link
  // below. A number known beforehand belongs in showPaymentWaiting.
  if (PaymentWaitingOverlayState* o = builtOverlay()) o->setTradeNo(tradeNo);
}

void PaymentWaitingManager::setPaymentWaitingLink(const QString& link) {
  if (PaymentWaitingOverlayState* o = builtOverlay()) o->setPaymentLink(link);
}

void PaymentWaitingManager::setPaymentWaitingLinkOpened(bool opened) {
  PaymentWaitingOverlayState* o = builtOverlay();
  if (!o || o->paymentLinkOpened == opened) return;
  o->paymentLinkOpened = opened;
  o->rebuild();
}

PaymentWaitingOverlayState* PaymentWaitingManager::builtOverlay() const {
  // The raw pointer holds only while the manager keeps this overlay; don't carry it across a
  // co_await or a hide.
  return overlay_ && overlay_->isMounted() ? overlay_.get() : nullptr;
}

std::optional<PaymentStep> PaymentWaitingManager::takePendingStep() {
  // Taking leaves none behind, here and in the two below, so a step is applied once and an action
  // can't run twice.
  return std::exchange(pendingStep_, std::nullopt);
}
std::function<void()> PaymentWaitingManager::takeCloseAction() {
  return std::exchange(onClose_, nullptr);
}
std::function<void()> PaymentWaitingManager::takeSuccessAction() {
  return std::exchange(onPaymentSuccess_, nullptr);
}

PaymentWaitingManager& paymentWaitingManager(state::Container& container) {
  return *commerceDeps(container).overlays;
}

// ---- dialogs ------------------------------------------------------------------------------

QCoro::Task<std::optional<QVariant>> showDialogWhenReady(PaymentWaitingManager& overlays,
                                                         PaymentContext& context,
                                                         DialogContent content) {
  std::shared_ptr<PaymentWaitingOverlayState> shown = overlays.overlay();
  if (shown && !shown->navigator()) {
    // The overlay's navigator exists only after its first frame.
    auto frame = overlays.host().endOfFrame();
    co_await std::move(frame);
    // Read again, because the overlay may have been hidden or replaced during the frame. If there
    // is still no navigator, the dialog goes to the caller's context.
    shown = overlays.overlay();
  }
  RootNavigator* navigator = shown ? shown->navigator() : nullptr;
  if (!navigator) {
    if (!context.isMounted()) co_return std::nullopt;
    navigator = context.navigator();
  }
  // No answer also means that no dialog could be shown; callers that test with answeredTrue treat
  // it as a no.
  if (!navigator) co_return std::nullopt;
  auto showing = navigator->pushDialog(std::move(content), true);
  const std::optional<QVariant> answer = co_await std::move(showing);
  co_return answer;
}

DialogContent paymentCancelConfirmContent() {
  // The results must stay booleans: cancelWaitingOrder passes the answer to answeredTrue, which
  // takes no other type as consent.
  const QVariantList actions{
      QVariantMap{{QStringLiteral("label"), userMessage("xboardReturn", "Return")},
                  {QStringLiteral("result"), false}},
      QVariantMap{{QStringLiteral("label"), userMessage("continueCancel", "Continue Cancel")},
                  {QStringLiteral("result"), true}}};
  return DialogContent{
      kPaymentCancelConfirmKind,
      QVariantMap{
          {QStringLiteral("title"), userMessage("confirmCancelOrder", "Confirm cancel order?")},
          {QStringLiteral("content"), userMessage("cancelOrderWarning",
                                                  "Payment success was not detected. "
                                                  "Continuing will close this order. Are "
                                                  "you sure?\n\nIf you already paid, do "
                                                  "not cancel — a cancelled order cannot "
                                                  "be activated by that payment. Please "
                                                  "wait for it to arrive.")},
          {QStringLiteral("actions"), actions}}};
}

DialogContent orderCancelWarningContent() {
  return confirmDialogContent(
      DialogText{.text = userMessage("cancelOrderWarning",
                                     "Payment success was not detected. Continuing will close "
                                     "this order. Are you sure?\n\nIf you already paid, do not "
                                     "cancel — a cancelled order cannot be activated by that "
                                     "payment. Please wait for it to arrive.")},
      userMessage("orderCancelAction", "Cancel order"), true,
      userMessage("continueCancel", "Continue Cancel"));
}

void rememberOpenPaymentDialog(PaymentSheet* sheet) { openSheet() = sheet; }

PaymentSheet* openPaymentDialog() {
  PaymentSheet* s = openSheet().data();
  return s && s->isOpen() ? s : nullptr;
}

void closeOpenPaymentDialog() {
  // Forgotten before it is closed, so work that resumes from close() no longer finds this sheet as
  // the open one.
  QPointer<PaymentSheet> sheet = std::exchange(openSheet(), nullptr);
  if (sheet) sheet->close();
}

namespace {

// Owns the sheet from here on: it is marked closed and deleted when the dialog ends, also when no
// navigator was there to show it.
QCoro::Task<void> runQrSheet(PaymentWaitingManager& overlays, PaymentContext& context,
                             PaymentSheet* sheet) {
  QPointer<PaymentSheet> guard(sheet);
  auto showing = showDialogWhenReady(overlays, context, qrPaymentDialogContent(*sheet));
  co_await std::move(showing);
  if (!guard) co_return;
  guard->markClosed();
  // Another sheet may have been remembered while this one was showing; clearing without the
  // comparison would forget the newer one.
  if (openSheet() == guard) openSheet() = nullptr;
  // Deferred to the event loop, since one of the sheet's own methods may still be running when the
  // dialog ends.
  guard->deleteLater();
}

}  // namespace

void showQrPaymentSheet(state::Container& container, PaymentContext& context, const QString& text) {
  const CommerceDeps& deps = commerceDeps(container);
  auto* sheet = new PaymentSheet(text, *deps.clipboard);
  // Remembered before the dialog starts: with no navigator runQrSheet can finish at once, and
  // remembering afterwards would bring back a sheet that is already done.
  rememberOpenPaymentDialog(sheet);
  startDetached(runQrSheet(*deps.overlays, context, sheet));
}

// ---- status checks ------------------------------------------------------------------------

QCoro::Task<void> checkPaymentStatus(std::shared_ptr<PaymentWaitingOverlayState> overlay,
                                     bool manual) {
  // The reference stays valid across the waits because the coroutine's own copy of the shared
  // pointer keeps the overlay alive, even once the manager has dropped it.
  PaymentWaitingOverlayState& o = *overlay;
  if (!o.isMounted() || !o.tradeNo) {
    o.cancelPollTimer();
    co_return;
  }
  if (o.checkInFlight) {
    // Never two checks at once: the running one reports to the user instead.
    if (manual) o.manualRequestPending = true;
    co_return;
  }
  // Set before the first wait, so that a tick or tap arriving meanwhile takes the branch above.
  o.checkInFlight = true;
  if (manual) {
    o.manualSpinner = true;
    o.rebuild();
  }
  // A copy, since setTradeNo may change the overlay's number while the request is out.
  const QString tradeNo = *o.tradeNo;
  QPointer<state::Container> container(&o.container());
  log().info(QStringLiteral("[PaymentWaiting] ===== 开始检测支付状态 ====="));
  log().info(QStringLiteral("[PaymentWaiting] 订单号: ") + tradeNo);
  std::exception_ptr failure;
  try {
    if (!container) throw board::StateError(QStringLiteral("the state container is gone"));
    auto reading = fetchOrderStatus(*container, tradeNo);
    // A missing status becomes -1, which is handled below as an order not found: the user hears
    // "not detected yet" and the polling goes on.
    const int status = (co_await std::move(reading)).value_or(-1);
    log().info(QStringLiteral("[PaymentWaiting] API 调用完成，订单状态: ") +
               QString::number(status));
    if (status == 0 || status == 1) {
      log().info(QStringLiteral("[PaymentWaiting] 支付仍在等待中 (状态: ") +
                 QString::number(status) + QStringLiteral(")..."));
      // Recorded for 0, 1 and 3 only. A failed or empty reading keeps the earlier value, so after
      // a 1 the give-up message still says that the payment was received.
      o.lastStatus = status;
      if (status == 1)
        paymentReceivedToast(o, manual);
      else
        paymentNotDetectedToast(o, manual);
    } else if (status == 3) {
      log().info(QStringLiteral("[PaymentWaiting] ===== 检测到支付成功！状态: ") +
                 QString::number(status) + QStringLiteral(" ====="));
      o.cancelPollTimer();
      o.lastStatus = 3;
      // Started before the mounted test: a confirmed payment must refresh the account even when
      // the overlay was closed while the request was out.
      o.manager().start(refreshAfterConfirmedPayment(container));
      if (o.isMounted()) {
        o.step = PaymentStep::paymentSuccess;
        o.rebuild();
        o.onPaymentSuccess();
      }
    } else if (status == -1) {
      log().info(QStringLiteral("[PaymentWaiting] 获取订单状态失败：订单不存在"));
      paymentNotDetectedToast(o, manual);
    } else {
      // Any other status, 2 for example, ends the wait: the timer stops and the caller's close
      // action runs.
      log().info(QStringLiteral("[PaymentWaiting] 支付视为失败/结束，状态: ") +
                 QString::number(status));
      o.cancelPollTimer();
      if (o.isMounted()) o.onClose();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A failed request is no verdict on the order: the timer keeps running and the next tick tries
  // again.
  if (failure) {
    log().info(QStringLiteral("[PaymentWaiting] 检测支付状态异常: ") + failureText(failure));
    paymentNotDetectedToast(o, manual);
  }
  // Reached on failure too, because the exception was caught above. If the flag stayed set, every
  // later check would return at the top and the wait would stand still.
  o.checkInFlight = false;
  if (o.manualSpinner) {
    o.manualSpinner = false;
    o.rebuild();
  }
}

QCoro::Task<void> paymentPollTick(std::shared_ptr<PaymentWaitingOverlayState> overlay) {
  PaymentWaitingOverlayState& o = *overlay;
  Clock& clock = o.clock();
  // The limit is inclusive. With exact 3,000 ms ticks, the 600th comes at 1,800,000 ms and still
  // checks; the 601st, at 1,803,000 ms, gives up.
  if (!o.pollStart || clock.monotonic() - *o.pollStart <= PaymentWaitingOverlayState::kPollLimit) {
    // Not awaited: a slow panel never piles up checks.
    o.manager().start(checkPaymentStatus(overlay));
    co_return;
  }
  log().warn(QStringLiteral("[PaymentWaiting] 轮询 30min 仍未确认, 停止"));
  o.cancelPollTimer();
  // Gives a running check up to 25 × 200 ms = 5 s to finish, since a new one would return at once
  // while it runs.
  for (int i = 0; i < PaymentWaitingOverlayState::kGiveUpWaitSteps && o.checkInFlight; ++i)
    co_await clock.sleep(PaymentWaitingOverlayState::kGiveUpWaitStep);
  if (o.isMounted() && o.lastStatus != 3) {
    auto last = checkPaymentStatus(overlay);
    co_await std::move(last);
  }
  // The last check may itself have confirmed the payment or closed the overlay; a give-up message
  // would then contradict it.
  if (!o.isMounted() || o.lastStatus == 3) co_return;
  if (o.lastStatus == 1)
    showToast(receivedText());
  else
    showToast(userMessage("orderNotPaidCheckLater",
                          "Payment wasn't completed. You can check it later under My Orders."));
  o.onClose();
}

// `context` is held by reference and may be used after a frame's wait, so it must live at least
// until the confirmation is up.
QCoro::Task<void> cancelWaitingOrder(std::shared_ptr<PaymentWaitingOverlayState> overlay,
                                     PaymentContext& context) {
  PaymentWaitingOverlayState& o = *overlay;
  auto asking = showDialogWhenReady(o.manager(), context, paymentCancelConfirmContent());
  const std::optional<QVariant> answer = co_await std::move(asking);
  if (!answeredTrue(answer)) co_return;
  // Polling goes on while the question is open. If the payment was confirmed meanwhile, the
  // overlay is gone and the order must not be cancelled.
  if (!o.tradeNo || !o.isMounted()) co_return;
  const QString tradeNo = *o.tradeNo;
  QPointer<state::Container> container(&o.container());
  try {
    if (!container) throw board::StateError(QStringLiteral("the state container is gone"));
    auto ready = ensureSdkReadyForScreen(*container);
    co_await std::move(ready);
    auto reading = readPanelSdk(*container);
    PanelServices* services = co_await std::move(reading);
    auto cancelling = services->orderService().cancelOrder(tradeNo);
    co_await std::move(cancelling);
    log().info(QStringLiteral("[PaymentWaiting] 订单已取消: ") + tradeNo);
  } catch (...) {
    log().info(QStringLiteral("[PaymentWaiting] 取消订单失败: ") + LoggedError::current().text);
  }
  // Does nothing when another overlay has replaced this one during the request.
  o.onClose();
}

// ---- existing orders ----------------------------------------------------------------------

const std::set<QString>& ordersBeingPaid() { return payingOrders(); }

QCoro::Task<void> submitPaymentFromPicker(PaymentContext& context, state::Container& container,
                                          QString tradeNo,
                                          std::optional<std::int64_t> preferredMethodId,
                                          double amount) {
  // The insert is test and mark in one: a second tap on the same order finds the number present
  // and leaves without touching the first run's entry.
  if (!payingOrders().insert(tradeNo).second) co_return;
  // A destructor, so that each co_return below and any exception frees the trade number; a number
  // left behind would block paying that order until the process ends.
  struct Release {
    QString tradeNo;
    ~Release() { payingOrders().erase(tradeNo); }
  } release{tradeNo};

  QPointer<state::Container> guard(&container);
  PaymentNotifier& notifier = paymentNotifier(container);
  // Keeps the notifier alive through the waits, even if the container lets go of it.
  auto notifierAlive = notifier.shared_from_this();
  PaymentWaitingManager& overlays = paymentWaitingManager(container);

  auto loading = notifier.loadPaymentMethods();
  co_await std::move(loading);
  if (!guard) co_return;
  // A copy, because the list may be reloaded while the picker is open.
  const std::vector<DomainPaymentMethod> methods = guard->read(paymentMethodsProvider);
  if (methods.empty()) {
    showErrorToast(userMessage("noPaymentMethodAvailable", "No payment method available"));
    co_return;
  }

  std::optional<DomainPaymentMethod> method;
  // The order's own method counts only while the panel still offers it; otherwise the choice below
  // decides.
  if (preferredMethodId) {
    for (const auto& m : methods)
      if (m.id == *preferredMethodId) {
        method = m;
        break;
      }
  }
  if (!method) {
    // With three methods and an amount of 20 the user is asked; with one method, or an amount of
    // 0, the first is taken. Written as a negation, the test also asks when the amount is not a
    // number.
    if (methods.size() != 1 && !(amount <= 0)) {
      if (!context.isMounted()) co_return;
      auto picking = pickPaymentMethod(context, methods, amount);
      method = co_await std::move(picking);
      // Nothing has been submitted or shown yet, so a dismissed picker ends quietly.
      if (!method || !guard) co_return;
    } else {
      method = methods.front();
    }
  }

  // Stored in the manager and run after this coroutine may have ended, so it captures the guarded
  // container and the manager but nothing that lives in this frame.
  auto onSuccess = [guard, &overlays] {
    if (guard) overlays.start(showPaymentSuccess(*guard));
  };
  // When the page has gone, the payment is still submitted, just without an overlay. The step
  // below may come before the view is built and then waits as the pending step.
  if (context.isMounted()) {
    overlays.showPaymentWaiting(
        &context, [guard] { invalidateOrders(guard); }, onSuccess, tradeNo);
    overlays.updatePaymentWaitingStep(PaymentStep::loadingPayment);
  }

  std::exception_ptr failure;
  try {
    auto paying = notifier.submitPayment(QString::number(method->id), tradeNo);
    const std::optional<PaymentMap> result = co_await std::move(paying);
    if (!result) {
      overlays.hidePaymentWaiting();
      showErrorToast(userMessage("paymentSubmitFailed", "Failed to submit payment"));
      co_return;
    }
    if (result->type == -1) {
      auto confirming =
          awaitBalancePaidOutcome(*guard, tradeNo, orderStatusReader(*guard), onSuccess);
      co_await std::move(confirming);
    } else if (result->text()) {
      // The overlay was given the trade number, so this step starts the polling, and does so
      // before the payment page or QR code is opened.
      overlays.updatePaymentWaitingStep(PaymentStep::waitingPayment);
      if (context.isMounted() && !openPaymentTarget(*guard, context, result->type, result->data)) {
        overlays.hidePaymentWaiting();
        showErrorToast(userMessage("noPaymentUrl", "No payment address received"));
        // Hiding dropped the close action that would have reloaded the orders, so the reload is
        // done here.
        invalidateOrders(guard);
      }
    } else {
      overlays.hidePaymentWaiting();
      showErrorToast(userMessage("noPaymentUrl", "No payment address received"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // The overlay goes first so that the error isn't shown over a waiting view. Its close action is
  // dropped unrun, hence the reload at the end.
  overlays.hidePaymentWaiting();
  showErrorToast(
      userMessage("paymentFailedReason", "Payment failed: {1}", friendlyErrorText(failure)));
  invalidateOrders(guard);
}

QCoro::Task<void> showPaymentSuccess(state::Container& container) {
  QPointer<state::Container> guard(&container);
  closeOpenPaymentDialog();
  // Shown before the refresh, so a slow panel does not hold back the good news.
  showSuccessToast(userMessage("xboardPaymentSuccess", "Payment successful"));
  try {
    PaymentRefresh* payments = commerceDeps(container).payments;
    auto refreshing = payments->refreshAfterPayment();
    co_await std::move(refreshing);
  } catch (...) {
    // the order list below still shows the paid order
  }
  // Runs whether the refresh worked or not; the guard covers a container destroyed during it.
  invalidateOrders(guard);
}

QCoro::Task<void> cancelOrderWithConfirm(PaymentContext& context, state::Container& container,
                                         QString tradeNo) {
  QPointer<state::Container> guard(&container);
  RootNavigator* navigator = context.navigator();
  // Without a navigator the warning can't be shown, and without its consent nothing is cancelled.
  if (!navigator) co_return;
  auto asking = navigator->pushDialog(orderCancelWarningContent(), true);
  const std::optional<QVariant> answer = co_await std::move(asking);
  if (!answeredTrue(answer) || !guard) co_return;
  const QString failed = userMessage("operationFailed", "Operation failed");
  try {
    auto ready = ensureSdkReadyForScreen(*guard);
    co_await std::move(ready);
    auto reading = readPanelSdk(*guard);
    PanelServices* services = co_await std::move(reading);
    auto cancelling = services->orderService().cancelOrder(tradeNo);
    const bool cancelled = co_await std::move(cancelling);
    // A panel that answers false has kept the order: telling the user it is gone would be wrong.
    if (cancelled)
      showSuccessToast(userMessage("orderCancelledDone", "Order cancelled"));
    else
      showErrorToast(failed);
  } catch (...) {
    showErrorToast(failed + QStringLiteral(": ") + friendlyErrorText(std::current_exception()));
  }
  // Also after a failure: a request that broke off may still have reached the panel, and only a
  // fresh list shows which state the order is in.
  invalidateOrders(guard);
}

}  // namespace vusk::panel_api
