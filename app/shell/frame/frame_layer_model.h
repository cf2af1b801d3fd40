#pragma once

// The view-model of the window frame layer (FrameLayer.qml): the 40-pixel band holding the UI
// kit's title bar, whose window calls it answers over the window manager, and the eight resize
// handles. Each drag starts its window action without waiting; a failing one is written to the
// app log.

#include <QObject>
#include <QRectF>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "foundation/window_control.h"
#include "shell/frame/window_frame_actions.h"

namespace vusk::shell {

// The two closes' road (quit or hide to the tray, as the window listener decides).
class WindowCloseHandler {
 public:
  virtual ~WindowCloseHandler() = default;
  // The title bar's close button.
  virtual QCoro::Task<void> handleWindowClose() = 0;
  // Ctrl+W.
  virtual QCoro::Task<void> closeToBackground() = 0;
};

class FrameLayerModel : public QObject, public ui::TitleBarWindow {
  Q_OBJECT
  // The title bar's model (ui::DesktopTitleBarModel).
  Q_PROPERTY(QObject* titleBar READ titleBarObject CONSTANT)
  Q_PROPERTY(double bandHeight READ bandHeight CONSTANT)
  Q_PROPERTY(QStringList resizeEdges READ resizeEdges CONSTANT)
  // The compact-window tab's model (ui::CompactToggleTabModel) on the frame's right edge;
  // null: no tab.
  Q_PROPERTY(QObject* compactTab READ compactTab CONSTANT)
 public:
  static constexpr double kBandHeight = ui::kTitleBarHeight;

  // Both outlive the model.
  FrameLayerModel(WindowManager& manager, WindowCloseHandler& close, QObject* compactTab = nullptr,
                  QObject* parent = nullptr);

  bool maximized() const { return titleBar_.maximized(); }
  bool alwaysOnTop() const { return titleBar_.pinned(); }
  double bandHeight() const { return kBandHeight; }
  // The eight edge names, corners last so that they sit above the strips.
  QStringList resizeEdges() const;
  ui::DesktopTitleBarModel& titleBar() { return titleBar_; }
  QObject* titleBarObject() { return &titleBar_; }
  QObject* compactTab() const { return compactTab_; }

  // The title bar's window calls.
  QCoro::Task<bool> toggleMaximize() override;
  QCoro::Task<bool> toggleAlwaysOnTop() override;
  QCoro::Task<void> windowMinimize() override;
  QCoro::Task<ui::TitleBarWindowState> readTitleBarWindowState() override;
  QCoro::Task<void> startWindowDrag() override;
  QCoro::Task<void> handleWindowClose() override;

  // Ctrl+W: the close handler's closeToBackground (hides to the tray, or quits without one).
  Q_INVOKABLE void closeToTray();
  // A drag that began on the handle of `edge` ("topRight"); an unknown name does nothing.
  Q_INVOKABLE void startResize(const QString& edge);
  // Reads maximised and always-on-top from the window manager into the title bar.
  Q_INVOKABLE void refresh();

  // Where the handle of `edge` sits in a window of this size, and its cursor.
  Q_INVOKABLE QRectF handleRect(const QString& edge, double width, double height) const;
  Q_INVOKABLE int handleCursor(const QString& edge) const;

 private:
  void run(const char* what, QCoro::Task<void> task);

  WindowManager& manager_;
  WindowCloseHandler& close_;
  QObject* compactTab_;
  ui::DesktopTitleBarModel titleBar_{*this};
};

}  // namespace vusk::shell
