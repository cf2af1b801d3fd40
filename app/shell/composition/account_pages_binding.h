#pragma once

// The account and commerce screens in the app: the "/plans" branch's page over the plan store,
// the plan purchase page pushed as a full page above the routes (by Buy Now and by the home plan
// card's renew or reset), the payment flow's dialogs on the root navigator, and the "/logs"
// branch's page around the logs view. The views read the models this binding owns.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "models/domain_entities.h"

namespace vusk {
class GlobalAppState;
namespace panel_api {
class DiagnosticExporter;
}
namespace ui {
class LoadFailedProbe;
class RootNavigatorState;
}  // namespace ui
namespace screens::account {
class PlansPageModel;
}
namespace screens::home {
class LogsRoutePageModel;
}
namespace screens::tools {
class LogsPageModel;
}
}  // namespace vusk

namespace vusk::shell {

class AppRouter;
class ShellPageStack;

struct AccountPagesBindingParts {
  Clock& clock;
  state::Container& container;
  // The root navigator the purchase page's dialogs and the payment dialogs go on.
  ui::RootNavigatorState& dialogs;
  GlobalAppState& global;
  // The router once the view is set up; null before.
  std::function<AppRouter*()> router;
  // The plans page's failure view asks it why the panel is out of reach; null: no hint.
  ui::LoadFailedProbe* probe = nullptr;
  // The logs page's diagnostic export; null: the button does nothing.
  panel_api::DiagnosticExporter* exporter = nullptr;
};

class AccountPagesBinding {
 public:
  explicit AccountPagesBinding(AccountPagesBindingParts parts);
  ~AccountPagesBinding();
  AccountPagesBinding(const AccountPagesBinding&) = delete;
  AccountPagesBinding& operator=(const AccountPagesBinding&) = delete;

  screens::account::PlansPageModel& plansPage() { return *plans_; }
  screens::home::LogsRoutePageModel& logsRoutePage() { return *logsRoute_; }
  screens::tools::LogsPageModel& logsPage() { return *logs_; }
  // The full pages above the routes.
  ShellPageStack& pages() { return *pages_; }

  // Pushes the purchase page for `plan`, on `initialPeriod` when one of its options has that key.
  void openPlanPurchase(const DomainPlan& plan, const std::optional<QString>& initialPeriod);
  // Closes every full page and shows the navigator's first route (the main shell).
  void popToFirstRoute();

  // The view of the purchase page.
  static QString purchasePageView();

 private:
  class PlansHost;
  class PurchasePage;

  AccountPagesBindingParts parts_;
  std::unique_ptr<ShellPageStack> pages_;
  std::unique_ptr<PlansHost> plansHost_;
  std::unique_ptr<screens::account::PlansPageModel> plans_;
  std::unique_ptr<screens::home::LogsRoutePageModel> logsRoute_;
  std::unique_ptr<screens::tools::LogsPageModel> logs_;
};

}  // namespace vusk::shell
