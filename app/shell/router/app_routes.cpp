/*
 * Holds the fixed route table, the lookups over it and the sign-in redirect. Lookups compare the
 * path alone, so a location text goes through locationPath first.
 */
#include "shell/router/app_routes.h"

#include <QUrl>

namespace vusk::shell {

const std::vector<RouteDef>& appRoutes() {
  static const std::vector<RouteDef> routes = {
      {QStringLiteral("/"), QStringLiteral("home"), RoutePlace::branch, 0, false},
      {QStringLiteral("/plans"), QStringLiteral("plans"), RoutePlace::branch, 1, true},
      {QStringLiteral("/docs"), QStringLiteral("docs"), RoutePlace::branch, 2, true},
      {QStringLiteral("/mine"), QStringLiteral("mine"), RoutePlace::branch, 3, true},
      {QStringLiteral("/mine/invite"), QStringLiteral("invite"), RoutePlace::fullPage, 3, false},
      {QStringLiteral("/logs"), QStringLiteral("logs"), RoutePlace::branch, 4, false},
      {QStringLiteral("/subscription"), QStringLiteral("subscription"), RoutePlace::fullPage, -1,
       false},
      {QStringLiteral("/login"), QStringLiteral("login"), RoutePlace::fullPage, -1, false},
  };
  return routes;
}

// The match is exact, so "/plans/" finds nothing. The pointer leads into `routes` and is valid
// only while that vector lives unchanged.
const RouteDef* findRoute(const std::vector<RouteDef>& routes, const QString& path) {
  for (const RouteDef& r : routes)
    if (r.path == path) return &r;
  return nullptr;
}

QStringList branchPaths(const std::vector<RouteDef>& routes) {
  QStringList paths;
  for (const RouteDef& r : routes) {
    if (r.place != RoutePlace::branch) continue;
    while (paths.size() <= r.branch) paths.append(QString());
    // The list has been padded with empty texts up to this index, so branches may come in any
    // order; the index must be 0 or more.
    paths[r.branch] = r.path;
  }
  return paths;
}

QString locationPath(const QString& location) {
  const QString path = QUrl(location).path();
  return path.isEmpty() ? QStringLiteral("/") : path;
}

// Each target is stable under the same sign-in state: "/login" signed out and "/" signed in both
// give none on the next pass, so the rule alone cannot loop.
std::optional<QString> routerRedirect(const RouterState& state, bool signedIn) {
  const bool onLogin = state.path == QLatin1String(kLoginPath);
  if (!signedIn) {
    if (!onLogin) return QString::fromLatin1(kLoginPath);
    return std::nullopt;
  }
  if (onLogin) return QStringLiteral("/");
  return std::nullopt;
}

}  // namespace vusk::shell
