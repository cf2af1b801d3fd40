/*
 * Turns the state of one payment into what the waiting overlay shows, and puts that overlay above
 * the routes. insertOverlay() wraps a payment state in a view-model; the view builds itself from
 * it and calls viewReady(), which starts the state with a navigator of its own. From then on the
 * state's change signal is passed on to the view, while button presses go back to the state only
 * if the current step allows them. The layer shows at most one model, and a replaced or removed
 * one is deleted after the view has heard of the change.
 */
#include "screens/account/payment/payment_waiting_overlay.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>

#include "foundation/gate.h"
#include "foundation/user_messages.h"
#include "screens/account/payment/overlay_navigator_host.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {

using panel_api::PaymentStep;

// One table holds the texts, colour and icon of a step, so they can't drift apart. userMessage()
// runs on each call and nothing is kept here. The switch has no default, which lets a compiler
// warn about a step added without a case.
PaymentStepLook paymentStepLook(PaymentStep step) {
  switch (step) {
    case PaymentStep::cancelingOrders:
      return {userMessage("cleanOldOrders", "Cleaning Old Orders"),
              userMessage("cleaningPendingOrders", "Cleaning previous pending orders..."),
              QColor(0x9E, 0x9E, 0x9E), QStringLiteral("clear_all")};
    case PaymentStep::createOrder:
      return {userMessage("xboardCreatingOrder", "Creating order"),
              userMessage("xboardCreatingOrderPleaseWait",
                          "We are creating a new order for you, please wait"),
              QColor(0xFF, 0x98, 0x00), QStringLiteral("receipt_long")};
    // The colour is left invalid on purpose: accentStep() turns that into true, and the view then
    // takes the skin's accent.
    case PaymentStep::loadingPayment:
      return {userMessage("xboardLoadingPaymentPage", "Loading payment page"),
              userMessage("xboardPreparingPaymentPage", "Preparing payment page, redirecting soon"),
              QColor(), QStringLiteral("payment")};
    case PaymentStep::verifyPayment:
      return {userMessage("xboardPaymentMethodVerified", "Payment method verified"),
              userMessage("xboardPaymentMethodVerifiedPreparing",
                          "Payment method verified, preparing to redirect to payment page"),
              QColor(0x4C, 0xAF, 0x50), QStringLiteral("verified_user")};
    case PaymentStep::waitingPayment:
      return {userMessage("xboardWaitingPaymentCompletion", "Waiting for payment completion"),
              userMessage("paymentPageOpenedNotice",
                          "The payment page has been opened and the link has been copied to your "
                          "clipboard. If it didn't redirect automatically, paste it into your "
                          "browser."),
              QColor(0x9C, 0x27, 0xB0), QStringLiteral("schedule")};
    case PaymentStep::paymentSuccess:
      return {userMessage("xboardPaymentSuccess", "Payment successful"),
              userMessage("xboardCongratulationsSubscriptionActivated",
                          "Congratulations! Your subscription has been successfully purchased "
                          "and activated"),
              QColor(0x4C, 0xAF, 0x50), QStringLiteral("check_circle")};
  }
  // A value that no case names ends here with empty texts and an invalid colour, so it too counts
  // as an accent step.
  return {};
}

// ---- the overlay's view-model ----

PaymentWaitingOverlayModel::PaymentWaitingOverlayModel(
    std::shared_ptr<panel_api::PaymentWaitingOverlayState> state,
    panel_api::PaymentContext& fallback, QObject* parent)
    : QObject(parent),
      state_(std::move(state)),
      fallback_(fallback),
      host_(std::make_unique<OverlayNavigatorHost>()) {
  // Signal to signal: one change of the state makes the view read all notifying properties again,
  // since they are computed from the state and not cached.
  connect(state_.get(), &panel_api::PaymentWaitingOverlayState::changed, this,
          &PaymentWaitingOverlayModel::changed);
  // Without a GUI application the cast gives null and appState_ keeps its default, active.
  // Otherwise the present state is read first, so that the first change is compared with where the
  // application really was.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    appState_ = app->applicationState();
    connect(app, &QGuiApplication::applicationStateChanged, this,
            &PaymentWaitingOverlayModel::onApplicationStateChanged);
  }
}

PaymentWaitingOverlayModel::~PaymentWaitingOverlayModel() = default;

int PaymentWaitingOverlayModel::stepIndex() const { return static_cast<int>(state_->step); }
QString PaymentWaitingOverlayModel::title() const { return paymentStepLook(state_->step).title; }
QString PaymentWaitingOverlayModel::description() const {
  // Waiting on a page no browser opened: it was only copied, and the user is told so.
  if (offersLink() && !state_->paymentLinkOpened)
    return userMessage("paymentLinkCopied",
                       "Payment link copied. Paste it into your browser to continue.");
  return paymentStepLook(state_->step).description;
}
QColor PaymentWaitingOverlayModel::stepColor() const { return paymentStepLook(state_->step).color; }
// Rests on the invalid colour in the step table: true for loadingPayment, false for waitingPayment
// with its purple.
bool PaymentWaitingOverlayModel::accentStep() const { return !stepColor().isValid(); }
QString PaymentWaitingOverlayModel::icon() const { return paymentStepLook(state_->step).icon; }
bool PaymentWaitingOverlayModel::succeeded() const {
  return state_->step == PaymentStep::paymentSuccess;
}
bool PaymentWaitingOverlayModel::waitingForPayment() const {
  return state_->step == PaymentStep::waitingPayment;
}
// The state's manualSpinner blocks the button, and paid() asks here again before it passes a press
// on.
bool PaymentWaitingOverlayModel::paidEnabled() const { return !state_->manualSpinner; }
bool PaymentWaitingOverlayModel::offersLink() const {
  return waitingForPayment() && state_->paymentLink.has_value();
}
QString PaymentWaitingOverlayModel::openLinkLabel() const {
  return userMessage("openInBrowser", "Open in browser");
}
QString PaymentWaitingOverlayModel::copyLinkLabel() const {
  return userMessage("copyLink", "Copy link");
}
QString PaymentWaitingOverlayModel::cancelLabel() const {
  return userMessage("cancelPayment", "Cancel Payment");
}
QString PaymentWaitingOverlayModel::paidLabel() const {
  return userMessage("iHavePaid", "I've Paid");
}
QString PaymentWaitingOverlayModel::confirmLabel() const {
  return userMessage("xboardConfirm", "Confirm");
}
QObject* PaymentWaitingOverlayModel::navigatorHost() const { return host_.get(); }

