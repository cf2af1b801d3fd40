/*
 * Maps a subscription status to dialog text, shows it on the current root navigator and, after a
 * confirm, opens the renewal. show() decides at once and starts present() detached, so its result
 * says that a dialog was started or is already up, not what the user answered. open_ is set before
 * that start and cleared when present() resumes, which keeps this object to one dialog. The shared
 * alive_ flag tells the coroutine whether the object still exists.
 */
#include "shell/composition/guard_block_dialog.h"

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/commerce/plans.h"

namespace vusk::shell {

std::optional<GuardBlockDialogText> guardBlockDialogText(SubscriptionStatusType status) {
  switch (status) {
    case SubscriptionStatusType::expired:
      return GuardBlockDialogText{
          .title = userMessage("subscriptionExpired", "Subscription expired"),
          .content = userMessage("xboardRenewToContinue", "Please renew to continue using"),
          .confirm = userMessage("xboardRenewPlan", "Renew plan"),
          .renews = true,
      };
    case SubscriptionStatusType::noSubscription:
      return GuardBlockDialogText{
          .title = userMessage("xboardNoAvailableSubscription", "No available subscription"),
          .content =
              userMessage("subscriptionNoSubscriptionDetail",
                          "No available subscription plan found, please purchase a plan to use"),
          .confirm = userMessage("xboardPurchaseSubscription", "Purchase subscription"),
          .renews = true,
      };
    // The one status that sets reset, which present() passes on so that the purchase opens on the
    // traffic reset.
    case SubscriptionStatusType::exhausted:
      return GuardBlockDialogText{
          .title = userMessage("subscriptionTrafficExhausted", "Traffic exhausted"),
          .content = userMessage(
              "subscriptionTrafficExhaustedDetail",
              "Plan traffic has been used up, please purchase more traffic or upgrade plan"),
          .confirm = userMessage("xboardPurchaseTraffic", "Purchase traffic"),
          .renews = true,
          .reset = true,
      };
    // renews stays false here, so confirming only closes the dialog and present() ends without a
    // purchase.
    case SubscriptionStatusType::banned:
      return GuardBlockDialogText{
          .title = userMessage("xboardAccountBanned", "Account suspended"),
          .content = userMessage("xboardAccountBannedDetail",
                                 "Your account has been suspended, please contact support"),
          .confirm = userMessage("confirm", "Confirm"),
          .showCancel = false,
      };
    case SubscriptionStatusType::valid:
    case SubscriptionStatusType::notLoggedIn:
      break;
  }
  return std::nullopt;
}

DialogContent guardBlockDialogContent(const GuardBlockDialogText& text) {
  return confirmDialogContent(DialogText{text.content, false}, text.title, text.showCancel,
                              text.confirm);
}

GuardBlockDialog::GuardBlockDialog(state::Container& container, NavigatorOf navigator)
    : container_(container), navigator_(std::move(navigator)) {}

GuardBlockDialog::~GuardBlockDialog() { *alive_ = false; }

bool GuardBlockDialog::show(SubscriptionStatusType status) {
  std::optional<GuardBlockDialogText> text = guardBlockDialogText(status);
  if (!text) return false;
  RootNavigator* navigator = navigator_ ? navigator_() : nullptr;
  if (navigator == nullptr) return false;
  // Checked after the text and the navigator: a status without a dialog, or a missing navigator,
  // gives false even while a dialog is up.
  if (open_) return true;
  // Set before the task starts, so that a second call made while the dialog is being pushed
  // already sees it as open.
  open_ = true;
  startDetached(present(navigator, std::move(*text)));
  return true;
}

QCoro::Task<void> GuardBlockDialog::present(RootNavigator* navigator, GuardBlockDialogText text) {
  // Taken before the first suspension, while the object still exists; after the await this local
  // is what may be asked first.
  std::weak_ptr<bool> alive = alive_;
  std::optional<QVariant> answer;
  try {
    QCoro::Task<std::optional<QVariant>> shown =
        navigator->pushDialog(guardBlockDialogContent(text), true);
    answer = co_await std::move(shown);
  } catch (...) {
    logWarn(QStringLiteral("[guard] the block dialog did not show: ") +
            exceptionText(std::current_exception()));
  }
  // The dialog can outlast this object. Once alive_ has been released no member may be touched,
  // open_ included.
  if (alive.expired()) co_return;
  open_ = false;
  // A dialog closed without an answer, a push that threw and an answer that is not a bool all
  // count as not confirmed.
  const bool confirmed = answer && answer->typeId() == QMetaType::Bool && answer->toBool();
  if (!confirmed || !text.renews) co_return;
  // The purchase over the app navigator's screen of the moment; none: nothing opens.
  panel_api::PurchaseContext* current = navigator_ && navigator_() ? purchase_ : nullptr;
  QCoro::Task<void> renewing = panel_api::openRenewFromGuard(current, &container_, text.reset);
  co_await std::move(renewing);
}

}  // namespace vusk::shell
