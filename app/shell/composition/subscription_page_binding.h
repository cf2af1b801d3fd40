#pragma once

// The traffic details page in the app: the "/subscription" route shown as a full page above the
// shell. The router decides: the user centre's row pushes the route, and the page follows the
// router's pages (pushed when the route appears, closed when it goes, by a sign-out or a branch
// switch); the page's back button pops the route with it.

#include <QUrl>

#include "foundation/state/state_container.h"
#include "shell/composition/routed_page.h"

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
  void attachRouter(AppRouter& router) { page_.attachRouter(router); }
  // Whether the page is on the stack now.
  bool pageShown() const { return page_.shown(); }

  static QUrl pageView();

 private:
  SubscriptionPageBindingParts parts_;
  RoutedPage page_;
};

}  // namespace vusk::shell