// The navigator comes from this model's own host, so take() can end the overlay's dialogs without
// touching those of the routes. The signal afterwards has the view read what the state may have
// set while starting.
void PaymentWaitingOverlayModel::viewReady() {
  state_->viewBuilt(&host_->navigator());
  emit changed();
}

// The step is checked again at the press: one that arrives after the step has moved on, or while
// the spinner runs, does nothing.
void PaymentWaitingOverlayModel::paid() {
  if (!waitingForPayment() || !paidEnabled()) return;
  state_->paidPressed();
}

// Hands over the fallback context too, because the confirmation may be needed when this overlay is
// no longer there.
void PaymentWaitingOverlayModel::cancel() {
  if (!waitingForPayment()) return;
  state_->cancelPressed(fallback_);
}

void PaymentWaitingOverlayModel::confirm() {
  if (succeeded()) state_->confirmPressed();
}

void PaymentWaitingOverlayModel::openLink() {
  if (offersLink()) state_->openLinkPressed();
}

void PaymentWaitingOverlayModel::copyLink() {
  if (offersLink()) state_->copyLinkPressed();
}

// Only the move into active counts. Active, inactive, active calls appResumed() once; suspended to
// inactive calls nothing, and the following step to active does. appState_ is stored before the
// call, so a nested change already compares with the new state.
void PaymentWaitingOverlayModel::onApplicationStateChanged(Qt::ApplicationState next) {
  const bool back = next == Qt::ApplicationActive && appState_ != Qt::ApplicationActive;
  appState_ = next;
  if (back) state_->appResumed();
}

// ---- the layer ----

PaymentOverlayLayer::PaymentOverlayLayer(QObject* parent) : QObject(parent) {}

// Deletes at once instead of leaving the model to the QObject child clean-up, which would run
// after rootContext_ is destroyed, and the model holds a reference to that member.
PaymentOverlayLayer::~PaymentOverlayLayer() { delete take(); }

void PaymentOverlayLayer::setWindow(QQuickWindow* window) { window_ = window; }

QObject* PaymentOverlayLayer::overlayObject() const { return shown_.data(); }

// The new model is in place before the signal, so the view goes from the old overlay to the new
// one in a single change and never sees an empty layer between them.
void PaymentOverlayLayer::insertOverlay(
    std::shared_ptr<panel_api::PaymentWaitingOverlayState> overlay) {
  PaymentWaitingOverlayModel* gone = take();
  shown_ = new PaymentWaitingOverlayModel(std::move(overlay), rootContext_, this);
  emit overlayChanged();
  release(gone);
}

// Compared by address: a late removal of an overlay that has already been replaced leaves its
// successor alone.
void PaymentOverlayLayer::removeOverlay(panel_api::PaymentWaitingOverlayState& overlay) {
  if (!shown_ || &shown_->state() != &overlay) return;
  PaymentWaitingOverlayModel* gone = take();
  emit overlayChanged();
  release(gone);
}

// shown_ is cleared before the dialogs are dismissed, so code that runs as they end finds no
// overlay here. The caller owns the clean-up of the returned model, which may be null.
PaymentWaitingOverlayModel* PaymentOverlayLayer::take() {
  PaymentWaitingOverlayModel* gone = shown_.data();
  shown_.clear();
  // Its dialogs end with none now.
  if (gone) gone->host().navigator().dismissAll();
  return gone;
}

void PaymentOverlayLayer::release(PaymentWaitingOverlayModel* gone) {
  // After the signal: the view has let go of the model (its own deletion is queued first).
  if (gone) gone->deleteLater();
}

// Completes after the window's next frame swap, or after one turn of the event loop when no frame
// can be expected. The callbacks share the gate and use nothing of the layer.
QCoro::Task<void> PaymentOverlayLayer::endOfFrame() {
  auto gate = std::make_shared<Gate>();
  QQuickWindow* window = window_.data();
  // A window that isn't exposed may not render, and waiting for its swap could then last for ever.
  if (window && window->isExposed()) {
    // The callback must cut both connections, yet the handles exist only once connect() has
    // returned; shared cells let it read them later.
    auto swapped = std::make_shared<QMetaObject::Connection>();
    auto gone = std::make_shared<QMetaObject::Connection>();
    auto finish = [gate, swapped, gone] {
      QObject::disconnect(*swapped);
      QObject::disconnect(*gone);
      gate->open();
    };
    *swapped = connect(window, &QQuickWindow::frameSwapped, window, finish, Qt::QueuedConnection);
    *gone = connect(window, &QObject::destroyed, QCoreApplication::instance(), finish);
    // Asks for a frame, since an idle scene draws none and would send no swap. The swap signal can
    // come from the render thread, hence the queued connection above; the window's destruction
    // ends the wait as well.
    window->update();
  } else {
    // On the application object: the wait ends even when the layer goes first.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [gate] { gate->open(); }, Qt::QueuedConnection);
  }
  co_await Gate::wait(gate);
}

}  // namespace vusk::screens::account
