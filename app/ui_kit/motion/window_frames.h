#pragma once

// The frame ticker of a window: a frame is the window's frameSwapped, and a wanted frame is
// asked for with update(). While no ticker runs nothing asks, so a still window draws nothing.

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

 signals:
  // Emitted while the ticker still stands, before it goes with the window.
  void ending();

 private:
  explicit WindowFrames(QQuickWindow* window);
  void onFrameSwapped();

  QPointer<QQuickWindow> window_;
  FrameTicker ticker_;
};

}  // namespace vusk::ui
