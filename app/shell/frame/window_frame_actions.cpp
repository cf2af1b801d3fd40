#include "shell/frame/window_frame_actions.h"

#include <QPointer>

#include "state/app_holders.h"

namespace vusk::shell {

QCoro::Task<bool> toggleMaximize(WindowManager& manager) {
  const bool maximized = co_await manager.isMaximized();
  if (maximized)
    co_await manager.unmaximize();
  else
    co_await manager.maximize(false);
  const bool now = co_await manager.isMaximized();
  co_return now;
}

QCoro::Task<void> windowMinimize(WindowManager& manager) { co_await manager.minimize(); }

QCoro::Task<void> windowSetAlwaysOnTop(WindowManager& manager, bool onTop) {
  co_await manager.setAlwaysOnTop(onTop);
}

QCoro::Task<bool> windowToggleAlwaysOnTop(WindowManager& manager) {
  const bool onTop = co_await manager.isAlwaysOnTop();
  co_await windowSetAlwaysOnTop(manager, !onTop);
  const bool now = co_await manager.isAlwaysOnTop();
  co_return now;
}

QCoro::Task<void> windowStartDragging(WindowManager& manager) {
  const bool fullScreen = co_await manager.isFullScreen();
  if (fullScreen) co_return;
  co_await manager.startDragging();
}

QCoro::Task<void> windowResizeEdges(WindowManager& manager, ResizeEdge edge) {
  const bool fullScreen = co_await manager.isFullScreen();
  if (fullScreen) co_return;
  co_await manager.startResizing(resizeRequestFor(edge));
}

QCoro::Task<ui::TitleBarWindowState> readTitleBarState(WindowManager& manager) {
  ui::TitleBarWindowState state;
  state.maximized = co_await manager.isMaximized();
  state.alwaysOnTop = co_await manager.isAlwaysOnTop();
  co_return state;
}

void disposeWindowListener(ListenerRegistration windowManager, ListenerRegistration windowExt) {
  if (windowManager.list) windowManager.list->removeListener(windowManager.id);
  if (windowExt.list) windowExt.list->removeListener(windowExt.id);
}

void disposeCoreEventListener(ListenerRegistration coreEventBus) {
  if (coreEventBus.list) coreEventBus.list->removeListener(coreEventBus.id);
}

void clearNodeSearchOnDispose(Clock& clock, state::Container& container) {
  // The container may go with the page before the timer runs.
  clock.schedule(Millis(0), [container = QPointer<state::Container>(&container)] {
    if (!container) return;
    try {
      setAppStateField(*container, &AppState::proxiesQuery, std::string());
    } catch (...) {
      // The search text is a convenience; a failed reset leaves the old text.
    }
  });
}

}  // namespace vusk::shell
