#pragma once

// The main window's service: showing, hiding and destroying it through the window manager, and
// stopping frame production while it is out of sight. The window manager and the toolkit's
// frame scheduler are interfaces, so the runner binds the real ones and tests bind fakes.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/lifetime.h"
#include "foundation/task_registry.h"

namespace vusk {

// The window's bounds as the window manager reports them ("x", "y", "width", "height").
struct WindowBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const WindowBounds&) const = default;
};

// A change of the window's bounds: only the given parts move (a position alone keeps the size,
// a size alone keeps the position).
struct WindowBoundsChange {
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> width;
  std::optional<double> height;
  static WindowBoundsChange position(double x, double y) { return {x, y, {}, {}}; }
  static WindowBoundsChange size(double width, double height) { return {{}, {}, width, height}; }
  bool operator==(const WindowBoundsChange&) const = default;
};

// A resize started from one edge of a frameless window: the edge's name ("top", "topRight", ...)
// and which sides of the window it touches (a corner two, a side one).
struct ResizeRequest {
  QString edge;
  bool top = false;
  bool bottom = false;
  bool right = false;
  bool left = false;
  bool operator==(const ResizeRequest&) const = default;
};

// The methods of the window-manager plug-in that the client calls. A failing call throws.
class WindowManager {
 public:
  virtual ~WindowManager() = default;
  virtual QCoro::Task<WindowBounds> getBounds(double devicePixelRatio) = 0;
  virtual QCoro::Task<bool> isMinimized() = 0;
  virtual QCoro::Task<void> restore() = 0;
  virtual QCoro::Task<void> show(bool inactive) = 0;
  virtual QCoro::Task<void> focus() = 0;
  virtual QCoro::Task<void> hide() = 0;
  virtual QCoro::Task<void> minimize() = 0;
  virtual QCoro::Task<void> setSkipTaskbar(bool skip) = 0;
  virtual QCoro::Task<void> destroy() = 0;

  // The window set-up at start.
  virtual QCoro::Task<void> ensureInitialized() = 0;
  virtual QCoro::Task<void> setTitleBarStyle(QString style, bool windowButtonVisibility) = 0;
  virtual QCoro::Task<void> setBounds(WindowBoundsChange change, double devicePixelRatio) = 0;
  // Completes once the native window can be shown.
  virtual QCoro::Task<void> waitUntilReadyToShow() = 0;
  virtual QCoro::Task<bool> isFullScreen() = 0;
  virtual QCoro::Task<void> setFullScreen(bool fullScreen) = 0;
  virtual QCoro::Task<bool> isMaximized() = 0;
  virtual QCoro::Task<void> unmaximize() = 0;
  virtual QCoro::Task<void> setMinimumSize(double devicePixelRatio, double width,
                                           double height) = 0;
  // With prevention on, closing the window becomes an event the client handles.
  virtual QCoro::Task<void> setPreventClose(bool prevent) = 0;
  virtual QCoro::Task<void> setTitle(QString title) = 0;

  // The frameless window's own title bar and border.
  virtual QCoro::Task<void> maximize(bool vertically) = 0;
  virtual QCoro::Task<bool> isAlwaysOnTop() = 0;
  virtual QCoro::Task<void> setAlwaysOnTop(bool onTop) = 0;
  // Hands the pointer to the platform, which resizes the window from that edge.
  virtual QCoro::Task<bool> startResizing(ResizeRequest request) = 0;
  // Hands the pointer to the platform, which moves the window with it.
  virtual QCoro::Task<void> startDragging() = 0;
};

// One display as the screen-information plug-in describes it. The visible area leaves out the
// task bar and docks; a plug-in that gives none means the whole display.
struct ScreenDisplay {
  QString id;
  QSizeF size;
  std::optional<QPointF> visiblePosition;
  std::optional<QSizeF> visibleSize;
  double scaleFactor = 1;
  // The visible position (the origin when not given) and size (the full size when not given).
  QRectF visibleRect() const {
    return QRectF(visiblePosition.value_or(QPointF(0, 0)), visibleSize.value_or(size));
  }
  bool operator==(const ScreenDisplay&) const = default;
};

