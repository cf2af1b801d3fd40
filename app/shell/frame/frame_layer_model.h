#pragma once

// The view-model of the window frame layer (FrameLayer.qml): the 40-pixel title-bar band with
// its maximise, minimise, pin and close buttons, and the eight resize handles. Each button and
// drag starts its window action without waiting; a failing one is written to the app log.

#include <QObject>
#include <QRectF>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "foundation/window_control.h"
#include "shell/frame/window_frame_actions.h"

namespace vusk::shell {

// The close button's road (quit or hide to the tray, as the window listener decides).
class WindowCloseHandler {
 public:
  virtual ~WindowCloseHandler() = default;
  virtual QCoro::Task<void> handleWindowClose() = 0;
};

class FrameLayerModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)
  Q_PROPERTY(bool alwaysOnTop READ alwaysOnTop NOTIFY alwaysOnTopChanged)
  Q_PROPERTY(double bandHeight READ bandHeight CONSTANT)
  Q_PROPERTY(QStringList resizeEdges READ resizeEdges CONSTANT)
 public:
  static constexpr double kBandHeight = 40;

  // All outlive the model; `container` gives the `backBlock` flag Ctrl+W obeys.
  FrameLayerModel(WindowManager& manager, WindowCloseHandler& close, state::Container& container,
                  TrayCloseSteps& trayClose, QObject* parent = nullptr);

  bool maximized() const { return titleBar_.maximized(); }
  bool alwaysOnTop() const { return titleBar_.alwaysOnTop(); }
  double bandHeight() const { return kBandHeight; }
  // The eight edge names, corners last so that they sit above the strips.
  QStringList resizeEdges() const;
  TitleBarState& titleBar() { return titleBar_; }

  // The maximise button and a double click on the drag area.
  Q_INVOKABLE void toggleMaximize();
  Q_INVOKABLE void minimize();
  Q_INVOKABLE void toggleAlwaysOnTop();
  Q_INVOKABLE void close();
  // Ctrl+W: hides the window to the tray unless the current view must not be left.
  Q_INVOKABLE void closeToTray();
  // A drag that began on the title bar's drag area.
  Q_INVOKABLE void startDrag();
  // A drag that began on the handle of `edge` ("topRight"); an unknown name does nothing.
  Q_INVOKABLE void startResize(const QString& edge);
  // Reads maximised and always-on-top from the window manager.
  Q_INVOKABLE void refresh();

  // Where the handle of `edge` sits in a window of this size, and its cursor.
  Q_INVOKABLE QRectF handleRect(const QString& edge, double width, double height) const;
  Q_INVOKABLE int handleCursor(const QString& edge) const;

 signals:
  void maximizedChanged();
  void alwaysOnTopChanged();

 private:
  void run(const char* what, QCoro::Task<void> task);

  WindowManager& manager_;
  WindowCloseHandler& close_;
  state::Container& container_;
  TrayCloseSteps& trayClose_;
  TitleBarState titleBar_;
};

}  // namespace vusk::shell
