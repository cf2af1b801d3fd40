#include "shell/composition/invite_page_binding.h"

#include <QUrl>

#include "screens/account/account_qml_types.h"
#include "shell/router/app_router.h"
#include "shell/view/shell_pages.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {

namespace {
const QString kInviteRouteName = QStringLiteral("invite");
}  // namespace

InvitePageBinding::InvitePageBinding(InvitePageBindingParts parts) : parts_(parts) {
  screens::account::useAccountQmlTypes();
  screens::account::installInviteDialogs(parts_.dialogs);
}

InvitePageBinding::~InvitePageBinding() {
  QObject::disconnect(routerChanged_);
  // The page goes before the host it reads.
  if (key_ != 0) {
    const int key = key_;
    key_ = 0;
    parts_.pages.popPage(key);
  }
}

QString InvitePageBinding::invitePageView() {
  return QStringLiteral("qrc:/Vusk/Screens/Account/invite/qml/InvitePage.qml");
}

void InvitePageBinding::attachRouter(AppRouter& router) {
  QObject::disconnect(routerChanged_);
  router_ = &router;
  routerChanged_ =
      QObject::connect(&router, &AppRouter::changed, &router, [this] { followRouter(); });
  followRouter();
}

void InvitePageBinding::openInvitePage() {
  if (router_) {
    if (!router_->pages().contains(kInviteRouteName))
      router_->push(QString::fromLatin1(kInvitePagePath));
    followRouter();
    return;
  }
  pushPage();
}

void InvitePageBinding::followRouter() {
  if (!router_) return;
  const bool routed = router_->pages().contains(kInviteRouteName);
  if (routed && key_ == 0) pushPage();
  if (!routed && key_ != 0) popPage();
}

void InvitePageBinding::pushPage() {
  if (key_ != 0) return;
  auto page = std::make_unique<screens::account::InvitePageState>(parts_.container, parts_.clock,
                                                                  *this, parts_.probe);
  screens::account::InvitePageState* shown = page.get();
  shown_ = shown;
  key_ = parts_.pages.push(QUrl(invitePageView()), std::move(page), [this, shown] {
    shown->setMounted(false);
    if (shown_ == shown) shown_ = nullptr;
    key_ = 0;
    // Closed by its back button: the route goes with it.
    if (router_ && router_->pages().contains(kInviteRouteName) &&
        router_->routeName() == kInviteRouteName)
      router_->pop();
  });
}

void InvitePageBinding::popPage() {
  if (key_ == 0) return;
  const int key = key_;
  if (!parts_.pages.popPage(key)) {
    // Another page lies above it: everything above the shell goes with the route.
    parts_.pages.clear();
  }
}

void InvitePageBinding::closePage() { popPage(); }

ui::RootNavigatorState* InvitePageBinding::dialogs() { return &parts_.dialogs; }

QString InvitePageBinding::inviteDomain() const {
  return screens::account::configuredInviteDomain();
}

QString InvitePageBinding::panelAddress() const {
  return screens::account::configuredPanelAddress();
}

}  // namespace vusk::shell
