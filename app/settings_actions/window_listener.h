#pragma once

// The listener of the main window's events: geometry into the settings document, the save and
// the render pause on minimise, resume on focus and restore, and the two closes (the title bar's
// and Ctrl+W's) that either quit or hide the client to the tray (with no tray to come back from,
// both quit).

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "core/quit_coordinator.h"
#include "foundation/lifetime.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "foundation/window_control.h"
#include "models/settings_sections.h"

namespace vusk {

// Copies with a new position (top = y, left = x) or a new size; the other fields unchanged.
WindowProps withWindowPosition(const WindowProps& props, double x, double y);
WindowProps withWindowSize(const WindowProps& props, double width, double height);
// Replaces the windowProps of the document with the updater's result (the old value when it
// gives none) and commits it; nothing is written to disk here.
void updateWindowProps(state::Container& c,
                       const std::function<std::optional<WindowProps>(const WindowProps&)>& fn);

class WindowListener {
 public:
  struct Hooks {
    // The save that the debounced request runs (the document held at that moment).
    std::function<void()> savePreferences;
    // The display's device pixel ratio passed to getBounds. None: no display reports one, so
    // the bounds are taken unscaled (1.0).
    std::function<double()> devicePixelRatio;
  };

  // A close that is not a hide asks `quit` (with windowClose) and awaits it; without a
  // notification area (`tray`) every close is such a quit.
  WindowListener(state::Container& container, WindowController& controller, Debouncer& debouncer,
                 QuitRequests& quit, const TrayAvailability& tray, Hooks hooks);

  // Dispatches one event by name; events this listener does not handle are ignored.
  QCoro::Task<void> onWindowEvent(QString name);

  // The title bar's close: hides to the tray with minimizeOnExit on, otherwise quits.
  QCoro::Task<void> handleWindowClose();
  // Ctrl+W: hides to the tray whatever minimizeOnExit says. Both closes do nothing while the
  // current view must not be left (`backBlock`), and both quit without a tray.
  QCoro::Task<void> closeToBackground();
  void onWindowFocus();
  void onWindowMinimized();
  void onWindowRestored();
  QCoro::Task<void> onWindowResized();
  QCoro::Task<void> onWindowMoved();

  // The debounced save (600 ms after the last request).
  void scheduleSavePreferences();

 private:
  // The one close rule: quits unless a hide is asked for and a tray can bring the window back.
  QCoro::Task<void> close(bool hideAsked);

  state::Container& container_;
  WindowController& controller_;
  Debouncer& debouncer_;
  QuitRequests& quit_;
  const TrayAvailability& tray_;
  Hooks hooks_;
  bool noTrayLogged_ = false;
  Lifetime life_;
};

}  // namespace vusk
