#pragma once

// The geometry of the glass segmented control as pure functions: where the slots and the
// selection pill lie for a track width, which position a pointer is over (with the rubber band
// past either end), how far the track is pulled sideways, where a flick lands and how the labels
// shrink to their slots.

#include <QRectF>

#include "ui_kit/motion/glass_bar_motion.h"

namespace vusk::ui {

// Padding of the track on each side; positions are measured inside it.
inline constexpr double kSegmentedTrackPadding = 4;
// The pill's widest base width when the slots are too narrow to carry it.
inline constexpr double kSegmentedPillMaxWidth = 84;
// A press becomes a drag once the pointer moved this far horizontally.
inline constexpr double kSegmentedDragSlop = 18;
// How far the ends give: the position's rubber band, the track's pull as a share of its width.
inline constexpr double kSegmentedPositionRubber = 0.35;
inline constexpr double kSegmentedStretchRubber = 0.21875;
// A release's velocity looks this far ahead (seconds).
inline constexpr double kSegmentedFlickLookAhead = 0.1;
// How much the track and the pill grow with the lift (logical pixels at lift 1).
inline constexpr double kSegmentedLiftGrowth = 16;
// Hovering the selected slot pulls the pill a fifth of the way to the pointer.
inline constexpr double kSegmentedHoverPull = 0.2;

// The label style: size 10, weight 500, line height 1.45; scaled down to 0.9 at most, and never
// below the least size a text is drawn at (a label wider even so ends in an ellipsis).
inline constexpr double kSegmentedLabelSize = 10;
inline constexpr int kSegmentedLabelWeight = 500;
inline constexpr double kSegmentedLabelLineHeight = 1.45;
inline constexpr double kSegmentedLabelMinScale = 0.9;
inline constexpr double kSegmentedLeastLabelSize = 10;

struct SegmentedSlots {
  double inset = 0;      // from the inner edge to the first slot
  double pillWidth = 0;  // the pill's base width
  double slotWidth = 0;  // the distance between two slot centres
  bool operator==(const SegmentedSlots&) const = default;
};

// The slot table for `count` segments in the width W inside the track's padding:
// 0 or 1: inset 4, pill W, slot W − 8; wide slots (8 + (W − 8)/n ≥ 84): inset 4, pill 8 wider
// than a slot; narrow: the pill keeps min(W, 84) and the slots shrink so that the pill at either
// end touches the inner edge.
SegmentedSlots segmentedSlots(int count, double innerWidth);

// The pill's centre (from the inner edge) at position p.
double segmentedPillCentre(const SegmentedSlots& table, double position);

// d (1 − 1 / (|v| × 0.55 / d + 1)) × sign(v): grows like v near 0 and never beyond d.
double segmentedRubber(double value, double limit);

// The position under a pointer at x of a track `trackWidth` wide (x from its left edge), past
// either end given by the rubber band; mirrored for right-to-left.
double segmentedPositionAt(double x, double trackWidth, const SegmentedSlots& table, int count,
                           bool rightToLeft);

// The rounded position held within 0 … n − 1.
int segmentedIndexAt(double position, int count);

// The track's sideways pull for a pointer at x: the part of x beyond the track, rubber-banded
// to at most 0.21875 × the track width.
double segmentedTrackStretch(double x, double trackWidth);

// The index a release lands on: round(position + vx / slot × 0.1), within one of the pressed
// index and within 0 … n − 1 (vx negated for right-to-left).
int segmentedFlickIndex(double position, double velocityX, double slotWidth, int pressedIndex,
                        int count, bool rightToLeft);

struct SegmentedLabelFit {
  double scale = 1;       // factor of the label size
  bool overflow = false;  // the widest label still does not fit its slot less 4
  bool operator==(const SegmentedLabelFit&) const = default;
};

// min(1, max(0.9, (slot − 4) / widest)) with the widest label measured unscaled.
SegmentedLabelFit segmentedLabelFit(double slotWidth, double widestLabel,
                                    double labelSize = kSegmentedLabelSize);
// Whether one label of unscaled width `labelWidth` overflows its slot at `scale`.
bool segmentedLabelOverflows(double slotWidth, double labelWidth, double scale);

// The left edge of the hover highlight at hover position p (from the inner edge).
double segmentedHighlightLeft(const SegmentedSlots& table, double hoverPosition);

// The track's scale with the lift: 16 × lift wider in all, the height in proportion.
double segmentedTrackScale(double width, double lift);
// The track's rectangle within the control (w × h) scaled about its centre by the lift and moved
// sideways by the stretch.
QRectF segmentedTrackRect(double width, double height, double lift, double stretchOffset);
// Whether `point` lies on the track as it is drawn: the stadium in `track` (its ends rounded by
// half its height). What lies beside the ends, though within the track's box, is the page's.
bool segmentedTrackContains(const QRectF& track, const QPointF& point);

// The spring constants of the control's values.
struct SegmentedSprings {
  SpringParams settle;         // the position's move to an index: 400 ms, bounce 0.15
  SpringParams drag;           // the position while dragging: 1, 1024, 57.6
  SpringParams hoverRetarget;  // the position easing toward a hover: 260 ms, bounce 0.18
  SpringParams press;          // 250 ms
  SpringParams liftPress;      // press and release: 1, 311, 20.915
  SpringParams liftHover;      // hover enter and exit: 500 ms, bounce 0.32
  SpringParams stretchDrag;    // 120 ms
  SpringParams stretchBack;    // 1, 311, 20.915
  SpringParams hoverOpacity;   // 200 ms
  SpringParams hoverPosition;  // 260 ms, bounce 0.18
  SpringParams glowUp;         // 100 ms
  SpringParams glowDown;       // 500 ms
};
const SegmentedSprings& segmentedSprings();

}  // namespace vusk::ui
