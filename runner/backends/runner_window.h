#pragma once

// The runner's main window: the Qt Quick window the client's root view makes, taken over by the
// runner when it first appears. It is placed at (10, 10) with 800 x 600 and titled with the
// display name, redrawn a few times while the first frames settle, and its end ends the
// application. A Qt Quick window draws only while it is shown, and the client's start waits for
// its first frame, so the window keeps the visibility the client gave it; the client hides it
// (a silent launch) or shows it through the window manager.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <vector>

#include "foundation/clock.h"

#include <QQuickWindow>

namespace vusk::runner {

inline constexpr const char* kRunnerWindowTitle = "Tolvi Tolvi";
inline constexpr QPoint kRunnerWindowOrigin{10, 10};
inline constexpr QSize kRunnerWindowSize{800, 600};
// The early redraws: the first two repeat until the third ends all three.
inline constexpr Millis kRedrawPeriods[3] = {Millis(200), Millis(600), Millis(1500)};

class RunnerWindow : public QObject {
  Q_OBJECT
 public:
  explicit RunnerWindow(Clock& clock);
  ~RunnerWindow() override;

  // Takes `window` as the main window (once; a later, different window replaces it): origin,
  // size and title, then the redraw timers. Null does nothing.
  void adopt(QQuickWindow* window);
  QQuickWindow* window() const { return window_; }

  // When set, the window's end (destroyed, or closed by quit()) ends the application's loop.
  void setQuitOnClose(bool quit) { quitOnClose_ = quit; }
  bool quitOnClose() const { return quitOnClose_; }
  // The window is done: hidden, and the loop ends when quit-on-close is set.
  void quit();

  int redraws() const { return redraws_; }
  bool redrawTimersRunning() const { return !timers_.empty(); }

 private:
  void startRedrawTimers();
  void stopRedrawTimers();
  void arm(int index);
  void redraw();
  void endLoop();

  Clock& clock_;
  QPointer<QQuickWindow> window_;
  QMetaObject::Connection destroyed_;
  bool quitOnClose_ = false;
  int redraws_ = 0;
  std::vector<Clock::TimerId> timers_;
};

}  // namespace vusk::runner
