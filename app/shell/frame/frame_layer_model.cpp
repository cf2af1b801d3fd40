/*
 * Connects the frame's QML and title bar to the window functions, the close handler and the edge
 * helpers. Title bar calls return their task, so a failure reaches whoever awaits it, while
 * closeToTray and startResize have no one waiting and go through run, which detaches the task and
 * logs its failure. Edges arrive from QML as names and are turned back into ResizeEdge before use.
 */
#include "shell/frame/frame_layer_model.h"

#include "foundation/logger.h"
#include "foundation/started_task.h"

namespace vusk::shell {

namespace {
// Runs the action and writes its failure to the app log; the action is not retried.
QCoro::Task<void> logged(QString what, QCoro::Task<void> task) {
  // Both parameters are taken by value: the coroutine frame owns them after run has returned.
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    appLog(QStringLiteral("[window] %1 failed: %2").arg(what, QString::fromUtf8(e.what())));
  } catch (...) {
    appLog(QStringLiteral("[window] %1 failed").arg(what));
  }
}
}  // namespace

FrameLayerModel::FrameLayerModel(WindowManager& manager, WindowCloseHandler& close,
                                 QObject* compactTab, QObject* parent)
    : QObject(parent), manager_(manager), close_(close), compactTab_(compactTab) {}

QStringList FrameLayerModel::resizeEdges() const {
  QStringList names;
  for (ResizeEdge edge : kResizeEdges) names << resizeEdgeName(edge);
  return names;
}

void FrameLayerModel::run(const char* what, QCoro::Task<void> task) {
  startDetached(logged(QString::fromLatin1(what), std::move(task)));
}

// The shell:: prefix is needed because the member of the same name hides the free function here.
QCoro::Task<bool> FrameLayerModel::toggleMaximize() { return shell::toggleMaximize(manager_); }
QCoro::Task<bool> FrameLayerModel::toggleAlwaysOnTop() { return windowToggleAlwaysOnTop(manager_); }
QCoro::Task<void> FrameLayerModel::windowMinimize() { return shell::windowMinimize(manager_); }
QCoro::Task<ui::TitleBarWindowState> FrameLayerModel::readTitleBarWindowState() {
  return readTitleBarState(manager_);
}
// In full screen this ends without moving the window, as windowStartDragging checks first.
QCoro::Task<void> FrameLayerModel::startWindowDrag() { return windowStartDragging(manager_); }
QCoro::Task<void> FrameLayerModel::handleWindowClose() { return close_.handleWindowClose(); }

void FrameLayerModel::closeToTray() { run("closeToTray", close_.closeToBackground()); }

void FrameLayerModel::startResize(const QString& edge) {
  const std::optional<ResizeEdge> e = resizeEdgeFromName(edge);
  if (!e) return;
  run("startResizing", windowResizeEdges(manager_, *e));
}

void FrameLayerModel::refresh() { titleBar_.start(); }

// An unknown name gives an empty rectangle; "topRight" in an 800 by 600 window gives a 12 by 12
// square at (788, 0).
QRectF FrameLayerModel::handleRect(const QString& edge, double width, double height) const {
  const std::optional<ResizeEdge> e = resizeEdgeFromName(edge);
  return e ? resizeHandleRect(*e, QSizeF(width, height)) : QRectF();
}

// The number is a Qt::CursorShape value, the plain arrow for an unknown name.
int FrameLayerModel::handleCursor(const QString& edge) const {
  const std::optional<ResizeEdge> e = resizeEdgeFromName(edge);
  return e ? int(resizeCursorShape(*e)) : int(Qt::ArrowCursor);
}

}  // namespace vusk::shell
