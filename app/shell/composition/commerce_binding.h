#pragma once

// The commerce operations' parts in the app: the panel SDK wait, the account refresh after a
// payment, the system clipboard and the payment-waiting overlay over the layer the root view
// shows above every route. Wired into the container on construction; the container must not
// be read for them once the binding has gone.

#include <memory>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "panel_api/commerce/payment_state.h"

class QQuickWindow;

namespace vusk::panel_api {
class AccountRefresh;
class PaymentWaitingManager;
}  // namespace vusk::panel_api

namespace vusk::screens::account {
class PaymentOverlayLayer;
}

namespace vusk::shell {

class CommerceBinding {
 public:
  // Every part outlives the binding. `clipboard` null: the system clipboard.
  CommerceBinding(state::Container& container, Clock& clock, panel_api::SdkReadiness& sdk,
                  panel_api::AccountRefresh& refresh,
                  panel_api::ClipboardWriter* clipboard = nullptr);
  ~CommerceBinding();
  CommerceBinding(const CommerceBinding&) = delete;
  CommerceBinding& operator=(const CommerceBinding&) = delete;

  // The layer the root view places above every route (its view counts frames in `window`).
  screens::account::PaymentOverlayLayer& overlayLayer() { return *layer_; }
  void setWindow(QQuickWindow* window);
  panel_api::PaymentWaitingManager& overlays() { return *overlays_; }
  // Completes once the payment work under way has ended (the payment data's loads, the
  // overlay's checks); awaited before the parts they reach go.
  QCoro::Task<void> settled();
  // The parts as the container holds them.
  const panel_api::CommerceDeps& deps() const { return deps_; }

 private:
  std::unique_ptr<panel_api::ClipboardWriter> ownClipboard_;
  std::unique_ptr<panel_api::AccountPaymentRefresh> payments_;
  std::unique_ptr<screens::account::PaymentOverlayLayer> layer_;
  std::unique_ptr<panel_api::PaymentWaitingManager> overlays_;
  state::Container& container_;
  panel_api::CommerceDeps deps_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::shell
