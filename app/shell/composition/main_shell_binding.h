#pragma once

// The main shell over the application's router: the router's location and navigations as the
// shell's navigation, the process's developer-mode and glass-mode holders, and the skins' bars
// registered for the plain frame. The application view wraps its branches in the shell.

#include <memory>

#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "screens/home/nav/shell_model.h"
#include "screens/home/nav/shell_navigation.h"

namespace vusk::shell {

class AppRouter;

// The router as the shell sees it; a branch's first location is its path in the route table.
class RouterShellNavigation final : public screens::home::ShellNavigation {
 public:
  explicit RouterShellNavigation(AppRouter& router) : router_(router) {}
  QString location() const override;
  void go(const QString& location) override;
  void showBranchStart(int branch) override;
  state::Subscription watchLocation(std::function<void()> changed) override;

 private:
  AppRouter& router_;
};

class MainShellBinding {
 public:
  // The router and the container outlive the binding.
  MainShellBinding(state::Container& container, AppRouter& router, PreferencesStore& prefs);
  ~MainShellBinding();
  MainShellBinding(const MainShellBinding&) = delete;
  MainShellBinding& operator=(const MainShellBinding&) = delete;

  screens::home::MainShellModel& model() { return *model_; }

 private:
  std::unique_ptr<RouterShellNavigation> navigation_;
  std::unique_ptr<screens::home::MainShellModel> model_;
};

}  // namespace vusk::shell
