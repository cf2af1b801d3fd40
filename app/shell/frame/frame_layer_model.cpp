#include "shell/frame/frame_layer_model.h"

#include "foundation/logger.h"
#include "foundation/started_task.h"

namespace vusk::shell {

namespace {
// Runs the action and writes its failure to the app log; the action is not retried.
QCoro::Task<void> logged(QString what, QCoro::Task<void> task) {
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
                                 state::Container& container, TrayCloseSteps& trayClose,
                                 QObject* parent)
    : QObject(parent),
      manager_(manager),
      close_(close),
      container_(container),
      trayClose_(trayClose) {
  connect(&titleBar_, &TitleBarState::maximizedChanged, this, &FrameLayerModel::maximizedChanged);
  connect(&titleBar_, &TitleBarState::alwaysOnTopChanged, this,
          &FrameLayerModel::alwaysOnTopChanged);
}

QStringList FrameLayerModel::resizeEdges() const {
  QStringList names;
  for (ResizeEdge edge : kResizeEdges) names << resizeEdgeName(edge);
  return names;
}

void FrameLayerModel::run(const char* what, QCoro::Task<void> task) {
  startDetached(logged(QString::fromLatin1(what), std::move(task)));
}

void FrameLayerModel::toggleMaximize() {
  run("toggleMaximize", shell::toggleMaximize(manager_, titleBar_));
}
void FrameLayerModel::minimize() { run("minimize", windowMinimize(manager_)); }
void FrameLayerModel::toggleAlwaysOnTop() {
  run("toggleAlwaysOnTop", windowToggleAlwaysOnTop(manager_, titleBar_));
}
void FrameLayerModel::close() { run("close", close_.handleWindowClose()); }
void FrameLayerModel::closeToTray() {
  run("closeToTray", shell::closeToTray(container_, trayClose_));
}
void FrameLayerModel::startDrag() { run("startDragging", windowStartDragging(manager_)); }

void FrameLayerModel::startResize(const QString& edge) {
  const std::optional<ResizeEdge> e = resizeEdgeFromName(edge);
  if (!e) return;
  run("startResizing", windowResizeEdges(manager_, *e));
}

void FrameLayerModel::refresh() { run("refresh", refreshTitleBarState(manager_, titleBar_)); }

QRectF FrameLayerModel::handleRect(const QString& edge, double width, double height) const {
  const std::optional<ResizeEdge> e = resizeEdgeFromName(edge);
  return e ? resizeHandleRect(*e, QSizeF(width, height)) : QRectF();
}

int FrameLayerModel::handleCursor(const QString& edge) const {
  const std::optional<ResizeEdge> e = resizeEdgeFromName(edge);
  return e ? int(resizeCursorShape(*e)) : int(Qt::ArrowCursor);
}

}  // namespace vusk::shell
