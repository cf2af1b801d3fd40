#include "ui_kit/motion/motion_items.h"

#include <QQuickWindow>
#include <cmath>

namespace vusk::ui {

FrameBoundItem::FrameBoundItem(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, false);
}

FrameBoundItem::~FrameBoundItem() { disconnect(gone_); }

void FrameBoundItem::componentComplete() {
  QQuickItem::componentComplete();
  follow(window());
}

void FrameBoundItem::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change == ItemSceneChange && isComponentComplete()) follow(data.window);
}

void FrameBoundItem::follow(QQuickWindow* window) {
  WindowFrames* next = WindowFrames::of(window);
  if (next == frames_) return;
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
  if (loop_) loop_->setSpan(Millis(std::max(ms, 0)));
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
  if (loop_) value_ = loop_->value();
  loop_.reset();
  ticker_ = nullptr;
  apply();
}

void MotionLoop::rebuild() {
  if (!ticker_) return;
  const double was = value();
  loop_ = std::make_unique<PulseLoop>(*ticker_, Millis(std::max(period_, 1)), forthAndBack_);
  loop_->setSpan(Millis(std::max(frameSpan_, 0)));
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
  if (ticking() != wasTicking_) {
    wasTicking_ = ticking();
    emit tickingChanged();
  }
}

// --- SpringValue

SpringValue::SpringValue(QQuickItem* parent) : FrameBoundItem(parent) {}

void SpringValue::setTarget(double t) {
  if (t == target_) return;
  target_ = t;
  emit targetChanged();
  if (!item_) {
    emit valueChanged();
    return;
  }
  if (t != item_->currentTarget())
    retargetSpringItem(*item_, springFromDurationAndBounce(Millis(duration_), bounce_), t);
  if (moving() != wasMoving_) {
    wasMoving_ = moving();
    emit movingChanged();
  }
}

void SpringValue::setDuration(int ms) {
  if (ms == duration_) return;
  duration_ = ms;
  emit springChanged();
}

void SpringValue::setBounce(double b) {
  if (b == bounce_) return;
  bounce_ = b;
  emit springChanged();
}

void SpringValue::attach(FrameTicker& ticker) {
  item_ = std::make_unique<SpringItem>(ticker, target_);
  item_->addListener([this] {
    emit valueChanged();
    if (moving() != wasMoving_) {
      wasMoving_ = moving();
      emit movingChanged();
    }
  });
}

void SpringValue::detach() {
  item_.reset();
  emit valueChanged();
  if (wasMoving_) {
    wasMoving_ = false;
    emit movingChanged();
  }
}

// --- OrbLoops

OrbLoops::OrbLoops(QQuickItem* parent) : FrameBoundItem(parent) {}

void OrbLoops::setOn(bool v) {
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
  if (breathing_) breathing_->setSpan(Millis(std::max(ms, 0)));
  emit inputsChanged();
}

void OrbLoops::update(LoopStatus next) {
  if (next == status_) return;
  status_ = next;
  emit inputsChanged();
  if (breathing_ && activity_) updateSpringTickers(*breathing_, *activity_, status_);
  emit valuesChanged();
}

void OrbLoops::attach(FrameTicker& ticker) {
  breathing_ = std::make_unique<PulseLoop>(ticker, kOrbBreathingPeriod);
  activity_ = std::make_unique<PulseLoop>(ticker, kOrbActivityPeriod);
  breathing_->setSpan(Millis(std::max(breathingSpan_, 0)));
  breathing_->addListener([this] { emit valuesChanged(); });
  activity_->addListener([this] { emit valuesChanged(); });
  updateSpringTickers(*breathing_, *activity_, status_);
  emit valuesChanged();
}

void OrbLoops::detach() {
  breathing_.reset();
  activity_.reset();
  emit valuesChanged();
}

// --- SpringSelectorMotion

SpringSelectorMotion::SpringSelectorMotion(QQuickItem* parent) : FrameBoundItem(parent) {}

void SpringSelectorMotion::setItemCount(int n) {
  if (n == count_) return;
  count_ = n;
  changed();
}

void SpringSelectorMotion::setSelectedIndex(int i) {
  if (i == selected_) return;
  selected_ = i;
  changed();
}

void SpringSelectorMotion::setDragging(bool v) {
  if (v == dragging_) return;
  dragging_ = v;
  changed();
}

void SpringSelectorMotion::setDragPosition(double p) {
  if (p == drag_) return;
  drag_ = p;
  changed();
}

void SpringSelectorMotion::setLocked(bool v) {
  if (v == locked_) return;
  locked_ = v;
  changed();
}

double SpringSelectorMotion::indicator() const {
  if (selector_) return selector_->main.value();
  return std::clamp(selected_, 0, std::max(count_ - 1, 0));
}

double SpringSelectorMotion::itemLean(int index) const {
  if (!selector_ || index < 0 || index >= static_cast<int>(selector_->items.size())) return 0;
  return selector_->items[index]->value();
}

void SpringSelectorMotion::listen(SpringItem& item) {
  if (!item.hasListeners()) item.addListener([this] { emit motionChanged(); });
}

void SpringSelectorMotion::changed() {
  emit inputsChanged();
  if (selector_) {
    selector_->itemCount = count_;
    selector_->selectedIndex = selected_;
    selector_->dragPosition = dragging_ ? std::optional<double>(drag_) : std::nullopt;
    selector_->locked = locked_;
    selector_->inputsChanged();
    for (auto& item : selector_->items) listen(*item);
  }
  emit motionChanged();
}

void SpringSelectorMotion::attach(FrameTicker& ticker) {
  selector_ = std::make_unique<SpringSelector>(ticker, count_, selected_);
  listen(selector_->main);
  changed();
}

void SpringSelectorMotion::detach() {
  selector_.reset();
  emit motionChanged();
}

}  // namespace vusk::ui
