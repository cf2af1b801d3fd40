#pragma once

// The application's router: which branch of the shell is shown, which full pages lie above it,
// and the redirect that runs on every navigation. QML's StackLayout and StackViews follow its
// properties; it never reaches into the views.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shell/app/application_init.h"
#include "shell/router/app_routes.h"

namespace vusk::state {
class Container;
}

namespace vusk::shell {

// Whether the user is signed in, read at the moment a navigation runs.
class SignInState {
 public:
  virtual ~SignInState() = default;
  virtual bool signedIn() const = 0;
};

// The account state's signed-in flag in the app-wide container.
class AccountSignInState : public SignInState {
 public:
  explicit AccountSignInState(state::Container& container) : container_(container) {}
  bool signedIn() const override;

 private:
  state::Container& container_;
};

using RedirectFn = std::function<std::optional<QString>(const RouterState&)>;

// One route on the root navigator: the shell (index 0) or a full page above it.
struct RouteEntry {
  QString name;
  QString location;
  int index = 0;
};
// True for the navigator's first route (the shell with its branches).
bool isFirstRoute(const RouteEntry& route);

class AppRouter : public QObject {
  Q_OBJECT
  // The location shown now: the top full page's, else the current branch's.
  Q_PROPERTY(QString location READ location NOTIFY changed)
  Q_PROPERTY(QString routeName READ routeName NOTIFY changed)
  Q_PROPERTY(int branchIndex READ branchIndex NOTIFY changed)
  // The route names of the branches, in branch order.
  Q_PROPERTY(QStringList branchNames READ branchNames CONSTANT)
  // The route names of the full pages above the shell, bottom first.
  Q_PROPERTY(QStringList pages READ pages NOTIFY changed)

 public:
  // The first location is resolved like any navigation; when it is refused the router starts
  // at "/" (after the redirect).
  AppRouter(std::vector<RouteDef> routes, RedirectFn redirect, int redirectLimit,
            const QString& initialLocation, QObject* parent = nullptr);

  QString location() const;
  QString routeName() const;
  int branchIndex() const { return branch_; }
  QStringList branchNames() const;
  QStringList pages() const;
  RouteEntry currentRoute() const;

  // Shows the location: a branch path switches to that branch and closes every full page; a
  // full page replaces the pages above the shell (a child page over its branch). The redirect
  // runs first, at most `redirectLimit` times; false (nothing changes) for a location without a
  // route or a redirect chain longer than the limit.
  Q_INVOKABLE bool go(const QString& location);
  // Opens a full page above the ones shown (a branch path behaves as go()).
  Q_INVOKABLE bool push(const QString& location);
  // Closes the top full page; false when the shell is the only route.
  Q_INVOKABLE bool pop();
  // Pops until the navigator's first route is shown.
  Q_INVOKABLE void popToFirst();
  // Runs the redirect again on the current location (a sign-in or sign-out).
  Q_INVOKABLE void refresh();
  int refreshCount() const { return refreshes_; }

  // The location a navigation to `location` ends on, after the redirect; none when refused.
  std::optional<QString> resolve(const QString& location) const;

 signals:
  void changed();

 private:
  struct Page {
    QString name;
    QString location;
  };
  bool show(const QString& location, bool pushPage);

  std::vector<RouteDef> routes_;
  RedirectFn redirect_;
  int limit_;
  int branch_ = 0;
  QStringList branchLocations_;
  std::vector<Page> pages_;
  int refreshes_ = 0;
};

// The router of this application: appRoutes, routerRedirect over `signIn`, the limit of 5.
std::unique_ptr<AppRouter> makeAppRouter(const SignInState& signIn, const QString& initialLocation,
                                         QObject* parent = nullptr);

// The one router of the application, made when the application state is set up.
class AppRouterHost final : public AppRouterFactory {
 public:
  explicit AppRouterHost(const SignInState& signIn) : signIn_(signIn) {}
  // Makes the router at `initialLocation` (a second call replaces nothing and gives the first).
  AppRouter& create(const QString& initialLocation) override;
  AppRouter* router() const { return router_.get(); }

 private:
  const SignInState& signIn_;
  std::unique_ptr<AppRouter> router_;
};

}  // namespace vusk::shell
