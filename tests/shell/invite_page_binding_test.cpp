// The invite page as the app shows it: "/mine/invite" on the router and the page on the full-page
// stack follow each other (opened from the user centre, closed by its back button, by a branch
// switch or a sign-out), and its three dialog kinds have their views on the root navigator.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "foundation/clock.h"
#include "panel_api/invite/invite_notifier.h"
#include "shell/composition/invite_page_binding.h"
#include "shell/router/app_router.h"
#include "shell/view/shell_pages.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {
namespace {

struct SignedIn final : SignInState {
  bool signedIn() const override { return in; }
  bool in = true;
};

class InvitePageBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing behind the page's state: it is held as it is.
    container.holder(panel_api::inviteProvider).set(panel_api::InviteHandle{});
    binding = std::make_unique<InvitePageBinding>(
        InvitePageBindingParts{clock, container, dialogs, pages, nullptr});
    router = makeAppRouter(signIn, QStringLiteral("/mine"));
  }
  void TearDown() override {
    binding.reset();
    router.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  VirtualClock clock;
  state::Container container;
  ui::RootNavigatorState dialogs;
  ShellPageStack pages;
  SignedIn signIn;
  std::unique_ptr<InvitePageBinding> binding;
  std::unique_ptr<AppRouter> router;
};

TEST_F(InvitePageBindingTest, TheRouteAndThePageFollowEachOther) {
  binding->attachRouter(*router);
  EXPECT_EQ(pages.depth(), 0);

  binding->openInvitePage();
  EXPECT_EQ(router->location(), QStringLiteral("/mine/invite"));
  ASSERT_EQ(pages.depth(), 1);
  EXPECT_EQ(pages.viewAt(0).toString(), InvitePageBinding::invitePageView());
  ASSERT_NE(binding->shownPage(), nullptr);
  EXPECT_EQ(pages.modelAt(0), binding->shownPage());
  // A second open changes nothing.
  binding->openInvitePage();
  EXPECT_EQ(pages.depth(), 1);
  EXPECT_EQ(router->pages(), QStringList{QStringLiteral("invite")});

  // The page's back button: the route goes with it.
  EXPECT_TRUE(pages.pop());
  EXPECT_EQ(pages.depth(), 0);
  EXPECT_TRUE(router->pages().isEmpty());
  EXPECT_EQ(router->location(), QStringLiteral("/mine"));
  EXPECT_EQ(binding->shownPage(), nullptr);

  // Reached by the route itself (an app link, the router's own push): the page comes.
  router->push(QStringLiteral("/mine/invite"));
  EXPECT_EQ(pages.depth(), 1);
  // A branch switch closes it.
  router->go(QStringLiteral("/"));
  EXPECT_EQ(pages.depth(), 0);

  // A sign-out sends the router to the sign-in page: the invite page goes.
  binding->openInvitePage();
  ASSERT_EQ(pages.depth(), 1);
  signIn.in = false;
  router->refresh();
  EXPECT_EQ(pages.depth(), 0);
}

TEST_F(InvitePageBindingTest, ThePageClosesItselfThroughItsHostAndOpensWithoutARouter) {
  binding->openInvitePage();  // no router yet: shown all the same
  ASSERT_EQ(pages.depth(), 1);
  binding->closePage();
  EXPECT_EQ(pages.depth(), 0);
}

TEST_F(InvitePageBindingTest, ItsDialogKindsHaveViews) {
  for (const char* kind : {screens::account::kInviteTransferDialogKind,
                           screens::account::kInviteWithdrawDialogKind,
                           screens::account::kInviteLinkDialogKind})
    EXPECT_TRUE(dialogs.dialogViewFor(QString::fromLatin1(kind))
                    .toString()
                    .startsWith(QStringLiteral("qrc:/Vusk/Screens/Account/invite/qml/")))
        << kind;
}

}  // namespace
}  // namespace vusk::shell
