#pragma once

// The router as the main shell sees it, standing in for the application's router (a later
// module): where it is, and what the shell asked of it.

#include <QString>
#include <functional>
#include <vector>

#include "screens/home/nav/shell_navigation.h"

namespace vusk::screens::home::shelltest {

struct RecordingNavigation final : ShellNavigation {
  QString here = QStringLiteral("/");
  std::vector<QString> gone;
  std::vector<int> branchStarts;
  std::function<void()> watcher;

  QString location() const override { return here; }
  void go(const QString& location) override {
    gone.push_back(location);
    moveTo(location);
  }
  void showBranchStart(int branch) override { branchStarts.push_back(branch); }
  state::Subscription watchLocation(std::function<void()> changed) override {
    watcher = std::move(changed);
    return state::Subscription([this] { watcher = nullptr; });
  }
  void moveTo(const QString& location) {
    here = location;
    if (watcher) watcher();
  }
};

}  // namespace vusk::screens::home::shelltest
