#pragma once

// What the frameless window's own title bar and border do: maximise or restore, minimise,
// always on top, moving and resizing the window, and the title bar's two state values that
// drive its icons, read from the window. Every window operation goes to the window manager; a
// failing call fails the action and is not retried.

#include <QObject>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "foundation/window_control.h"
#include "shell/frame/resize_edges.h"
#include "ui_kit/controls/title_bar.h"

namespace vusk::shell {

// Maximises a restored window, restores a maximised one, then reads the answer back: whether
// it is maximised now.
QCoro::Task<bool> toggleMaximize(WindowManager& manager);
QCoro::Task<void> windowMinimize(WindowManager& manager);
QCoro::Task<void> windowSetAlwaysOnTop(WindowManager& manager, bool onTop);
// Flips always-on-top, then reads the answer back: whether it is on now.
QCoro::Task<bool> windowToggleAlwaysOnTop(WindowManager& manager);
// A drag on the title bar moves the window, except in full screen.
QCoro::Task<void> windowStartDragging(WindowManager& manager);
// A drag on a resize handle resizes from its edge, except in full screen.
QCoro::Task<void> windowResizeEdges(WindowManager& manager, ResizeEdge edge);
// Reads maximised, then always-on-top, for the title bar.
QCoro::Task<ui::TitleBarWindowState> readTitleBarState(WindowManager& manager);

}  // namespace vusk::shell
