/*
 * Owns a navigator for one payment overlay, installs the payment dialogs on it at construction,
 * and lets back presses act on its open dialog first.
 */
#include "screens/account/payment/overlay_navigator_host.h"

#include "screens/account/payment/payment_dialogs.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {

OverlayNavigatorHost::OverlayNavigatorHost(QObject* parent)
    : QObject(parent), navigator_(std::make_unique<ui::RootNavigatorState>()) {
  installPaymentDialogs(*navigator_);
}

OverlayNavigatorHost::~OverlayNavigatorHost() {
  // The dialogs' waiters end with none before the navigator goes.
  navigator_->dismissAll();
}

QObject* OverlayNavigatorHost::navigatorObject() const { return navigator_.get(); }

bool OverlayNavigatorHost::handleBack() {
  if (!navigator_->open()) return false;
  // Back goes the way of a tap on the barrier, so both follow the same dismissal rule.
  navigator_->barrierTapped();
  return true;
}

}  // namespace vusk::screens::account
