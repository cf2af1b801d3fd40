#pragma once

// The traffic details page in the app: the "/subscription" route shown as a full page above the
// shell. The router decides: the user centre's row pushes the route, and the page follows the
// router's pages (pushed when the route appears, closed when it goes, by a sign-out or a branch
// switch); the page's back button pops the route with it.

#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include "foundation/state/state_container.h"

namespace vusk::shell {

class AppRouter;
class ShellPageStack;

inline constexpr const char* kSubscriptionPagePath = "/subscription";

struct SubscriptionPageBindingParts {
  // Holds the panel parts the page loads through; outlives the binding.
  state::Container& container;
  // The full pages above the routes (the account pages' stack).
  ShellPageStack& pages;
};

class SubscriptionPageBinding {
 public:
  explicit SubscriptionPageBinding(SubscriptionPageBindingParts parts);
  ~SubscriptionPageBinding();
  SubscriptionPageBinding(const SubscriptionPageBinding&) = delete;
  SubscriptionPageBinding& operator=(const SubscriptionPageBinding&) = delete;

  // Follows `router` from now on (the router is made when the application starts).
  void attachRouter(AppRouter& router);
  // Whether the page is on the stack now.
  bool pageShown() const { return key_ != 0; }

  static QUrl pageView();

 private:
  void followRouter();
  void pushPage();
  void popPage();

  SubscriptionPageBindingParts parts_;
  QPointer<AppRouter> router_;
  QMetaObject::Connection routerChanged_;
  int key_ = 0;
};

}  // namespace vusk::shell
