#pragma once

// The back press of the account pages' nested navigator.

namespace vusk::panel_api {

// The account pages' nested navigator.
class NestedNavigator {
 public:
  virtual ~NestedNavigator() = default;
  virtual bool canGoBack() const = 0;
  virtual void goBack() = 0;
};

// True when the nested navigator (if any) went back; false leaves the press to the outer one.
bool handleNestedBack(NestedNavigator* nested);

}  // namespace vusk::panel_api
