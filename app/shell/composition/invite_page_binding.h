#pragma once

// The invite page in the app: the "/mine/invite" route shown as a full page above the shell.
// The router decides: opening the page pushes the route, and the page follows the router's
// pages (pushed when the route appears, closed when it goes, by a sign-out or a branch switch);
// the page's back button pops the route with it. Its dialogs open on the root navigator, its
// links use the remote configuration's invite domain and first panel address.

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "screens/account/invite/invite_page.h"
#include "screens/account/payment/payment_clipboard.h"
#include "shell/composition/routed_page.h"

namespace vusk::ui {
class LoadFailedProbe;
class RootNavigatorState;
}  // namespace vusk::ui

namespace vusk::shell {

class AppRouter;
class ShellPageStack;

inline constexpr const char* kInvitePagePath = "/mine/invite";

struct InvitePageBindingParts {
  Clock& clock;
  state::Container& container;
  ui::RootNavigatorState& dialogs;
  // The full pages above the routes (the account pages' stack).
  ShellPageStack& pages;
  // The failure view asks it why the panel is out of reach; null: no hint.
  ui::LoadFailedProbe* probe = nullptr;
};

class InvitePageBinding final : public screens::account::InvitePageHost {
 public:
  explicit InvitePageBinding(InvitePageBindingParts parts);
  ~InvitePageBinding() override;
  InvitePageBinding(const InvitePageBinding&) = delete;
  InvitePageBinding& operator=(const InvitePageBinding&) = delete;

  // Follows `router` from now on (the router is made when the application starts).
  void attachRouter(AppRouter& router);
  // The user centre's invitations entry: goes to "/mine/invite" (the page opens with it).
  // Without a router yet, the page opens on its own.
  void openInvitePage();
  // The page now shown, or null.
  screens::account::InvitePageState* shownPage() const { return shown_; }

  // InvitePageHost
  ui::RootNavigatorState* dialogs() override;
  panel_api::ClipboardWriter* clipboard() override { return &clipboard_; }
  QString inviteDomain() const override;
  QString panelAddress() const override;
  void closePage() override;

  // The page's view.
  static QString invitePageView();

 private:
  int pushPage(ShellPageStack& pages, std::function<void()> removed);

  InvitePageBindingParts parts_;
  screens::account::SystemClipboardWriter clipboard_;
  QPointer<screens::account::InvitePageState> shown_;
  // Last: the page goes before the host parts it reads.
  RoutedPage page_;
};

}  // namespace vusk::shell
