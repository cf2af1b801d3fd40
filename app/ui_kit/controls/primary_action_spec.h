#pragma once

// What a primary button of a page layout is given: its label, whether its action is under way,
// and the action (none: the button is disabled).

#include <QString>
#include <functional>

namespace vusk::ui {

struct PrimaryActionSpec {
  QString label;
  bool isLoading = false;
  std::function<void()> onPressed;
};

}  // namespace vusk::ui
