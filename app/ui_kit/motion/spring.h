#pragma once

// Spring motion of the home screen's selectors: the constants made from a duration and a
// bounce, and the damped spring that moves one number from where it is to a target.

#include <chrono>

#include "ui_kit/motion/glass_bar_motion.h"

namespace vusk::ui {

// Mass 1, stiffness (2π / T)², damping f × 2 × √stiffness with f = 1 − bounce for a positive
// bounce and 1 / (1 + bounce) otherwise (critical at 0, over-damped below it).
SpringParams springFromDurationAndBounce(std::chrono::milliseconds duration, double bounce = 0);

// The indicator easing toward a hovered spot, and the hover highlight's moves.
const SpringParams& itemSpring();  // 260 ms, bounce 0.18
// The indicator's move to a newly selected item.
const SpringParams& settleSpring();  // 400 ms, bounce 0.15

// A spring counts as done within this distance of its target and below this speed.
inline constexpr double kSpringRestDistance = 1e-3;
inline constexpr double kSpringRestVelocity = 1e-3;

// A damped spring from `from` to `to`, starting with `velocity`; t in seconds.
class SpringSimulation {
 public:
  SpringSimulation(const SpringParams& spring, double from, double to, double velocity);
  double position(double t) const;
  double velocity(double t) const;
  bool isDone(double t) const;
  double target() const { return to_; }

 private:
  enum class Kind { critical, over, under };
  double offset(double t) const;
  Kind kind_;
  double to_;
  double r1_ = 0, r2_ = 0;  // roots (critical: r1 only; under: r1 = decay, r2 = frequency)
  double c1_ = 0, c2_ = 0;
};

}  // namespace vusk::ui
