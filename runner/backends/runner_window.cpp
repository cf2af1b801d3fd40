#include "backends/runner_window.h"

#include <QCoreApplication>
#include <QQuickWindow>

namespace vusk::runner {

RunnerWindow::RunnerWindow(Clock& clock) : clock_(clock) {}

RunnerWindow::~RunnerWindow() {
  stopRedrawTimers();
  QObject::disconnect(destroyed_);
}

void RunnerWindow::adopt(QQuickWindow* window) {
  if (!window || window == window_) return;
  stopRedrawTimers();
  QObject::disconnect(destroyed_);
  window_ = window;
  window->setTitle(QString::fromUtf8(kRunnerWindowTitle));
  window->setFramePosition(kRunnerWindowOrigin);
  window->resize(kRunnerWindowSize);
  destroyed_ = QObject::connect(window, &QObject::destroyed, this, [this] {
    stopRedrawTimers();
    endLoop();
  });
  redraw();
  startRedrawTimers();
}

void RunnerWindow::quit() {
  stopRedrawTimers();
  if (window_) window_->hide();
  endLoop();
}

void RunnerWindow::endLoop() {
  if (!quitOnClose_) return;
  // Queued: the window's end may come from inside a call the loop is still handling.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void RunnerWindow::startRedrawTimers() {
  timers_.assign(3, 0);
  for (int i = 0; i < 3; ++i) arm(i);
}

void RunnerWindow::arm(int index) {
  timers_[static_cast<size_t>(index)] = clock_.schedule(kRedrawPeriods[index], [this, index] {
    redraw();
    if (index == 2) {
      stopRedrawTimers();
      return;
    }
    arm(index);
  });
}

void RunnerWindow::stopRedrawTimers() {
  for (Clock::TimerId id : timers_)
    if (id) clock_.cancel(id);
  timers_.clear();
}

void RunnerWindow::redraw() {
  if (!window_) return;
  ++redraws_;
  window_->update();
}

}  // namespace vusk::runner
