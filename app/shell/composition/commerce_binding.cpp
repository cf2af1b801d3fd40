#include "shell/composition/commerce_binding.h"

#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/commerce/payment_state.h"
#include "panel_api/commerce/payment_waiting.h"
#include "screens/account/payment/payment_clipboard.h"
#include "screens/account/payment/payment_waiting_overlay.h"

namespace vusk::shell {

CommerceBinding::CommerceBinding(state::Container& container, Clock& clock,
                                 panel_api::SdkReadiness& sdk, panel_api::AccountRefresh& refresh,
                                 panel_api::ClipboardWriter* clipboard)
    : container_(container) {
  if (!clipboard) {
    ownClipboard_ = std::make_unique<screens::account::SystemClipboardWriter>();
    clipboard = ownClipboard_.get();
  }
  payments_ = std::make_unique<panel_api::AccountPaymentRefresh>(refresh);
  layer_ = std::make_unique<screens::account::PaymentOverlayLayer>();
  overlays_ = std::make_unique<panel_api::PaymentWaitingManager>(container, clock, *layer_);
  // The payment polling and the purchase page's timers run on the app's clock.
  container.overrideValue<Clock*>(panel_api::commerceClockProvider, &clock);
  deps_ = panel_api::CommerceDeps{.sdk = &sdk,
                                  .payments = payments_.get(),
                                  .clipboard = clipboard,
                                  .overlays = overlays_.get()};
  container.overrideValue(panel_api::commerceDepsProvider, deps_);
}

CommerceBinding::~CommerceBinding() {
  *alive_ = false;
  // A shown overlay goes without running its actions; the work it started ends with the manager.
  overlays_->hidePaymentWaiting();
}

QCoro::Task<void> CommerceBinding::settled() {
  // Only a payment notifier that was made has work to wait for (reading it would make one).
  const std::shared_ptr<bool> alive = alive_;
  auto& notifier = container_.holder(panel_api::paymentNotifierProvider);
  if (notifier.hasValue()) {
    if (std::shared_ptr<panel_api::PaymentNotifier> made = notifier.get()) {
      QCoro::Task<void> loading = made->startedWork().settled();
      co_await std::move(loading);
      if (!*alive) co_return;
    }
  }
  QCoro::Task<void> checking = overlays_->startedWork().settled();
  co_await std::move(checking);
}

void CommerceBinding::setWindow(QQuickWindow* window) { layer_->setWindow(window); }

}  // namespace vusk::shell
