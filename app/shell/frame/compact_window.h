#pragma once

// The compact-window toggle over the runner's window manager and screen information, and the
// edge tab that runs it. The tab sits on the window frame's right edge: the window's own
// controls live in the frame, and the edge is where the window shrinks to and grows from.

#include <functional>
#include <memory>

#include "core/controller_actions.h"
#include "foundation/state/state_container.h"
#include "foundation/window_control.h"
#include "ui_kit/views/compact_toggle_tab.h"

namespace vusk::shell {

// The toggle's window calls: the size and bounds from the window manager, the displays from
// the screen information (each display's visible area, which is all the plug-in places), the
// centring on the work area of the display that holds the window (left where it is when the
// displays cannot be read), shown active and focused.
CompactWindowToggle::Hooks compactWindowHooks(WindowManager& windows, ScreenRetriever& screens,
                                              std::function<double()> devicePixelRatio);

class CompactWindowBinding {
 public:
  // All outlive the binding.
  CompactWindowBinding(state::Container& container, WindowManager& windows,
                       ScreenRetriever& screens, std::function<double()> devicePixelRatio);

  CompactWindowToggle& toggle() { return toggle_; }
  ui::CompactToggleTabModel& tab() { return *tab_; }

 private:
  CompactWindowToggle toggle_;
  std::unique_ptr<ui::CompactToggleTabModel> tab_;
};

}  // namespace vusk::shell
