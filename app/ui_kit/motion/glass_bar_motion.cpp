/*
 * Computes the indicator's decisions from spring snapshots and keeps no state. The stretch path
 * runs from springAcceleration() through stretchTarget() to stretchRetarget(), which compares the
 * result with the stretch spring's current target.
 */
#include "ui_kit/motion/glass_bar_motion.h"

#include <algorithm>
#include <cmath>

namespace vusk::ui {

bool indicatorLifted(double liftPosition) { return liftPosition > 0; }

bool shouldSettle(bool settleArmed, bool pointerActive, double liftPosition,
                  const SpringSnapshot& positionSpring) {
  if (!settleArmed || pointerActive) return false;
  if (liftPosition < kSettleLiftThreshold) return false;
  // A resting spring is its own target, so its distance is 0 and it passes.
  const double distance = std::abs(positionSpring.currentTarget() - positionSpring.position);
  return distance <= kSettlePositionTolerance;
}

double springAcceleration(const SpringSnapshot& spring) {
  if (!spring.moving || !spring.spring || spring.spring->mass == 0) return 0;
  const SpringParams& p = *spring.spring;
  return (p.stiffness * (spring.target - spring.position) - p.damping * spring.velocity) / p.mass;
}

double stretchTarget(const SpringSnapshot& positionSpring) {
  const double v = positionSpring.velocity;
  const double a = springAcceleration(positionSpring);
  // At v = 0 the sign is v itself, so a resting or turning indicator is not braking.
  const double sign = v > 0 ? 1.0 : (v < 0 ? -1.0 : v);
  // Braking is acceleration against the motion. With v = 3 and a = -25 it is 25, giving 0.2 ×
  // 0.762 − 0.15 × 0.762, about 0.038; v = -3 and a = 25 give the same.
  const double braking = std::max(0.0, -a * sign);
  return 0.2 * std::tanh(std::abs(v) / 3) - 0.15 * std::tanh(braking / 25);
}

std::optional<double> stretchRetarget(const SpringSnapshot& positionSpring,
                                      const SpringSnapshot& stretchSpring) {
  const double target = stretchTarget(positionSpring);
  if (target == stretchSpring.currentTarget()) return std::nullopt;
  return target;
}

}  // namespace vusk::ui
