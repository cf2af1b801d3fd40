#pragma once

// What the main shell needs of the application's router, which belongs to a later module: the
// location shown, a replacing navigation, the reset of a branch to its first page, and a
// notice when the location changes.

#include <QString>
#include <functional>

#include "foundation/state/state_container.h"

namespace vusk::screens::home {

class ShellNavigation {
 public:
  virtual ~ShellNavigation() = default;
  // The location shown now, as text ("/mine/invite").
  virtual QString location() const = 0;
  // Replaces the current location (a "go", not a push).
  virtual void go(const QString& location) = 0;
  // Shows shell branch `branch` at its first location, dropping the pages pushed over it.
  virtual void showBranchStart(int branch) = 0;
  // `changed` runs after every change of the location until the subscription ends.
  virtual state::Subscription watchLocation(std::function<void()> changed) = 0;
};

}  // namespace vusk::screens::home
