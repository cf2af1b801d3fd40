#pragma once

// The frame ticker of a window: while a ticker runs and the window is on screen, the tickers are
// moved every 16 ms of the injected clock (60 times a second at most, however fast the platform
// would hand frames out), or when every running ticker has a longer span, once the first of them
// is due; what they move the window draws in its next frame.
// It also paces the window's frames to the display: a frame asked for less than a display period
// after the last one began (a second cadence out of step with the first, such as a Qt Quick
// animation beside the tickers, or anything on a platform whose buffer swap does not wait for
// the display, as a virtual X display) waits until that period is over, so no window draws faster
// than its screen refreshes; frames asked for at the display's rate or slower pass untouched. While
// no ticker runs nothing asks, so a still window draws nothing; while the window is minimised or
// hidden nothing asks either, and the tickers that still run go on once it is back.

#include <QObject>
#include <QPointer>

#include "ui_kit/motion/frame_ticker.h"

class QQuickWindow;
class QWindow;

namespace vusk::ui {

class WindowFrames : public QObject {
  Q_OBJECT
 public:
  // The window's frames, made on first use and owned by the window (users follow ending() to
  // drop their tickers first). Null for a null window.
  static WindowFrames* of(QQuickWindow* window);
  FrameTicker& ticker() { return ticker_; }
  ~WindowFrames() override;
  // The clock the tickers made from now on read; the system clock until one is set.
  static void setClock(Clock* clock);
  static Clock& clock();
  static constexpr Millis kFrameSpan{16};
  // How much sooner than a display period a frame may still begin: the display's own frames and
  // Qt's 16 ms animation steps jitter about the period by a little.
  static constexpr Millis kPaceSlack{2};
  // The display period of the window's screen, in whole ms (16 at 60 Hz).
  Millis displayPeriod() const;

 signals:
  // Emitted while the ticker still stands, before it goes with the window.
  void ending();

 private:
  explicit WindowFrames(QQuickWindow* window);
  // Holds back a frame that would begin too soon after the last one.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void onVisibility();
  bool onScreen() const;
  // Asks for the next tick, one frame's span after the last one.
  void requestFrame();
  void tick();

  QPointer<QQuickWindow> window_;
  // The same window as a QWindow: its visibility signal still comes while the QQuickWindow part
  // is already gone.
  QPointer<QWindow> shown_;
  FrameTicker ticker_;
  Millis lastTick_{-1000};
  // When the window's last frame began, and the frame held back until a period after it.
  Millis lastFrameAt_{-1000};
  Clock::TimerId heldFrame_ = 0;
  Clock::TimerId pending_ = 0;
  Millis pendingAt_{0};
};

}  // namespace vusk::ui
