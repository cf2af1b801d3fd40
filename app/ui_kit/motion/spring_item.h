#pragma once

// One number moved by springs: a retarget starts a new spring from where the number is, with
// the speed it has, so a motion in flight bends instead of restarting from rest. Its ticker
// runs only while a spring moves it.

#include <functional>
#include <optional>
#include <vector>

#include "ui_kit/motion/frame_ticker.h"
#include "ui_kit/motion/spring.h"

namespace vusk::ui {

class SpringItem {
 public:
  explicit SpringItem(FrameTicker& frames, double value = 0);
  SpringItem(const SpringItem&) = delete;
  SpringItem& operator=(const SpringItem&) = delete;

  double value() const { return value_; }
  double target() const { return target_; }
  bool isMoving() const { return simulation_.has_value(); }
  // Its target while a spring moves it, else where it rests.
  double currentTarget() const { return isMoving() ? target_ : value_; }
  const SpringParams& preset() const { return preset_; }
  bool tickerRunning() const { return ticker_.isActive(); }

  // Told after every change of value.
  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  bool hasListeners() const { return !listeners_.empty(); }

 private:
  friend void retargetSpringItem(SpringItem&, const SpringParams&, double);
  friend double springItemVelocity(const SpringItem&);
  friend void jumpSpringItem(SpringItem&, double);
  void tick(double elapsed);

  double value_;
  double target_;
  std::optional<SpringSimulation> simulation_;
  SpringParams preset_;
  double elapsed_ = 0;
  double startOffset_ = 0;
  std::vector<std::function<void()>> listeners_;
  Ticker ticker_;
};

// Starts moving the item to `target` from where it is, keeping its velocity.
void retargetSpringItem(SpringItem& item, const SpringParams& preset, double target);
// Puts the item at `value` at once, at rest (its listeners are told).
void jumpSpringItem(SpringItem& item, double value);
// The item's speed now (0 at rest).
double springItemVelocity(const SpringItem& item);

}  // namespace vusk::ui
