/*
 * Moves one number along a spring simulation, with time counted from the ticker's start and an
 * offset marking where the current spring began. Listeners are told last, once value, simulation
 * and ticker agree, so one that retargets the item starts from a settled state.
 */
#include "ui_kit/motion/spring_item.h"

namespace vusk::ui {

SpringItem::SpringItem(FrameTicker& frames, double value)
    : value_(value), target_(value), ticker_(frames, [this](double e) { tick(e); }) {}

void SpringItem::tick(double elapsed) {
  elapsed_ = elapsed;
  const double t = elapsed - startOffset_;
  if (!simulation_ || simulation_->isDone(t)) {
    // A finished spring may still be almost 0.001 away, so the value lands exactly on the target.
    value_ = target_;
    simulation_.reset();
    ticker_.stop();
  } else {
    value_ = simulation_->position(t);
  }
  // A listener may retarget the item: walk a copy.
  const auto listeners = listeners_;
  for (const auto& l : listeners) l();
}

void retargetSpringItem(SpringItem& item, const SpringParams& preset, double target) {
  const double from = item.value_;
  // Read before emplace() replaces the simulation that holds this speed.
  const double v = springItemVelocity(item);
  item.simulation_.emplace(preset, from, target, v);
  item.preset_ = preset;
  item.target_ = target;
  if (!item.ticker_.isActive()) {
    item.elapsed_ = 0;
    item.startOffset_ = 0;
    item.ticker_.start();
  } else {
    // The running ticker keeps counting: after a retarget at 0.100 s, a tick at 0.116 s reads the
    // new spring at 0.016 s.
    item.startOffset_ = item.elapsed_;
  }
}

void jumpSpringItem(SpringItem& item, double value) {
  item.simulation_.reset();
  item.ticker_.stop();
  item.value_ = value;
  item.target_ = value;
  const auto listeners = item.listeners_;
  for (const auto& l : listeners) l();
}

double springItemVelocity(const SpringItem& item) {
  if (!item.simulation_) return 0;
  return item.simulation_->velocity(item.elapsed_ - item.startOffset_);
}

}  // namespace vusk::ui
