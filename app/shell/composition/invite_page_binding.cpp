/*
 * Shows the invite page on the shell's page stack and acts as the host its state calls back.
 * Opening and closing go through page_, which is given pushPage as its way to put the page up; the
 * raw pointer in shown_ follows the state until the removal callback runs.
 */
#include "shell/composition/invite_page_binding.h"

#include <QUrl>

#include "screens/account/account_qml_types.h"
#include "shell/view/shell_pages.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {

namespace {
const QString kInviteRouteName = QStringLiteral("invite");
}  // namespace

// The push callback captures this, so the binding has to stay at one address for as long as page_
// exists. page_ reads parts_.pages, which is already set because parts_ is declared first.
InvitePageBinding::InvitePageBinding(InvitePageBindingParts parts)
    : parts_(parts),
      page_(parts_.pages, kInviteRouteName,
            [this](ShellPageStack& pages, std::function<void()> removed) {
              return pushPage(pages, std::move(removed));
            }) {
  screens::account::useAccountQmlTypes();
  screens::account::installInviteDialogs(parts_.dialogs);
}

InvitePageBinding::~InvitePageBinding() = default;

QString InvitePageBinding::invitePageView() {
  return QStringLiteral("qrc:/Vusk/Screens/Account/invite/qml/InvitePage.qml");
}

void InvitePageBinding::attachRouter(AppRouter& router) { page_.attachRouter(router); }

void InvitePageBinding::openInvitePage() { page_.open(QString::fromLatin1(kInvitePagePath)); }

int InvitePageBinding::pushPage(ShellPageStack& pages, std::function<void()> removed) {
  auto page = std::make_unique<screens::account::InvitePageState>(parts_.container, parts_.clock,
                                                                  *this, parts_.probe);
  // The pointer is taken before the move below hands the state to the stack.
  screens::account::InvitePageState* shown = page.get();
  shown_ = shown;
  return pages.push(QUrl(invitePageView()), std::move(page),
                    [this, shown, removed = std::move(removed)] {
                      shown->setMounted(false);
                      // If a newer page was pushed before this one's removal ran, shown_ already
                      // names the newer one and must keep it.
                      if (shown_ == shown) shown_ = nullptr;
                      removed();
                    });
}

void InvitePageBinding::closePage() { page_.close(); }

ui::RootNavigatorState* InvitePageBinding::dialogs() { return &parts_.dialogs; }

QString InvitePageBinding::inviteDomain() const {
  return screens::account::configuredInviteDomain();
}

QString InvitePageBinding::panelAddress() const {
  return screens::account::configuredPanelAddress();
}

}  // namespace vusk::shell
