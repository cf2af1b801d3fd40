/*
 * Ties loops to the frames of whichever window shows the item. FrameBoundItem finds the window's
 * WindowFrames and calls attach() and detach(); the derived items build their PulseLoops in the
 * first and destroy them in the second. Between the two, setters act on the live loops; outside
 * them they just store values for the next attach().
 */
#include "ui_kit/motion/motion_items.h"

#include <QQuickWindow>
#include <algorithm>

#include "foundation/rasteriser.h"

namespace vusk::ui {

namespace {
// A loop's least span between two steps where the frames are drawn: every frame (0) on a
// graphics processor.
Millis stepSpan(int ms) { return loopStep(Millis(std::max(ms, 0)), Millis(0)); }
}  // namespace

FrameBoundItem::FrameBoundItem(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, false);
}

// The ending handler calls detach(), which is pure virtual once the derived part is destroyed, so
// the connection must be cut here.
FrameBoundItem::~FrameBoundItem() { disconnect(gone_); }

void FrameBoundItem::componentComplete() {
  QQuickItem::componentComplete();
  // Attaching waits until QML has set the initial properties, so the loops are built once from the
  // final values.
  follow(window());
}

void FrameBoundItem::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change == ItemSceneChange && isComponentComplete()) follow(data.window);
}

void FrameBoundItem::follow(QQuickWindow* window) {
  WindowFrames* next = WindowFrames::of(window);
  if (next == frames_) return;
  // The old window is let go before the new one is attached, since the loops still use the old
  // ticker. Clearing frames_ first makes attached() false inside detach().
  if (frames_) {
    disconnect(gone_);
    frames_ = nullptr;
    detach();
  }
  if (!next) return;
  frames_ = next;
  gone_ = connect(next, &WindowFrames::ending, this, [this] {
    frames_ = nullptr;
    detach();
  });
  attach(next->ticker());
}

// --- MotionLoop

MotionLoop::MotionLoop(QQuickItem* parent) : FrameBoundItem(parent) {}

void MotionLoop::setPeriod(int ms) {
  if (ms == period_) return;
  period_ = ms;
  rebuild();
  emit periodChanged();
}

void MotionLoop::setFrameSpan(int ms) {
  if (ms == frameSpan_) return;
  frameSpan_ = ms;
  // The span is changed on the live loop, whereas a new period or direction needs a rebuild.
  if (loop_) loop_->setSpan(stepSpan(ms));
  emit periodChanged();
}

void MotionLoop::setForthAndBack(bool v) {
  if (v == forthAndBack_) return;
  forthAndBack_ = v;
  rebuild();
  emit periodChanged();
}

void MotionLoop::setHoldOnStop(bool v) {
  if (v == holdOnStop_) return;
  holdOnStop_ = v;
  emit periodChanged();
}

void MotionLoop::setRunning(bool v) {
  if (v == running_) return;
  running_ = v;
  apply();
  emit runningChanged();
}

void MotionLoop::attach(FrameTicker& ticker) {
  ticker_ = &ticker;
  rebuild();
}

void MotionLoop::detach() {
  // Saved before the loop goes, so value() keeps its last reading without a window; apply() then
  // clears it if the loop is neither running nor holding.
  if (loop_) value_ = loop_->value();
  loop_.reset();
  ticker_ = nullptr;
  apply();
}

void MotionLoop::rebuild() {
  // Without a ticker the settings are just stored, and attach() comes back here to use them.
  if (!ticker_) return;
  const double was = value();
  loop_ = std::make_unique<PulseLoop>(*ticker_, Millis(std::max(period_, 1)), forthAndBack_);
  loop_->setSpan(stepSpan(frameSpan_));
  loop_->addListener([this] { emit valueChanged(); });
  if (was != 0 && !running_ && !holdOnStop_) emit valueChanged();
  apply();
}

void MotionLoop::apply() {
  if (loop_) {
    if (running_)
      loop_->repeat();
    else if (holdOnStop_)
      loop_->stop();
    else
      loop_->reset();
  } else if (!running_ && !holdOnStop_ && value_ != 0) {
    value_ = 0;
    emit valueChanged();
  }
  // Compared with the last announced state, so a rebuild that leaves the loop ticking sends no
  // signal.
  if (ticking() != wasTicking_) {
    wasTicking_ = ticking();
    emit tickingChanged();
  }
}

// --- OrbLoops

OrbLoops::OrbLoops(QQuickItem* parent) : FrameBoundItem(parent) {}

void OrbLoops::setOn(bool v) {
  // Each setter edits a copy, which lets update() compare the whole status and ignore an equal
  // one.
  LoopStatus next = status_;
  next.on = v;
  update(next);
}

void OrbLoops::setSwitching(bool v) {
  LoopStatus next = status_;
  next.switching = v;
  update(next);
}

void OrbLoops::setBusy(bool v) {
  LoopStatus next = status_;
  next.busy = v;
  update(next);
}

void OrbLoops::setBreathingSpan(int ms) {
  if (ms == breathingSpan_) return;
  breathingSpan_ = ms;
  if (breathing_) breathing_->setSpan(stepSpan(ms));
  emit inputsChanged();
}

void OrbLoops::update(LoopStatus next) {
  if (next == status_) return;
  status_ = next;
  emit inputsChanged();
  if (breathing_ && activity_) updateSpringTickers(*breathing_, *activity_, status_);
  // The running flags notify through this signal too, so it is sent even if neither value moved.
  emit valuesChanged();
}

void OrbLoops::attach(FrameTicker& ticker) {
  breathing_ = std::make_unique<PulseLoop>(ticker, kOrbBreathingPeriod);
  activity_ = std::make_unique<PulseLoop>(ticker, kOrbActivityPeriod);
  breathing_->setSpan(stepSpan(breathingSpan_));
  breathing_->addListener([this] { emit valuesChanged(); });
  activity_->addListener([this] { emit valuesChanged(); });
  // Applies inputs that were set before there was a window.
  updateSpringTickers(*breathing_, *activity_, status_);
  emit valuesChanged();
}

void OrbLoops::detach() {
  breathing_.reset();
  activity_.reset();
  // With the loops gone both values read 0 and both running flags false, so bindings must read
  // them again.
  emit valuesChanged();
}

}  // namespace vusk::ui
