/*
 * Keeps the navigation state: a current branch, one remembered location per branch, and a stack of
 * full pages above them. Navigations go through show(), which lets resolve() follow the redirects
 * and check the route before any state changes, and then emits changed. The shown location is read
 * from the top page, or from the current branch when the stack is empty.
 */
#include "shell/router/app_router.h"

#include "foundation/logger.h"
#include "foundation/state/state_container.h"
#include "panel_api/account/account_notifier.h"

namespace vusk::shell {

bool AccountSignInState::signedIn() const {
  return container_.read(panel_api::accountProvider).state.isAuthenticated;
}

bool isFirstRoute(const RouteEntry& route) { return route.index == 0; }

AppRouter::AppRouter(std::vector<RouteDef> routes, RedirectFn redirect, int redirectLimit,
                     const QString& initialLocation, QObject* parent)
    : QObject(parent),
      routes_(std::move(routes)),
      redirect_(std::move(redirect)),
      limit_(redirectLimit),
      branchLocations_(branchPaths(routes_)) {
  // If "/" is refused too, the router stays on branch 0 with the path the table gives it.
  if (!show(initialLocation, false)) show(QStringLiteral("/"), false);
}

QString AppRouter::location() const {
  if (!pages_.empty()) return pages_.back().location;
  return branch_ < branchLocations_.size() ? branchLocations_[branch_] : QString();
}

QString AppRouter::routeName() const {
  if (!pages_.empty()) return pages_.back().name;
  const RouteDef* r = findRoute(routes_, locationPath(location()));
  return r ? r->name : QString();
}

QStringList AppRouter::branchNames() const {
  QStringList names;
  for (const QString& path : branchPaths(routes_)) {
    const RouteDef* r = findRoute(routes_, path);
    names << (r ? r->name : QString());
  }
  return names;
}

QStringList AppRouter::pages() const {
  QStringList names;
  for (const Page& p : pages_) names << p.name;
  return names;
}

RouteEntry AppRouter::currentRoute() const {
  return {routeName(), location(), static_cast<int>(pages_.size())};
}

std::optional<QString> AppRouter::resolve(const QString& requested) const {
  QString target = requested;
  // With a limit of 5, five redirects are followed (redirects 0 to 4); a sixth that still changes
  // the target is refused.
  for (int redirects = 0;; ++redirects) {
    const std::optional<QString> next =
        redirect_ ? redirect_(RouterState{target, locationPath(target)}) : std::nullopt;
    // A redirect to the location already reached counts as none, so a rule that names its own
    // target does not use up the limit.
    if (!next || *next == target) break;
    if (redirects == limit_) {
      appLog(QStringLiteral("[router] redirect limit reached: ") + requested);
      return std::nullopt;
    }
    target = *next;
  }
  if (!findRoute(routes_, locationPath(target))) {
    appLog(QStringLiteral("[router] no route for ") + locationPath(target));
    return std::nullopt;
  }
  return target;
}

bool AppRouter::show(const QString& requested, bool pushPage) {
  const std::optional<QString> target = resolve(requested);
  if (!target) return false;
  // resolve() returns only targets that have a route, so the pointer is not null here.
  const RouteDef& route = *findRoute(routes_, locationPath(*target));
  if (route.place == RoutePlace::branch) {
    branch_ = route.branch;
    // The whole text is remembered, query included, so closing the pages above returns to
    // "/plans?planId=3" and not just "/plans".
    branchLocations_[route.branch] = *target;
    pages_.clear();
  } else {
    if (!pushPage) pages_.clear();
    // A child page selects its branch only as the lowest page: go("/mine/invite") switches to
    // branch 3, while pushing it over an open page leaves the branch alone.
    if (route.branch >= 0 && pages_.empty()) branch_ = route.branch;
    pages_.push_back({route.name, *target});
  }
  emit changed();
  return true;
}

bool AppRouter::go(const QString& location) { return show(location, false); }

bool AppRouter::push(const QString& location) { return show(location, true); }

bool AppRouter::pop() {
  if (pages_.empty()) return false;
  pages_.pop_back();
  emit changed();
  return true;
}

// Each pop lowers the index by one, down to 0 for the shell, and emits changed once per closed
// page.
void AppRouter::popToFirst() {
  while (!isFirstRoute(currentRoute())) pop();
}

void AppRouter::refresh() {
  ++refreshes_;
  const QString here = location();
  const std::optional<QString> target = resolve(here);
  // An unchanged or refused location keeps the page stack; a changed one goes through go(), which
  // clears it.
  if (target && *target != here) go(*target);
}

std::unique_ptr<AppRouter> makeAppRouter(const SignInState& signIn, const QString& initialLocation,
                                         QObject* parent) {
  // The redirect keeps this pointer and reads it on each pass, so signIn must outlive the router.
  const SignInState* state = &signIn;
  return std::make_unique<AppRouter>(
      appRoutes(), [state](const RouterState& s) { return routerRedirect(s, state->signedIn()); },
      kRedirectLimit, initialLocation, parent);
}

AppRouter& AppRouterHost::create(const QString& initialLocation) {
  if (!router_) router_ = makeAppRouter(signIn_, initialLocation);
  return *router_;
}

}  // namespace vusk::shell
