/*
 * Carries out the title bar's and border's actions as short sequences of awaited window manager
 * calls. The two toggles read the state, request the opposite and read again, while moving and
 * resizing first check for full screen. No state is kept here between calls.
 */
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
  // Asked again instead of returning !maximized, so the result is what the window manager reports
  // after the request.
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
  // Checked before the edge is turned into a request; in full screen the task completes normally,
  // without an error.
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

}  // namespace vusk::shell
