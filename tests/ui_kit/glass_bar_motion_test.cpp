/*
 * Checks the rules that turn spring snapshots into an indicator's look: whether it counts as
 * lifted, when it may come down, and how far it stretches or squashes. The functions work on
 * numbers passed in, so no clock or scene is needed. Acceleration feeds the stretch target, and
 * the retarget step reports that target when it differs from the one already set.
 */
#include "ui_kit/motion/glass_bar_motion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vusk::ui {
namespace {

// A running spring; the default parameters are mass 1, stiffness 200 and damping 20.
SpringSnapshot moving(double position, double target, double velocity,
                      SpringParams params = {1, 200, 20}) {
  return {position, target, velocity, true, params};
}

TEST(GlassBarMotionTest, LiftedWhileTheLiftIsAboveZero) {
  EXPECT_FALSE(indicatorLifted(0));
  EXPECT_TRUE(indicatorLifted(0.001));
  EXPECT_TRUE(indicatorLifted(1));
}

TEST(GlassBarMotionTest, TheIndicatorLowersOnlyOnceLiftedAndCloseToItsItem) {
  const SpringSnapshot atItem{2.0, 2.0, 0, false, std::nullopt};
  struct Case {
    bool armed;
    bool pointer;
    double lift;
    SpringSnapshot position;
    bool settles;
    const char* why;
  };
  // Each row that must not settle breaks a single condition, so a failure points at the condition
  // that was lost.
  const std::vector<Case> cases = {
      {true, false, 1.0, atItem, true, "armed, released, lifted, at rest on the item"},
      {true, false, 0.975, moving(1.97, 2.0, 0.5), true, "lift at the threshold, 0.03 away"},
      {true, false, 1.0, moving(2.05, 2.0, -0.5), false, "0.05 past the item"},
      {true, true, 1.0, atItem, false, "a drag in progress never lowers it"},
      {false, false, 1.0, atItem, false, "not armed"},
      {true, false, 0.974, atItem, false, "lift below 0.975"},
      {true, false, 1.0, moving(1.9, 2.0, 1), false, "still 0.1 from the item"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shouldSettle(c.armed, c.pointer, c.lift, c.position), c.settles) << c.why;
}

TEST(GlassBarMotionTest, ARestingIndicatorHasStretchTargetZero) {
  const SpringSnapshot resting{1.0, 1.0, 0, false, std::nullopt};
  EXPECT_EQ(stretchTarget(resting), 0);
  // Velocity 0 while the spring still pulls: no braking either.
  EXPECT_EQ(stretchTarget(moving(0, 1, 0)), 0);
  // A stretch spring already aiming at 0 is left alone.
  EXPECT_EQ(stretchRetarget(resting, SpringSnapshot{0, 0, 0, false, kStretchSpring}), std::nullopt);
}

TEST(GlassBarMotionTest, SpeedStretchesAndBrakingSquashes) {
  // Stiffness times distance minus damping times velocity, over mass: 200 * 1 - 20 * 2 = 160. A
  // spring that is not running, or has no parameters, gives 0.
  EXPECT_DOUBLE_EQ(springAcceleration(moving(0, 1, 2)), (200 * 1 - 20 * 2) / 1.0);
  EXPECT_EQ(springAcceleration(SpringSnapshot{0, 1, 2, false, SpringParams{}}), 0);
  EXPECT_EQ(springAcceleration(SpringSnapshot{0, 1, 2, true, std::nullopt}), 0);

  // Speeding toward the target: acceleration along v, no braking.
  const SpringSnapshot speeding = moving(0, 3, 3);
  EXPECT_NEAR(stretchTarget(speeding), 0.2 * std::tanh(1.0), 1e-12);
  // Overshooting: the spring pulls against v.
  const SpringSnapshot braking = moving(3.2, 3, 1.5);
  // -40 - 30 = -70, against a positive velocity. The speed term is about 0.092 and the braking
  // term about 0.149, so the target is about -0.056, a squash.
  const double a = (200 * -0.2 - 20 * 1.5);
  EXPECT_NEAR(stretchTarget(braking), 0.2 * std::tanh(0.5) - 0.15 * std::tanh(-a / 25), 1e-12);
  EXPECT_LT(stretchTarget(braking), 0);
  // Bounded by 0.2 above and -0.15 below.
  EXPECT_LT(stretchTarget(moving(0, 100, 1e6)), 0.2 + 1e-12);
  // Almost no speed and a huge pull leave the braking term alone at its limit.
  EXPECT_GT(stretchTarget(moving(100, 0, 1e-3, {1, 1e6, 0})), -0.15 - 1e-12);

  const std::optional<double> next =
      stretchRetarget(speeding, SpringSnapshot{0, 0, 0, false, kStretchSpring});
  ASSERT_TRUE(next);
  EXPECT_NEAR(*next, 0.2 * std::tanh(1.0), 1e-12);
  EXPECT_EQ(kStretchSpring, (SpringParams{1, 100, 8}));
}

}  // namespace
}  // namespace vusk::ui
