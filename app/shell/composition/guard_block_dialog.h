#pragma once

// The plan guard's block dialog: when the guard disconnects for a plan that expired, ran out of
// traffic or was suspended (or blocks a connect for it), a confirm dialog on the app's root
// navigator says so, and its confirm button opens the purchase of the user's plan (the traffic
// reset for a plan that ran out). One dialog at a time: while one is up, a second bad answer
// shows nothing more.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "models/enums.h"

namespace vusk::panel_api {
class PurchaseContext;
}

namespace vusk::shell {

// What the dialog says for a status; none for the statuses that show no dialog (valid, signed
// out).
struct GuardBlockDialogText {
  QString title;
  QString content;
  QString confirm;
  bool showCancel = true;
  // The confirm button opens the purchase of the user's plan.
  bool renews = false;
  // The purchase opens on the traffic reset.
  bool reset = false;
};
std::optional<GuardBlockDialogText> guardBlockDialogText(SubscriptionStatusType status);
// The confirm dialog the navigator is given for the text.
DialogContent guardBlockDialogContent(const GuardBlockDialogText& text);

class GuardBlockDialog {
 public:
  // The navigator of the moment (null: no screen to show the dialog on).
  using NavigatorOf = std::function<RootNavigator*()>;

  // `container` holds the account the renew reads; it outlives the dialog.
  GuardBlockDialog(state::Container& container, NavigatorOf navigator);
  ~GuardBlockDialog();
  GuardBlockDialog(const GuardBlockDialog&) = delete;
  GuardBlockDialog& operator=(const GuardBlockDialog&) = delete;

  // The screen the renew opens the purchase over (null until the pages exist: the renew then
  // opens nothing). It outlives the dialog or is reset first.
  void setPurchase(panel_api::PurchaseContext* purchase) { purchase_ = purchase; }

  // The guard's hook: whether a dialog shows for the status (one already up counts as shown).
  bool show(SubscriptionStatusType status);
  bool isOpen() const { return open_; }

 private:
  QCoro::Task<void> present(RootNavigator* navigator, GuardBlockDialogText text);

  state::Container& container_;
  NavigatorOf navigator_;
  panel_api::PurchaseContext* purchase_ = nullptr;
  bool open_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::shell
