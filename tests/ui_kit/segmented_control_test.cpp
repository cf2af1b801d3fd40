#include "ui_kit/glass/segmented_control.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "foundation/clock.h"

namespace vusk::ui {
namespace {

// Four segments on a 360-wide track: inner 352, slot 86, inset 4; slot j's centre lies at
// 8 + (j + 0.5) × 86 from the track's left edge.
double centreOf(int j) { return 8 + (j + 0.5) * 86; }

class SegmentedControlTest : public ::testing::Test {
 protected:
  SegmentedControlTest() : frames(clock), state(frames, 4, 0) {
    state.setTrackWidth(360);
    state.setOnChanged([this](int i) { changes.push_back(i); });
    state.setOnSelectionFeedback([this] { ++clicks; });
  }
  // Runs the frames for `ms` of virtual time, one every 16 ms.
  void run(int ms) {
    for (int t = 0; t < ms; t += 16) {
      clock.advance(Millis(16));
      frames.frame();
    }
  }
  // A move of the pointer every 16 ms from `from` to `to` in `steps` steps.
  void slide(int id, double from, double to, int steps) {
    for (int i = 1; i <= steps; ++i) {
      clock.advance(Millis(16));
      frames.frame();
      state.pointerMove(id, from + (to - from) * i / steps);
    }
  }

  VirtualClock clock;
  FrameTicker frames;
  SegmentedControlState state;
  std::vector<int> changes;
  int clicks = 0;
};

TEST_F(SegmentedControlTest, ATapSelectsTheSegmentUnderTheFinger) {
  ASSERT_TRUE(state.pointerDown(1, centreOf(2) + 20));
  EXPECT_EQ(state.pressedIndex(), 2);
  run(48);
  EXPECT_GT(state.press(), 0);
  EXPECT_TRUE(state.lifted());
  state.pointerUp(1, centreOf(2) + 20);
  EXPECT_EQ(changes, std::vector<int>{2});
  EXPECT_FALSE(state.dragging());
  EXPECT_EQ(clicks, 0);
  state.setSelectedIndex(2);
  run(2000);
  EXPECT_NEAR(state.position(), 2, 1e-3);
  // Home and lowered: nothing moves, no frames are asked for.
  EXPECT_EQ(state.press(), 0);
  EXPECT_FALSE(state.lifted());
  EXPECT_FALSE(state.moving());
  EXPECT_FALSE(frames.wantsFrames());
}

TEST_F(SegmentedControlTest, ASmallMoveStaysATap) {
  ASSERT_TRUE(state.pointerDown(1, centreOf(1)));
  slide(1, centreOf(1), centreOf(1) + 17, 4);
  EXPECT_FALSE(state.dragging());
  state.pointerUp(1, centreOf(1) + 17);
  EXPECT_EQ(changes, std::vector<int>{1});
}

TEST_F(SegmentedControlTest, ADragPastTheEndStretchesAndSelectsTheLast) {
  ASSERT_TRUE(state.pointerDown(1, centreOf(1)));
  slide(1, centreOf(1), 460, 30);
  EXPECT_TRUE(state.dragging());
  EXPECT_EQ(state.pressedIndex(), 3);
  run(300);
  state.pointerMove(1, 460);
  run(200);
  // The track is pulled right and the pill has gone past the last centre, within the band.
  EXPECT_GT(state.trackStretch(), 0);
  EXPECT_LT(state.trackStretch(), 0.21875 * 360);
  EXPECT_GT(state.position(), 3);
  EXPECT_LT(state.position(), 3.35);
  EXPECT_GE(clicks, 2);  // 1 → 2 → 3
  state.pointerUp(1, 460);
  EXPECT_EQ(changes, std::vector<int>{3});
  run(1500);
  EXPECT_NEAR(state.trackStretch(), 0, 1e-3);
  EXPECT_NEAR(state.position(), 3, 1e-3);
}

TEST_F(SegmentedControlTest, AFlickMovesAtMostOneBeyondTheSegmentUnderTheFinger) {
  ASSERT_TRUE(state.pointerDown(1, centreOf(0)));
  // 0 → just past slot 1's centre in 3 frames: some 2,000 px/s.
  slide(1, centreOf(0), centreOf(1) + 10, 3);
  ASSERT_TRUE(state.dragging());
  EXPECT_EQ(state.pressedIndex(), 1);
  state.pointerUp(1, centreOf(1) + 10);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], 2);  // one beyond, never three
}

TEST_F(SegmentedControlTest, ASlowReleaseStaysWhereTheFingerIs) {
  ASSERT_TRUE(state.pointerDown(1, centreOf(0)));
  slide(1, centreOf(0), centreOf(2), 20);
  run(300);  // the finger rests
  state.pointerUp(1, centreOf(2));
  EXPECT_EQ(changes, std::vector<int>{2});
}

TEST_F(SegmentedControlTest, ASecondPointerIsIgnored) {
  ASSERT_TRUE(state.pointerDown(1, centreOf(1)));
  EXPECT_FALSE(state.pointerDown(2, centreOf(3)));
  state.pointerMove(2, centreOf(0));
  EXPECT_FALSE(state.dragging());
  state.pointerUp(2, centreOf(3));
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(state.pointerActive());
  state.pointerUp(1, centreOf(1));
  EXPECT_EQ(changes, std::vector<int>{1});
  // Only the primary button presses.
  EXPECT_FALSE(state.pointerDown(3, centreOf(2), false));
}

