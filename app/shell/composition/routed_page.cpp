/*
 * Keeps one page on the shell's stack in step with one router route: router changes push or close
 * the page, and the page's removal callback resets key_, where 0 means not shown.
 */
#include "shell/composition/routed_page.h"

#include "shell/router/app_router.h"
#include "shell/view/shell_pages.h"

namespace vusk::shell {

RoutedPage::RoutedPage(ShellPageStack& pages, QString routeName, Push push)
    : pages_(pages), routeName_(std::move(routeName)), push_(std::move(push)) {}

RoutedPage::~RoutedPage() {
  QObject::disconnect(routerChanged_);
  if (key_ != 0) {
    const int key = key_;
    key_ = 0;
    pages_.popPage(key);
  }
}

void RoutedPage::attachRouter(AppRouter& router) {
  QObject::disconnect(routerChanged_);
  router_ = &router;
  routerChanged_ =
      QObject::connect(&router, &AppRouter::changed, &router, [this] { followRouter(); });
  followRouter();
}

void RoutedPage::open(const QString& path) {
  if (router_) {
    if (!router_->pages().contains(routeName_)) router_->push(path);
    followRouter();
    return;
  }
  pushPage();
}

void RoutedPage::followRouter() {
  if (!router_) return;
  const bool routed = router_->pages().contains(routeName_);
  if (routed && key_ == 0) pushPage();
  if (!routed && key_ != 0) close();
}

void RoutedPage::pushPage() {
  if (key_ != 0) return;
  key_ = push_(pages_, [this] {
    // Cleared before the route is popped: that pop can bring the router's changed signal back into
    // followRouter(), which must find no page left to close. When the route went first, the check
    // below leaves the router alone.
    key_ = 0;
    // Closed by its back button: the route goes with it.
    if (router_ && router_->pages().contains(routeName_) && router_->routeName() == routeName_)
      router_->pop();
  });
}

void RoutedPage::close() {
  if (key_ == 0) return;
  if (!pages_.popPage(key_)) {
    // Another page lies above it: everything above the shell goes with the route.
    pages_.clear();
  }
}

}  // namespace vusk::shell
