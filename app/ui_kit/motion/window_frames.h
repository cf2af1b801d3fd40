#pragma once

// The frame ticker of a window: a frame is the window's frameSwapped, and a wanted frame is
// asked for with update(). While no ticker runs nothing asks, so a still window draws nothing;
// while the window is minimised or hidden nothing asks either, and the tickers that still run
// go on with a fresh frame once it is back. Frames come at most every 16 ms of the injected clock
// (60 per second), however fast the platform would hand them out.

#include <QObject>
#include <QPointer>

#include "ui_kit/motion/frame_ticker.h"

class QQuickWindow;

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

 signals:
  // Emitted while the ticker still stands, before it goes with the window.
  void ending();

 private:
  explicit WindowFrames(QQuickWindow* window);
  void onFrameSwapped();
  void onVisibility();
  bool onScreen() const;
  // Asks for the next frame, no sooner than one frame's span after the last one.
  void requestFrame();

  QPointer<QQuickWindow> window_;
  FrameTicker ticker_;
  Millis lastFrame_{-1000};
  Clock::TimerId pending_ = 0;
};

}  // namespace vusk::ui
