#include "shell/composition/subscription_page_binding.h"

#include "screens/account/sheets/user_centre_pages.h"
#include "shell/router/app_router.h"
#include "shell/view/shell_pages.h"

namespace vusk::shell {

namespace {
const QString kSubscriptionRouteName = QStringLiteral("subscription");
}  // namespace

SubscriptionPageBinding::SubscriptionPageBinding(SubscriptionPageBindingParts parts)
    : parts_(parts) {}

SubscriptionPageBinding::~SubscriptionPageBinding() {
  QObject::disconnect(routerChanged_);
  if (key_ != 0) {
    const int key = key_;
    key_ = 0;
    parts_.pages.popPage(key);
  }
}

QUrl SubscriptionPageBinding::pageView() { return screens::account::trafficDetailsPageView(); }

void SubscriptionPageBinding::attachRouter(AppRouter& router) {
  QObject::disconnect(routerChanged_);
  router_ = &router;
  routerChanged_ =
      QObject::connect(&router, &AppRouter::changed, &router, [this] { followRouter(); });
  followRouter();
}

void SubscriptionPageBinding::followRouter() {
  if (!router_) return;
  const bool routed = router_->pages().contains(kSubscriptionRouteName);
  if (routed && key_ == 0) pushPage();
  if (!routed && key_ != 0) popPage();
}

void SubscriptionPageBinding::pushPage() {
  if (key_ != 0) return;
  ShellPageStack* pages = &parts_.pages;
  screens::account::openTrafficDetailsPage(
      [this, pages](const QUrl& view, std::unique_ptr<QObject> model,
                    std::function<void()> removed) {
        key_ = pages->push(view, std::move(model), [this, removed = std::move(removed)] {
          if (removed) removed();
          key_ = 0;
          // Closed by its back button: the route goes with it.
          if (router_ && router_->routeName() == kSubscriptionRouteName) router_->pop();
        });
        return key_;
      },
      parts_.container);
}

void SubscriptionPageBinding::popPage() {
  if (key_ == 0) return;
  if (!parts_.pages.popPage(key_)) {
    // Another page lies above it: everything above the shell goes with the route.
    parts_.pages.clear();
  }
}

}  // namespace vusk::shell
