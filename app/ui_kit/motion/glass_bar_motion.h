#pragma once

// The motion values of the glass segmented bar's sliding indicator, as pure functions of its
// springs: the lifted flag, the settle check that lowers the indicator once a drag has ended on an
// item, and the stretch with speed. The springs themselves are the bar's; these take their values
// as parameters. The bar keeps no light record of its own: nothing moves its light springs, so
// such a record would never leave its start, and the pill's glass surface lights itself.

#include <optional>

namespace vusk::ui {

// A spring simulation's constants.
struct SpringParams {
  double mass = 1;
  double stiffness = 100;
  double damping = 10;
  bool operator==(const SpringParams&) const = default;
};

// One spring at one moment. `moving`: a simulation is running toward `target`; at rest the
// spring has no target of its own other than where it is.
struct SpringSnapshot {
  double position = 0;
  double target = 0;
  double velocity = 0;
  bool moving = false;
  std::optional<SpringParams> spring;

  // The target while it moves, else its position.
  double currentTarget() const { return moving ? target : position; }
};

// Lifted while the lift spring is above 0.
bool indicatorLifted(double liftPosition);

inline constexpr double kSettleLiftThreshold = 0.975;
inline constexpr double kSettlePositionTolerance = 0.04;
inline constexpr int kSettleDurationMs = 250;
inline constexpr double kSettleBounce = 0;

// Whether the indicator lowers now: armed by the end of a drag, no pointer down, the lift at
// least 0.975 and the position spring within 0.04 of its target. When true, the caller clears
// the armed flag and sends the lift spring to 0 with the spring of 250 ms and bounce 0.
bool shouldSettle(bool settleArmed, bool pointerActive, double liftPosition,
                  const SpringSnapshot& positionSpring);

// (stiffness × (target − position) − damping × velocity) ÷ mass; 0 at rest or without a spring.
double springAcceleration(const SpringSnapshot& spring);

// 0.2 × tanh(|v| ÷ 3) − 0.15 × tanh(braking ÷ 25), braking = max(0, −a × sign(v)).
double stretchTarget(const SpringSnapshot& positionSpring);

inline constexpr SpringParams kStretchSpring{1, 100, 8};

// The stretch spring's new target when it differs from the one it has (none: leave it).
std::optional<double> stretchRetarget(const SpringSnapshot& positionSpring,
                                      const SpringSnapshot& stretchSpring);

}  // namespace vusk::ui
