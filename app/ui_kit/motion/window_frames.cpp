#include "ui_kit/motion/window_frames.h"

#include <QQuickWindow>

namespace vusk::ui {

namespace {
Clock* g_clock = nullptr;
}  // namespace

void WindowFrames::setClock(Clock* clock) { g_clock = clock; }

Clock& WindowFrames::clock() { return g_clock ? *g_clock : systemClock(); }

WindowFrames* WindowFrames::of(QQuickWindow* window) {
  if (!window) return nullptr;
  if (auto* own = window->findChild<WindowFrames*>(QString(), Qt::FindDirectChildrenOnly))
    return own;
  return new WindowFrames(window);
}

WindowFrames::WindowFrames(QQuickWindow* window)
    : QObject(window), window_(window), ticker_(clock()) {
  ticker_.setFrameRequest([this] {
    if (window_) window_->update();
  });
  // The threaded render loop swaps on its own thread: the frame is handled here, queued.
  connect(window, &QQuickWindow::frameSwapped, this, &WindowFrames::onFrameSwapped,
          Qt::QueuedConnection);
}

WindowFrames::~WindowFrames() { emit ending(); }

void WindowFrames::onFrameSwapped() {
  if (ticker_.wantsFrames()) ticker_.frame();
}

}  // namespace vusk::ui
