#pragma once

// The route table of the application and the one redirect rule: a signed-out user stays on the
// sign-in page, a signed-in user is sent away from it.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vusk::shell {

// Where a route is shown: as one of the shell's branches (each kept alive with its own
// navigator), or as a full page above the shell.
enum class RoutePlace { branch, fullPage };

struct RouteDef {
  QString path;  // the full path, "/mine/invite" for the child route "invite" of "/mine"
  QString name;
  RoutePlace place = RoutePlace::branch;
  int branch = -1;        // 0..4 for a branch; the branch a child page belongs to, else -1
  bool backdrop = false;  // the screen sits inside the skin's page backdrop
  bool operator==(const RouteDef&) const = default;
};

inline constexpr int kRedirectLimit = 5;
inline constexpr const char* kLoginPath = "/login";

// "/", "/plans", "/docs", "/mine", "/mine/invite", "/logs", "/subscription", "/login", in this
// order; built once.
const std::vector<RouteDef>& appRoutes();

// The route whose path is `path` (the path alone, without query or fragment), or none.
const RouteDef* findRoute(const std::vector<RouteDef>& routes, const QString& path);

// The paths of the branches in branch order.
QStringList branchPaths(const std::vector<RouteDef>& routes);

// The path of a location text ("/plans?planId=3" -> "/plans"); an empty path is "/".
QString locationPath(const QString& location);

// What the redirect sees of a navigation.
struct RouterState {
  QString location;
  QString path;
};

// Signed out anywhere but "/login": "/login"; signed in on "/login": "/"; otherwise none.
std::optional<QString> routerRedirect(const RouterState& state, bool signedIn);

}  // namespace vusk::shell
