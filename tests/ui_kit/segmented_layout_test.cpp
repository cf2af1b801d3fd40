#include "ui_kit/glass/segmented_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vusk::ui {
namespace {

TEST(SegmentedLayoutTest, TheSlotTableFollowsTheCountAndTheWidth) {
  struct Case {
    int count;
    double width;
    SegmentedSlots expected;
    const char* why;
  };
  const std::vector<Case> cases = {
      {0, 200, {4, 200, 192}, "no segments: the pill fills the track"},
      {1, 200, {4, 200, 192}, "one segment: the pill fills the track"},
      {4, 352, {4, 94, 86}, "wide slots: the pill is 8 wider than a slot"},
      {4, 312, {4, 84, 76}, "exactly 84: still the wide row"},
      {5, 300, {15, 84, 54}, "narrow: the pill keeps 84, the slots shrink"},
      {3, 60, {30, 60, 0}, "narrower than the pill: the pill is the whole width"},
  };
  for (const Case& c : cases) {
    const SegmentedSlots s = segmentedSlots(c.count, c.width);
    EXPECT_NEAR(s.inset, c.expected.inset, 1e-9) << c.why;
    EXPECT_NEAR(s.pillWidth, c.expected.pillWidth, 1e-9) << c.why;
    EXPECT_NEAR(s.slotWidth, c.expected.slotWidth, 1e-9) << c.why;
  }
  // Narrow row: the pill at either end touches the inner edges.
  const SegmentedSlots narrow = segmentedSlots(5, 300);
  EXPECT_NEAR(segmentedPillCentre(narrow, 0) - narrow.pillWidth / 2, 0, 1e-9);
  EXPECT_NEAR(segmentedPillCentre(narrow, 4) + narrow.pillWidth / 2, 300, 1e-9);
  // Wide row: the first pill starts at the inner edge as well.
  const SegmentedSlots wide = segmentedSlots(4, 352);
  EXPECT_NEAR(segmentedPillCentre(wide, 0) - wide.pillWidth / 2, 0, 1e-9);
  EXPECT_NEAR(segmentedPillCentre(wide, 3) + wide.pillWidth / 2, 352, 1e-9);
}

TEST(SegmentedLayoutTest, TheRubberBandGrowsLikeItsInputAndStaysBelowItsLimit) {
  EXPECT_EQ(segmentedRubber(0, 0.35), 0);
  EXPECT_NEAR(segmentedRubber(1, 0.35), 0.35 * (1 - 1 / (0.55 / 0.35 + 1)), 1e-12);
  EXPECT_NEAR(segmentedRubber(-1, 0.35), -segmentedRubber(1, 0.35), 1e-12);
  EXPECT_NEAR(segmentedRubber(1e-6, 0.35), 0.55e-6, 1e-9);
  EXPECT_LT(segmentedRubber(1e9, 0.35), 0.35);
  EXPECT_LT(segmentedRubber(2, 0.35), segmentedRubber(3, 0.35));
}

TEST(SegmentedLayoutTest, ThePositionUnderAPointerGivesPastTheEnds) {
  // Four segments in a 360-wide track: inner width 352, slot 86, inset 4.
  const SegmentedSlots s = segmentedSlots(4, 352);
  // Centre of slot 2 from the left edge: 4 + 4 + 2.5 × 86.
  EXPECT_NEAR(segmentedPositionAt(8 + 2.5 * 86, 360, s, 4, false), 2, 1e-9);
  EXPECT_NEAR(segmentedPositionAt(8 + 2.5 * 86, 360, s, 4, true), 1, 1e-9);
  // Past the last centre the position gives way but never reaches another half segment.
  const double far = segmentedPositionAt(2000, 360, s, 4, false);
  EXPECT_GT(far, 3);
  EXPECT_LT(far, 3 + 0.35);
  const double before = segmentedPositionAt(-500, 360, s, 4, false);
  EXPECT_LT(before, 0);
  EXPECT_GT(before, -0.35);
  EXPECT_EQ(segmentedIndexAt(far, 4), 3);
  EXPECT_EQ(segmentedIndexAt(before, 4), 0);
  EXPECT_EQ(segmentedIndexAt(1.5, 4), 2);
  EXPECT_EQ(segmentedIndexAt(1.49, 4), 1);
}

TEST(SegmentedLayoutTest, TheTrackIsPulledOnlyBeyondItsEdges) {
  EXPECT_EQ(segmentedTrackStretch(100, 360), 0);
  EXPECT_EQ(segmentedTrackStretch(0, 360), 0);
  EXPECT_EQ(segmentedTrackStretch(360, 360), 0);
  const double right = segmentedTrackStretch(400, 360);
  EXPECT_NEAR(right, segmentedRubber(40, 0.21875 * 360), 1e-12);
  EXPECT_GT(right, 0);
  EXPECT_LT(segmentedTrackStretch(-40, 360), 0);
  EXPECT_LT(segmentedTrackStretch(1e6, 360), 0.21875 * 360);
}

TEST(SegmentedLayoutTest, AFlickLandsAtMostOneBeyondThePressedIndex) {
  struct Case {
    double position, vx;
    int pressed;
    bool rtl;
    int index;
    const char* why;
  };
  const std::vector<Case> cases = {
      {1.0, 0, 1, false, 1, "no speed: where it is"},
      {1.2, 5000, 1, false, 2, "a fast flick right moves one, not six"},
      {1.2, -5000, 1, false, 0, "a fast flick left moves one"},
      {1.2, 500, 1, false, 2, "1.2 + 500/86 × 0.1 rounds to 2"},
      {1.0, 300, 1, false, 1, "1.35 rounds back"},
      {3.1, 5000, 3, false, 3, "never past the last"},
      {0.0, -5000, 0, false, 0, "never before the first"},
      {1.2, 5000, 1, true, 0, "right-to-left: rightward speed goes back"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(segmentedFlickIndex(c.position, c.vx, 86, c.pressed, 4, c.rtl), c.index) << c.why;
}

TEST(SegmentedLayoutTest, LabelsShrinkToTheirSlotsDownToNinetyPercentNeverBelowTenPixels) {
  // At the 10 px style a label is never set smaller: a wider one overflows (and is elided).
  EXPECT_EQ(segmentedLabelFit(86, 40), (SegmentedLabelFit{1, false}));
  EXPECT_EQ(segmentedLabelFit(54, 52.6), (SegmentedLabelFit{1, true}));
  // Enlarged by the text scale (13 px) it shrinks to its slot, down to 90 %.
  const SegmentedLabelFit tight = segmentedLabelFit(54, 52.6, 13);
  EXPECT_NEAR(tight.scale, 50 / 52.6, 1e-12);
  EXPECT_FALSE(tight.overflow);
  const SegmentedLabelFit over = segmentedLabelFit(54, 80, 13);
  EXPECT_DOUBLE_EQ(over.scale, 0.9);
  EXPECT_TRUE(over.overflow);
  // 10.5 px goes down to 10 px only.
  EXPECT_DOUBLE_EQ(segmentedLabelFit(54, 80, 10.5).scale, 10 / 10.5);
  EXPECT_FALSE(segmentedLabelOverflows(54, 40, 0.9));
}

TEST(SegmentedLayoutTest, TheTrackGrowsSixteenWiderWithTheLiftAndMovesWithTheStretch) {
  EXPECT_EQ(segmentedTrackRect(360, 62, 0, 0), QRectF(0, 0, 360, 62));
  const QRectF lifted = segmentedTrackRect(360, 62, 1, 10);
  EXPECT_NEAR(lifted.width(), 376, 1e-9);
  EXPECT_NEAR(lifted.center().x(), 190, 1e-9);
  EXPECT_NEAR(lifted.center().y(), 31, 1e-9);
  EXPECT_NEAR(lifted.height() / lifted.width(), 62.0 / 360, 1e-12);
}

TEST(SegmentedLayoutTest, TheTrackHoldsThePointsOfItsStadiumOnly) {
  const QRectF track(10, 20, 274, 62);  // round ends of radius 31, centres at x 41 and 253
  struct Case {
    QPointF point;
    bool on;
  };
  for (const Case& c : {Case{{147, 20}, true},     // the top edge of the straight middle
                        Case{{147, 82}, true},     // its bottom edge
                        Case{{10, 51}, true},      // the left end's tip
                        Case{{284, 51}, true},     // the right end's tip
                        Case{{41, 20}, true},      // where the left end meets the top
                        Case{{12, 22}, false},     // the box's top left corner
                        Case{{282, 80}, false},    // its bottom right corner
                        Case{{19, 29}, false},     // just outside the left end's arc
                        Case{{25, 35}, true},      // just inside it
                        Case{{147, 19.5}, false},  // above the track
                        Case{{285, 51}, false}})   // beyond the right end
    EXPECT_EQ(segmentedTrackContains(track, c.point), c.on) << c.point.x() << "," << c.point.y();
  EXPECT_FALSE(segmentedTrackContains(QRectF(), QPointF(0, 0)));
}

TEST(SegmentedLayoutTest, TheHighlightIsCentredOnItsSlot) {
  const SegmentedSlots s = segmentedSlots(4, 352);
  EXPECT_NEAR(segmentedHighlightLeft(s, 1), 4 + 1.5 * 86 - 47, 1e-9);
}

}  // namespace
}  // namespace vusk::ui
