#include "ui_kit/motion/window_frames.h"

#include <QEvent>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "ui_kit/motion/rasteriser_probe.h"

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
  // The first motion of the process finds what draws its frames, before its loops take a step.
  noteRasteriser();
  return new WindowFrames(window);
}

WindowFrames::WindowFrames(QQuickWindow* window)
    : QObject(window), window_(window), shown_(window), ticker_(clock()) {
  ticker_.setFrameRequest([this] { requestFrame(); });
  connect(window, &QWindow::visibilityChanged, this, &WindowFrames::onVisibility);
  // Every frame of a Qt Quick window begins with its update request, on either render loop.
  window->installEventFilter(this);
}

WindowFrames::~WindowFrames() {
  if (pending_) ticker_.clock().cancel(pending_);
  if (heldFrame_) ticker_.clock().cancel(heldFrame_);
  emit ending();
}

Millis WindowFrames::displayPeriod() const {
  const QScreen* screen = window_ ? window_->screen() : nullptr;
  const double hz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  return Millis(std::max(1, static_cast<int>(std::floor(1000.0 / hz))));
}

bool WindowFrames::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the window's own destruction sends it events while it is no longer a
  // QQuickWindow, and reading the QPointer to one then is a downcast to a type it has left.
  if (event->type() != QEvent::UpdateRequest || watched != shown_) return false;
  Clock& clock = ticker_.clock();
  const Millis now = clock.monotonic();
  const Millis period = displayPeriod();
  if (now - lastFrameAt_ >= period - kPaceSlack) {
    lastFrameAt_ = now;
    return false;
  }
  // Too soon: what it would draw stays marked, and the window asks again once the period is
  // over (Qt folds that with any other request in between into one frame).
  if (!heldFrame_)
    heldFrame_ = clock.schedule(lastFrameAt_ + period - now, [this] {
      heldFrame_ = 0;
      if (window_) window_->update();
    });
  return true;
}

void WindowFrames::requestFrame() {
  if (!window_ || !onScreen()) return;
  const Millis now = ticker_.clock().monotonic();
  const Millis wait = std::max({Millis(0), kFrameSpan - (now - lastTick_), ticker_.dueIn(now)});
  // A ticker that starts while the window waits on a slower one is told without that wait.
  if (pending_) {
    if (now + wait >= pendingAt_) return;
    ticker_.clock().cancel(pending_);
  }
  pendingAt_ = now + wait;
  pending_ = ticker_.clock().schedule(wait, [this] { tick(); });
}

void WindowFrames::tick() {
  pending_ = 0;
  if (!window_ || !onScreen() || !ticker_.wantsFrames()) return;
  lastTick_ = ticker_.clock().monotonic();
  // What the tickers move marks its items, and the window draws them in its next frame.
  ticker_.frame();
  window_->update();
}

bool WindowFrames::onScreen() const {
  if (!shown_) return false;
  const QWindow::Visibility v = shown_->visibility();
  return v != QWindow::Hidden && v != QWindow::Minimized;
}

void WindowFrames::onVisibility() {
  if (onScreen() && ticker_.wantsFrames()) requestFrame();
}

}  // namespace vusk::ui