// The methods of the screen-information plug-in that the client calls. A failing call throws.
class ScreenRetriever {
 public:
  virtual ~ScreenRetriever() = default;
  virtual QCoro::Task<ScreenDisplay> getPrimaryDisplay() = 0;
  virtual QCoro::Task<std::vector<ScreenDisplay>> getAllDisplays() = 0;
  virtual QCoro::Task<QPointF> getCursorScreenPoint() = 0;
};

// The two per-frame callbacks of the UI toolkit. Empty callbacks mean no frames are produced.
struct FrameCallbacks {
  std::function<void()> beginFrame;
  std::function<void()> drawFrame;
  bool empty() const { return !beginFrame && !drawFrame; }
};

// The toolkit's frame scheduler as the render pauser sees it.
class FrameScheduler {
 public:
  virtual ~FrameScheduler() = default;
  virtual FrameCallbacks callbacks() const = 0;
  virtual void setCallbacks(FrameCallbacks callbacks) = 0;
  virtual void scheduleFrame() = 0;
};

// One-shot work run after the frame being drawn has ended, so that state holders change only
// between frames and never while a view tree is built or torn down. The window binds the real
// one; work queued from inside such a callback waits for the following frame.
class AfterFrameHook {
 public:
  virtual ~AfterFrameHook() = default;
  virtual void afterNextFrame(std::function<void()> callback) = 0;
};

// Stops and restarts frame production. The real callbacks are saved once per pause, so repeated
// pauses cannot lose them.
class RenderPauser {
 public:
  static constexpr Millis kPauseDelay{5000};

  RenderPauser(FrameScheduler& scheduler, Throttler& throttler)
      : scheduler_(scheduler), throttler_(throttler) {}
  RenderPauser(const RenderPauser&) = delete;
  RenderPauser& operator=(const RenderPauser&) = delete;

  bool paused() const { return paused_; }
  // Saves and clears the callbacks and logs "pause"; nothing when already paused.
  void pauseRendering();
  // Puts the saved callbacks back, asks for a frame and logs "resume"; nothing when running.
  void restoreRendering();
  // Cancels a pending pause, then restoreRendering.
  void resumeRendering();
  // The first call starts a 5 s wait that then pauses; calls during the wait change nothing.
  void scheduleRenderPause();

 private:
  FrameScheduler& scheduler_;
  Throttler& throttler_;
  bool paused_ = false;
  FrameCallbacks saved_;
};

// The process-wide pauser, bound once by the shell to the toolkit's scheduler (on the
// process-wide throttle registry). Null until bound.
RenderPauser* renderPauser();
void bindRenderPauser(FrameScheduler* scheduler);

// Whether the desktop has a notification area. Without one, a window hidden to the tray could
// not be brought back, so closing it minimises instead.
class TrayAvailability {
 public:
  virtual ~TrayAvailability() = default;
  virtual bool systemTrayAvailable() const = 0;
};

// Shows, hides and destroys the main window; it holds no state of its own.
class WindowController {
 public:
  WindowController(WindowManager& manager, RenderPauser& pauser)
      : manager_(manager), pauser_(pauser) {}

  // Resumes rendering; restores a minimised window; shows (active) and focuses it; puts it back
  // on the taskbar.
  QCoro::Task<void> showMainWindow();
  // Schedules the render pause; hides the window and takes it off the taskbar.
  QCoro::Task<void> hideMainWindow();
  // Minimises the window; it stays on the taskbar.
  QCoro::Task<void> minimizeMainWindow();
  QCoro::Task<void> destroyWindow();

  WindowManager& manager() { return manager_; }
  RenderPauser& pauser() { return pauser_; }

 private:
  WindowManager& manager_;
  RenderPauser& pauser_;
  Lifetime life_;
};

// The process-wide controller, set by the shell once the window exists (null before).
WindowController* windowController();
void setWindowController(WindowController* controller);

}  // namespace vusk
