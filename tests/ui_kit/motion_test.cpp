// Springs and the pulse loops on a frame ticker stepped by hand over a virtual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/clock.h"
#include "ui_kit/motion/frame_ticker.h"
#include "ui_kit/motion/pulse_loop.h"
#include "ui_kit/motion/spring.h"
#include "ui_kit/motion/spring_item.h"

namespace vusk::ui {
namespace {

using std::chrono::milliseconds;

class MotionTest : public ::testing::Test {
 protected:
  // Frames every 16 ms for `ms`.
  void run(int ms) {
    for (int t = 0; t < ms; t += 16) {
      clock.advance(milliseconds(16));
      frames.frame();
    }
  }
  VirtualClock clock;
  FrameTicker frames{clock};
};

TEST(SpringConstants, FromDurationAndBounce) {
  struct Case {
    int ms;
    double bounce;
    double stiffness;
    double damping;
  };
  const double k260 = 39.47841760435743 / (0.26 * 0.26);
  const std::vector<Case> cases = {
      {260, 0.18, 584.0, 39.632},
      {400, 0.15, 246.74, 26.704},
      // Critical at bounce 0; a negative bounce is over-damped by 1 / (1 + bounce).
      {260, 0, k260, 2 * std::sqrt(k260)},
      {260, -0.5, k260, 4 * std::sqrt(k260)},
  };
  for (const Case& c : cases) {
    const SpringParams p = springFromDurationAndBounce(milliseconds(c.ms), c.bounce);
    EXPECT_DOUBLE_EQ(p.mass, 1);
    EXPECT_NEAR(p.stiffness, c.stiffness, 0.005) << c.ms << "/" << c.bounce;
    EXPECT_NEAR(p.damping, c.damping, 0.0005) << c.ms << "/" << c.bounce;
  }
  EXPECT_EQ(itemSpring(), springFromDurationAndBounce(milliseconds(260), 0.18));
  EXPECT_EQ(settleSpring(), springFromDurationAndBounce(milliseconds(400), 0.15));
}

TEST(SpringConstants, EverySpringKindStartsWhereToldAndComesToRest) {
  for (double bounce : {0.18, 0.0, -0.5}) {
    const SpringSimulation s(springFromDurationAndBounce(milliseconds(260), bounce), 2, 5, -3);
    EXPECT_NEAR(s.position(0), 2, 1e-9) << bounce;
    EXPECT_NEAR(s.velocity(0), -3, 1e-9) << bounce;
    // The velocity is the slope of the position.
    EXPECT_NEAR(s.velocity(0.1), (s.position(0.1001) - s.position(0.0999)) / 0.0002, 1e-3);
    EXPECT_FALSE(s.isDone(0.05));
    EXPECT_TRUE(s.isDone(3));
    EXPECT_NEAR(s.position(3), 5, 1e-3);
  }
  // Only the bouncing spring overshoots.
  const SpringSimulation bouncy(itemSpring(), 0, 1, 0);
  const SpringSimulation critical(springFromDurationAndBounce(milliseconds(260), 0), 0, 1, 0);
  double bouncyPeak = 0, criticalPeak = 0;
  for (double t = 0; t < 1; t += 0.005) {
    bouncyPeak = std::max(bouncyPeak, bouncy.position(t));
    criticalPeak = std::max(criticalPeak, critical.position(t));
  }
  EXPECT_GT(bouncyPeak, 1.01);
  EXPECT_LE(criticalPeak, 1.0 + 1e-9);
}

TEST_F(MotionTest, AnItemMovesOnFramesAndAtRestAsksForNone) {
  SpringItem item(frames, 0);
  int told = 0;
  item.addListener([&] { ++told; });
  EXPECT_FALSE(item.tickerRunning());
  EXPECT_FALSE(frames.wantsFrames());

  retargetSpringItem(item, itemSpring(), 1);
  EXPECT_TRUE(item.tickerRunning());
  EXPECT_EQ(frames.framesRequested(), 1);
  EXPECT_DOUBLE_EQ(item.currentTarget(), 1);
  run(64);
  EXPECT_GT(item.value(), 0);
  EXPECT_LT(item.value(), 1);
  EXPECT_GT(told, 0);

  run(2000);
  EXPECT_DOUBLE_EQ(item.value(), 1);
  EXPECT_FALSE(item.isMoving());
  EXPECT_FALSE(item.tickerRunning());
  EXPECT_DOUBLE_EQ(springItemVelocity(item), 0);
  // At rest: further frames change nothing and ask for no frame.
  const int asked = frames.framesRequested();
  const int toldAtRest = told;
  frames.frame();
  clock.advance(milliseconds(500));
  frames.frame();
  EXPECT_EQ(frames.framesRequested(), asked);
  EXPECT_EQ(told, toldAtRest);
  EXPECT_FALSE(frames.wantsFrames());
}

TEST_F(MotionTest, ARetargetInFlightKeepsTheVelocity) {
  SpringItem item(frames, 0);
  retargetSpringItem(item, itemSpring(), 1);
  run(48);
  const double v = springItemVelocity(item);
  const double at = item.value();
  ASSERT_GT(v, 0.5);
  retargetSpringItem(item, itemSpring(), 0);
  // The new spring starts now, from here, at the same speed: it goes on up before it turns.
  EXPECT_NEAR(springItemVelocity(item), v, 1e-9);
  EXPECT_DOUBLE_EQ(item.value(), at);
  run(16);
  EXPECT_GT(item.value(), at);
  run(2000);
  EXPECT_DOUBLE_EQ(item.value(), 0);
}

TEST_F(MotionTest, ALoopRepeatsAndStopsWhereItIsOrAtZero) {
  PulseLoop forward(frames, milliseconds(1000));
  PulseLoop breath(frames, milliseconds(1000), true);
  forward.repeat();
  breath.repeat();
  run(1200);  // 1.2 periods
  EXPECT_NEAR(forward.value(), 0.2, 1e-9);
  EXPECT_NEAR(breath.value(), 0.8, 1e-9);  // on its way back
  forward.stop();
  EXPECT_NEAR(forward.value(), 0.2, 1e-9);
  EXPECT_FALSE(forward.isRunning());
  // Started again, it goes on from there; forth and back goes on downward.
  forward.repeat();
  breath.stop();
  breath.repeat();
  run(96);
  EXPECT_NEAR(forward.value(), 0.296, 1e-9);
  EXPECT_NEAR(breath.value(), 0.704, 1e-9);
  forward.reset();
  breath.reset();
  EXPECT_DOUBLE_EQ(forward.value(), 0);
  EXPECT_DOUBLE_EQ(breath.value(), 0);
  EXPECT_FALSE(frames.wantsFrames());
}

TEST_F(MotionTest, TheOrbGoingFromBusyToSteadyHoldsItsActivityAndBreathesFromZero) {
  PulseLoop breathing(frames, kOrbBreathingPeriod);
  PulseLoop activity(frames, kOrbActivityPeriod);
  const LoopStatus busy{true, false, true};
  const LoopStatus steady{true, false, false};
  updateSpringTickers(breathing, activity, busy);
  EXPECT_FALSE(breathing.isRunning());
  EXPECT_TRUE(activity.isRunning());
  run(500);
  const double held = activity.value();
  ASSERT_GT(held, 0.3);
  // Another change while busy never restarts the running cycle.
  updateSpringTickers(breathing, activity, LoopStatus{true, true, true});
  EXPECT_DOUBLE_EQ(activity.value(), held);

  updateSpringTickers(breathing, activity, steady);
  EXPECT_FALSE(activity.isRunning());
  EXPECT_DOUBLE_EQ(activity.value(), held);
  EXPECT_TRUE(breathing.isRunning());
  EXPECT_DOUBLE_EQ(breathing.value(), 0);
  run(260);
  EXPECT_NEAR(breathing.value(), 272.0 / 2600, 1e-9);
  EXPECT_DOUBLE_EQ(activity.value(), held);

  // Off: breathing jumps to 0 and nothing asks for frames.
  updateSpringTickers(breathing, activity, LoopStatus{});
  EXPECT_DOUBLE_EQ(breathing.value(), 0);
  EXPECT_FALSE(frames.wantsFrames());
  const int asked = frames.framesRequested();
  run(100);
  EXPECT_EQ(frames.framesRequested(), asked);
}

TEST_F(MotionTest, ATickerWithASpanIsToldAtMostThatOftenAndSaysWhenItIsDueNext) {
  struct Case {
    int span;
    std::vector<int> toldAt;  // ms, frames every 10 ms from 10 to 200
  };
  const std::vector<Case> cases = {
      {0,
       {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200}},
      {33, {10, 50, 90, 130, 170}},
      {50, {10, 60, 110, 160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    VirtualClock own;
    FrameTicker ownFrames(own);
    const Millis from = own.monotonic();
    std::vector<int> told;
    Ticker ticker(ownFrames, [&](double) {
      told.push_back(static_cast<int>((own.monotonic() - from).count()));
    });
    ticker.setSpan(Millis(c.span));
    ticker.start();
    EXPECT_EQ(ownFrames.dueIn(own.monotonic()), Millis(0)) << "the first tick is on the next frame";
    for (int t = 0; t < 200; t += 10) {
      own.advance(milliseconds(10));
      ownFrames.frame();
    }
    EXPECT_EQ(told, c.toldAt);
    // Due one span after the last tick; never overdue.
    EXPECT_EQ(ownFrames.dueIn(own.monotonic()),
              Millis(c.span == 0 ? 0 : c.toldAt.back() + c.span - 200));
    EXPECT_EQ(ownFrames.dueIn(own.monotonic() + Millis(500)), Millis(0));
  }
  // Beside a ticker told every frame, the next frame is due at once.
  Ticker slow(frames, [](double) {});
  Ticker everyFrame(frames, [](double) {});
  slow.setSpan(Millis(50));
  slow.start();
  run(16);
  EXPECT_EQ(frames.dueIn(clock.monotonic()), Millis(50));
  everyFrame.start();
  EXPECT_EQ(frames.dueIn(clock.monotonic()), Millis(0));
}

TEST_F(MotionTest, ALoopWithASpanStepsLessOftenButKeepsItsSpeed) {
  PulseLoop loop(frames, milliseconds(1000));
  loop.setSpan(Millis(50));
  int steps = 0;
  loop.addListener([&] { ++steps; });
  loop.repeat();
  run(1200);
  // 75 frames of 16 ms: a step on the first and every fourth after it (16, 80, ... 1168 ms),
  // each at the value of its own time.
  EXPECT_EQ(steps, 19);
  EXPECT_NEAR(loop.value(), 0.168, 1e-9);
}

TEST_F(MotionTest, ATickerStoppedByAnotherOnTheSameFrameIsNotTold) {
  int secondTold = 0;
  Ticker second(frames, [&](double) { ++secondTold; });
  Ticker first(frames, [&](double) { second.stop(); });
  first.start();
  second.start();
  run(16);
  EXPECT_EQ(secondTold, 0);
  first.stop();
  EXPECT_FALSE(frames.wantsFrames());
}

}  // namespace
}  // namespace vusk::ui
