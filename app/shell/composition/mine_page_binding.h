#pragma once

// The user centre in the app: the "/mine" branch's page over the account's holders, and what
// its rows open. The order history and top-up pages are pushed as full pages on the shell's
// page stack (top-up's result refreshes the user when money came in); the renew button opens
// the purchase page as the plans page's Buy Now does; the link to the invite page goes through
// the router, and so does the traffic details row ("/subscription"). The documentation centre,
// devices, gift card and password pages are pushed on the same stack; the e-mail reminders are
// the page's card. Rows whose pages are not part of the app yet do nothing (each says so below).
// The application's return to the foreground reaches the page's check-in chip, which reads its
// status again.

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "screens/account/mine/mine_page.h"
#include "screens/account/sheets/user_centre_pages.h"

namespace vusk {
namespace board {
class BoardSdkProvider;
}
namespace panel_api {
class PasswordReSignIn;
class SavedCredentials;
class SessionEnd;
}  // namespace panel_api
namespace screens::account {
class RemindersSheetModel;
}
namespace ui {
class LoadFailedProbe;
class RootNavigatorState;
}  // namespace ui
}  // namespace vusk

namespace vusk::shell {

class AccountPagesBinding;
class AppRouter;

struct MinePageBindingParts {
  Clock& clock;
  state::Container& container;
  // The page stack the full pages go on and the purchase page's opener.
  AccountPagesBinding& accountPages;
  // The root navigator the pushed pages' dialogs go on.
  ui::RootNavigatorState& dialogs;
  // The router once the view is set up; null before.
  std::function<AppRouter*()> router;
  // The logout button's session end; null: the button does nothing.
  panel_api::SessionEnd* sessionEnd = nullptr;
  // The server-adjusted time the plan's expiry is judged by; empty: the clock's.
  std::function<QDateTime()> serverNow;
  // The SDK the check-in chip waits for; null: no chip.
  board::BoardSdkProvider* sdkProvider = nullptr;
  // The order history's failure view asks it why the panel is out of reach; may be null.
  ui::LoadFailedProbe* probe = nullptr;
  // The settings page ("Tool Settings") and one of the tool pages by name and title; empty:
  // the rows open nothing.
  std::function<void()> openSettings;
  std::function<void(const QString& page, const QString& title)> openToolPage;
  // The password sheet's sign-in after the change and the remembered credentials it updates;
  // either empty or null: the row opens nothing.
  panel_api::PasswordReSignIn* reSignIn = nullptr;
  std::function<panel_api::SavedCredentials*()> credentials;
  // The documentation centre as a full page of its own; empty: the row opens nothing.
  std::function<void()> openDocsCentre;
  // The invite page ("/mine/invite", which the invite binding follows); empty: the row opens
  // nothing.
  std::function<void()> openInvite;
};

class MinePageBinding final : public screens::account::MinePageActions {
 public:
  explicit MinePageBinding(MinePageBindingParts parts);
  ~MinePageBinding() override;
  MinePageBinding(const MinePageBinding&) = delete;
  MinePageBinding& operator=(const MinePageBinding&) = delete;

  // The "/mine" page's model.
  screens::account::MinePageState& minePage() { return *page_; }

  // The views of the pushed pages.
  static QString orderHistoryView();
  static QString topUpView();

  // MinePageActions
  void openOrderHistory() override;
  void openTopUp(std::function<void(std::optional<bool>)> done) override;
  void openTrafficDetails() override;
  void openTickets() override;
  void openInvite() override;
  void openDocs() override;
  void openGiftCard() override;
  void openNetworkDiagnostics() override;
  bool isSupportAvailable() const override;
  void openSupport() override;
  void openToolSettings() override;
  void openChangePassword() override;
  void openSignedInDevices() override;
  void confirmLogout() override;
  QObject* emailReminderCard() override;
  QUrl emailReminderCardView() const override;
  void openPlanPurchase(const DomainPlan& plan) override;
  void routeTo(const QString& location) override;

 private:
  // The pages' push onto the shell's stack.
  screens::account::PushUserCentrePage pusher();

  MinePageBindingParts parts_;
  // The ticket pages' picture uploads, made at the first opening.
  std::unique_ptr<QNetworkAccessManager> network_;
  // The reminder card's model, made when the section first shows; before the page.
  std::unique_ptr<screens::account::RemindersSheetModel> reminders_;
  std::unique_ptr<screens::account::MinePageState> page_;
};

}  // namespace vusk::shell
