#include "shell/composition/main_shell_binding.h"

#include <QObject>

#include "screens/home/nav/skin_bars.h"
#include "screens/home/shells/skin_home_shells.h"
#include "screens/home/plan/my_plan_card.h"
#include "shell/router/app_router.h"
#include "shell/router/app_routes.h"

namespace vusk::shell {

QString RouterShellNavigation::location() const { return router_.location(); }

void RouterShellNavigation::go(const QString& location) { router_.go(location); }

void RouterShellNavigation::showBranchStart(int branch) {
  const QStringList paths = branchPaths(appRoutes());
  if (branch < 0 || branch >= paths.size() || paths[branch].isEmpty()) return;
  // A branch path closes every page above the shell and shows the branch at that location.
  router_.go(paths[branch]);
}

state::Subscription RouterShellNavigation::watchLocation(std::function<void()> changed) {
  const QMetaObject::Connection c =
      QObject::connect(&router_, &AppRouter::changed, &router_, std::move(changed));
  return state::Subscription([c] { QObject::disconnect(c); });
}

MainShellBinding::MainShellBinding(state::Container& container, AppRouter& router,
                                   PreferencesStore& prefs)
    : navigation_(std::make_unique<RouterShellNavigation>(router)) {
  // The plain frame (glass off) takes the active skin's bar from the registry, the home page
  // the skin's own plan card.
  screens::home::registerSkinNavigationBars();
  // The home page lays its dashboard out with the active skin's home shell.
  screens::home::registerSkinHomeShells();
  screens::home::registerSkinPlanCards();
  model_ = std::make_unique<screens::home::MainShellModel>(screens::home::MainShellParts{
      .container = container,
      .navigation = *navigation_,
      .developerMode = developerModeNotifier(prefs),
      .glassMode = screens::home::liquidGlassModeNotifier(),
  });
}

MainShellBinding::~MainShellBinding() { model_.reset(); }

}  // namespace vusk::shell
