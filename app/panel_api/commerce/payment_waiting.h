#pragma once

// Waiting for a payment that happens outside the client: the payment-waiting overlay's state
// and its one process-wide manager, the status check with its 3-second polling that gives up
// after 30 minutes, the overlay's "I've Paid" and cancel actions, and the two actions of the
// order pages on an order that already exists (pay it again, cancel it after a warning). Also
// the dialog opener of the payment flow that puts a dialog above the overlay when it shows,
// and the QR payment sheet of the order and top-up pages.
//
// At most one status check runs per overlay: a tick or a return to the foreground during a
// running check does nothing, an "I've Paid" tap during it only marks that the running check
// reports to the user. Polling never outlives its overlay.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "panel_api/account/account_refresh.h"
#include "panel_api/commerce/page_states.h"
#include "panel_api/commerce/payment_state.h"

namespace vusk::panel_api {

class PaymentWaitingManager;
class PaymentWaitingOverlayState;

// The root overlay that hosts the overlay's view above every route (the UI kit's).
class PaymentOverlayHost {
 public:
  virtual ~PaymentOverlayHost() = default;
  // Inserts the overlay's view; once the view is first built (now or with the next frame) the
  // host calls overlay.viewBuilt with the overlay's own navigator.
  virtual void insertOverlay(std::shared_ptr<PaymentWaitingOverlayState> overlay) = 0;
  // Removes the view; the host calls overlay.viewRemoved.
  virtual void removeOverlay(PaymentWaitingOverlayState& overlay) = 0;
  // Completes after the end of the next drawn frame.
  virtual QCoro::Task<void> endOfFrame() = 0;
};

// One shown overlay; also the context of the dialogs it opens.
class PaymentWaitingOverlayState : public QObject,
                                   public PaymentContext,
                                   public std::enable_shared_from_this<PaymentWaitingOverlayState> {
  Q_OBJECT
 public:
  static constexpr Millis kPollInterval{3'000};
  static constexpr Millis kPollLimit{1'800'000};  // inclusive
  static constexpr Millis kGiveUpWaitStep{200};
  static constexpr int kGiveUpWaitSteps = 25;

  PaymentWaitingOverlayState(PaymentWaitingManager& manager, std::optional<QString> tradeNo);
  ~PaymentWaitingOverlayState() override;

  PaymentWaitingManager& manager() const { return manager_; }
  state::Container& container() const;
  Clock& clock() const;

  // Built and not removed.
  bool isMounted() const override;
  bool isBuilt() const { return built_; }
  // The overlay's own navigator (dialogs above the overlay), once built.
  RootNavigator* navigator() override;

  // --- the view's side ---
  // The view start-up: the trade number given to show, then the step pushed before the build
  // (waitingPayment with a trade number starts polling after the first frame).
  void viewBuilt(RootNavigator* ownNavigator);
  void viewRemoved();
  // The app is back in the foreground: at waitingPayment with a trade number, a check at once.
  void appResumed();
  // "I've Paid": a manual check.
  void paidPressed();
  // "Cancel Payment" (its confirmation falls back to `context` when the overlay has gone).
  void cancelPressed(PaymentContext& context);
  // "Confirm" at paymentSuccess: the success action.
  void confirmPressed();
  // The payment page's address once more: in the browser (copied with `paymentLinkCopied` when
  // none opens), or onto the clipboard. Nothing without an address.
  void openLinkPressed();
  void copyLinkPressed();

  // --- what the manager and the status checks use ---
  // Moves to a step (mounted only); waitingPayment with a trade number (re)starts polling.
  void applyStep(PaymentStep step);
  void setTradeNo(const QString& tradeNo);
  void setPaymentLink(const QString& link);
  // Cancels an older timer, records the start, checks at once and then every 3 s.
  void startPolling();
  void cancelPollTimer();
  bool pollTimerRunning() const { return pollTimer_.has_value(); }
  // The wrapped actions: each removes the overlay first and runs the caller's action once.
  void onClose();
  void onPaymentSuccess();
  void rebuild();

  std::optional<QString> tradeNo;
  // The payment page handed to the user (a web address), while waiting for its payment, and
  // whether a browser opened it the last time it was tried (else it was only copied).
  std::optional<QString> paymentLink;
  bool paymentLinkOpened = false;
  PaymentStep step = PaymentStep::cancelingOrders;
  std::optional<Millis> pollStart;
  bool checkInFlight = false;
  bool manualSpinner = false;
  bool manualRequestPending = false;
  std::optional<int> lastStatus;

 signals:
  void changed();

 private:
  void armPollTimer();

  PaymentWaitingManager& manager_;
  RootNavigator* navigator_ = nullptr;
  bool built_ = false;
  bool removed_ = false;
  std::optional<Clock::TimerId> pollTimer_;
};

// The overlay manager. Everything it starts without waiting (checks, the give-up path, the
// success handlers) is kept in startedWork().
class PaymentWaitingManager {
 public:
  PaymentWaitingManager(state::Container& container, Clock& clock, PaymentOverlayHost& host);
  ~PaymentWaitingManager();
  PaymentWaitingManager(const PaymentWaitingManager&) = delete;
  PaymentWaitingManager& operator=(const PaymentWaitingManager&) = delete;

  // Replaces any shown overlay (whose actions are dropped unrun); the actions may be none.
  void showPaymentWaiting(PaymentContext* context, std::function<void()> onClose,
                          std::function<void()> onPaymentSuccess,
                          std::optional<QString> tradeNo = std::nullopt);
  // Removes the overlay and forgets its actions without running them.
  void hidePaymentWaiting();
  // The step of the built overlay; kept as the pending step while none is built.
  void updatePaymentWaitingStep(PaymentStep step);
  // The trade number of the built overlay (does not start polling by itself).
  void setPaymentWaitingDetail(const QString& tradeNo);
  // The payment page the built overlay offers to open or copy again.
  void setPaymentWaitingLink(const QString& link);
  // Whether a browser opened that page (the overlay says so) or it was only copied.
  void setPaymentWaitingLinkOpened(bool opened);

  // The shown overlay (built or not), or none.
  std::shared_ptr<PaymentWaitingOverlayState> overlay() const { return overlay_; }
  bool isShowing() const { return overlay_ != nullptr; }
  std::optional<PaymentStep> pendingStep() const { return pendingStep_; }
  // The built overlay's view state, or none.
  PaymentWaitingOverlayState* builtOverlay() const;

  state::Container& container() const { return container_; }
  Clock& clock() const { return clock_; }
  PaymentOverlayHost& host() const { return host_; }
  StartedWork& startedWork() { return started_; }
  void start(QCoro::Task<void> task) { started_.start(std::move(task)); }

 private:
  friend class PaymentWaitingOverlayState;
  std::optional<PaymentStep> takePendingStep();
  std::function<void()> takeCloseAction();
  std::function<void()> takeSuccessAction();

  state::Container& container_;
  Clock& clock_;
  PaymentOverlayHost& host_;
  std::shared_ptr<PaymentWaitingOverlayState> overlay_;
  std::function<void()> onClose_;
  std::function<void()> onPaymentSuccess_;
  std::optional<PaymentStep> pendingStep_;
  StartedWork started_;
};

// The manager wired into the container's commerce parts.
PaymentWaitingManager& paymentWaitingManager(state::Container& container);

// A dialog of the payment flow: on the overlay's navigator while the overlay shows (waiting one
// frame when its navigator is not there yet), else on the context's (none when the context is
// gone too). Dismissible by a tap outside; the result is the dialog's.
QCoro::Task<std::optional<QVariant>> showDialogWhenReady(PaymentWaitingManager& overlays,
                                                         PaymentContext& context,
                                                         DialogContent content);

// The overlay's cancel confirmation: kind "paymentCancelConfirm" with "title"
// (`confirmCancelOrder`), "content" (`cancelOrderWarning`) and "actions" (`xboardReturn` false,
// `continueCancel` true).
inline const QString kPaymentCancelConfirmKind = QStringLiteral("paymentCancelConfirm");
DialogContent paymentCancelConfirmContent();
// The order pages' cancel warning: the confirm dialog titled `orderCancelAction` with
// `cancelOrderWarning`, `cancel` and `continueCancel`.
DialogContent orderCancelWarningContent();

// The QR payment sheet of the order and top-up pages, shown through showDialogWhenReady and
// remembered as the open payment dialog until it closes. Not awaited.
void showQrPaymentSheet(state::Container& container, PaymentContext& context, const QString& text);
// Closes the open payment dialog, if any (the success handlers call it first).
void closeOpenPaymentDialog();
// The open payment dialog, or none.
PaymentSheet* openPaymentDialog();
// Remembers the sheet as the open payment dialog while it is open.
void rememberOpenPaymentDialog(PaymentSheet* sheet);

// The status check of the overlay; `manual` for "I've Paid".
QCoro::Task<void> checkPaymentStatus(std::shared_ptr<PaymentWaitingOverlayState> overlay,
                                     bool manual = false);
// The body of the 3-second timer.
QCoro::Task<void> paymentPollTick(std::shared_ptr<PaymentWaitingOverlayState> overlay);
// The overlay's cancel: after a confirmation, the order is cancelled at the panel and the
// overlay closes (also when the cancel fails).
QCoro::Task<void> cancelWaitingOrder(std::shared_ptr<PaymentWaitingOverlayState> overlay,
                                     PaymentContext& context);

// The order pages' pay action on an existing order: `preferredMethodId` is the order's payment
// id, `amount` its total in currency units. A second call for the same trade number while one
// runs returns at once.
QCoro::Task<void> submitPaymentFromPicker(PaymentContext& context, state::Container& container,
                                          QString tradeNo,
                                          std::optional<std::int64_t> preferredMethodId,
                                          double amount);
// The trade numbers being paid from the order pages.
const std::set<QString>& ordersBeingPaid();
// Its success handler: closes the open payment dialog, the success toast, the account refresh
// and a reload of the order list.
QCoro::Task<void> showPaymentSuccess(state::Container& container);
// The order pages' cancel: after the warning, the cancel at the panel; `orderCancelledDone`
// only for a panel that answered true, `operationFailed` for false or a failure; the order
// list reloads either way.
QCoro::Task<void> cancelOrderWithConfirm(PaymentContext& context, state::Container& container,
                                         QString tradeNo);

}  // namespace vusk::panel_api