TEST_F(SegmentedControlTest, ACancelReturnsToTheSelectionWithoutReporting) {
  state.setSelectedIndex(1);
  run(1000);
  ASSERT_TRUE(state.pointerDown(1, centreOf(1)));
  slide(1, centreOf(1), centreOf(3), 10);
  state.pointerCancel(1);
  EXPECT_TRUE(changes.empty());
  run(2000);
  EXPECT_NEAR(state.position(), 1, 1e-3);
  EXPECT_EQ(state.press(), 0);
}

TEST_F(SegmentedControlTest, TheLiftOfAPressStaysUpWhileTheFingerIsDown) {
  ASSERT_TRUE(state.pointerDown(1, centreOf(2)));
  run(3000);
  // Home long ago, but a finger is down: the pill never lowers.
  EXPECT_NEAR(state.press(), 1, 1e-3);
  EXPECT_NEAR(state.lift(), 1, 1e-3);
  state.pointerUp(1, centreOf(2));
  run(1000);
  EXPECT_EQ(state.press(), 0);
  EXPECT_NEAR(state.lift(), 0, 1e-3);
}

TEST_F(SegmentedControlTest, SpeedStretchesThePillAndTheRestingPillHasNone) {
  state.setSelectedIndex(3);
  double widest = 0;
  for (int i = 0; i < 30; ++i) {
    run(16);
    widest = std::max(widest, state.speedStretch());
  }
  EXPECT_GT(widest, 0.02);
  EXPECT_LE(widest, 0.2);
  run(3000);
  EXPECT_NEAR(state.speedStretch(), 0, 1e-3);
  EXPECT_EQ(state.trackStretch(), 0);  // a move without a drag leaves the track in place
}

TEST_F(SegmentedControlTest, HoverShowsTheHighlightAndEasesThePillOverTheSelection) {
  state.hoverMove(centreOf(2));
  EXPECT_EQ(state.hoverPosition(), 2);  // jumps while the highlight is hidden
  run(600);
  EXPECT_NEAR(state.hoverOpacity(), 1, 1e-3);
  EXPECT_NEAR(state.lift(), 0.4, 0.02);
  EXPECT_NEAR(state.position(), 0, 1e-3);
  state.hoverMove(centreOf(0) + 30);  // over the selected segment, right of its centre
  run(800);
  EXPECT_NEAR(state.position(), 30.0 / 86 * 0.2, 1e-3);
  state.hoverExit();
  run(1500);
  EXPECT_NEAR(state.hoverOpacity(), 0, 1e-3);
  EXPECT_NEAR(state.position(), 0, 1e-3);
  EXPECT_NEAR(state.lift(), 0, 1e-3);
}

TEST_F(SegmentedControlTest, RightToLeftMirrorsThePointer) {
  state.setRightToLeft(true);
  ASSERT_TRUE(state.pointerDown(1, centreOf(0)));
  state.pointerUp(1, centreOf(0));
  EXPECT_EQ(changes, std::vector<int>{3});
}

// While a drag runs, each segment leans towards the pointer: 0.1 of its distance to it within
// half a segment, nothing beyond; halfway between two segments both lean. After the release
// every segment comes to rest and nothing asks for frames.
TEST_F(SegmentedControlTest, SegmentsLeanTowardsADragAndRestAfterIt) {
  struct Case {
    std::optional<double> drag;
    std::array<double, 4> leans;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {0, 0, 0, 0}}, {1.5, {0, 0.05, -0.05, 0}}, {1.51, {0, 0, -0.049, 0}},
      {2.0, {0, 0, 0, 0}},          {2.3, {0, 0, 0.03, 0}},     {-0.2, {-0.02, 0, 0, 0}},
  };
  for (const Case& c : cases)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(SegmentedControlState::leanTarget(j, c.drag), c.leans[j], 1e-9)
          << (c.drag ? *c.drag : -99) << " segment " << j;

  ASSERT_TRUE(state.pointerDown(1, centreOf(1)));
  slide(1, centreOf(1), centreOf(1) + 43, 6);  // half a segment to the right
  ASSERT_TRUE(state.dragging());
  run(1500);
  EXPECT_NEAR(state.itemLean(1), 0.05, 2e-3);
  EXPECT_NEAR(state.itemLean(2), -0.05, 2e-3);
  EXPECT_NEAR(state.itemLean(0), 0, 1e-9);
  EXPECT_NEAR(state.itemLean(3), 0, 1e-9);
  state.pointerUp(1, centreOf(1) + 43);
  run(2000);
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(state.itemLean(j), 0, 1e-3) << j;
  EXPECT_FALSE(state.moving());
  EXPECT_FALSE(frames.wantsFrames());
  // The springs follow the segments: one fewer, and none outside them.
  state.setCount(3);
  EXPECT_EQ(state.itemLean(3), 0);
}

TEST_F(SegmentedControlTest, OneSegmentFillsTheTrack) {
  SegmentedControlState one(frames, 1, 0);
  one.setTrackWidth(200);
  EXPECT_EQ(one.slotTable(), (SegmentedSlots{4, 192, 184}));
  EXPECT_TRUE(one.pointerDown(1, 190));
  EXPECT_EQ(one.pressedIndex(), 0);
}

}  // namespace
}  // namespace vusk::ui
