/*
 * Turns a segmented control's width and segment count into a slot table, then works out pointer
 * positions, flick targets, label fit and track shape. The table comes first: segmentedSlots
 * measures inside the track's padding, and segmentedPositionAt inverts segmentedPillCentre with
 * that same table while taking x from the outer edge. The give past the ends goes through
 * segmentedRubber. Nothing is kept between calls except the constant spring set.
 */
#include "ui_kit/glass/segmented_layout.h"

#include <algorithm>
#include <cmath>

#include "ui_kit/motion/spring.h"

namespace vusk::ui {

using std::chrono::milliseconds;

SegmentedSlots segmentedSlots(int count, double innerWidth) {
  const double w = std::max(innerWidth, 0.0);
  if (count <= 1) return {kSegmentedTrackPadding, w, std::max(w - 8, 0.0)};
  const double wide = (w - 8) / count;
  if (8 + wide >= kSegmentedPillMaxWidth) return {kSegmentedTrackPadding, 8 + wide, wide};
  // With 5 segments in 300, a slot would be 58.4 and its pill 66.4, under 84, so the pill takes
  // 84, slots become 216 / 4 = 54 and the inset 15. The first centre is then 42, half a pill from
  // the edge.
  const double pill = std::min(w, kSegmentedPillMaxWidth);
  const double slot = (w - pill) / (count - 1);
  return {(pill - slot) / 2, pill, slot};
}

double segmentedPillCentre(const SegmentedSlots& table, double position) {
  return table.inset + (position + 0.5) * table.slotWidth;
}

double segmentedRubber(double value, double limit) {
  if (value == 0 || limit <= 0) return 0;
  const double sign = value > 0 ? 1.0 : -1.0;
  return limit * (1 - 1 / (std::abs(value) * 0.55 / limit + 1)) * sign;
}

double segmentedPositionAt(double x, double trackWidth, const SegmentedSlots& table, int count,
                           bool rightToLeft) {
  // A track too narrow for slots yields slotWidth 0, which must not reach the division below.
  if (table.slotWidth <= 0 || count <= 0) return 0;
  const double fromStart = rightToLeft ? trackWidth - x : x;
  const double p = (fromStart - kSegmentedTrackPadding - table.inset) / table.slotWidth - 0.5;
  const double last = count - 1;
  if (p < 0) return segmentedRubber(p, kSegmentedPositionRubber);
  if (p > last) return last + segmentedRubber(p - last, kSegmentedPositionRubber);
  return p;
}

int segmentedIndexAt(double position, int count) {
  // std::clamp needs its upper bound not below the lower, so an empty control leaves before count
  // - 1 becomes -1.
  if (count <= 0) return 0;
  return std::clamp(static_cast<int>(std::lround(position)), 0, count - 1);
}

double segmentedTrackStretch(double x, double trackWidth) {
  const double w = std::max(trackWidth, 0.0);
  return segmentedRubber(x - std::clamp(x, 0.0, w), kSegmentedStretchRubber * w);
}

int segmentedFlickIndex(double position, double velocityX, double slotWidth, int pressedIndex,
                        int count, bool rightToLeft) {
  if (count <= 0) return 0;
  const double vx = rightToLeft ? -velocityX : velocityX;
  const double ahead = slotWidth > 0 ? vx / slotWidth * kSegmentedFlickLookAhead : 0;
  const long projected = std::lround(position + ahead);
  // A fast flick still moves one slot: position 1.2 at 900 px/s over slots of 54 projects to 2.87,
  // rounds to 3, and is held to 2 when slot 1 was pressed. The last clamp is still needed, as
  // pressing slot 0 allows -1 here.
  const long near = std::clamp<long>(projected, pressedIndex - 1L, pressedIndex + 1L);
  return static_cast<int>(std::clamp<long>(near, 0, count - 1));
}

SegmentedLabelFit segmentedLabelFit(double slotWidth, double widestLabel, double labelSize) {
  if (widestLabel <= 0) return {1, false};
  const double least =
      labelSize > 0 ? std::max(kSegmentedLabelMinScale, kSegmentedLeastLabelSize / labelSize) : 1;
  // At label size 12 the floor is 0.9, so a label of 60 in a slot of 54 stops at 0.9 and overflows
  // (54 against 50). The outer min matters for sizes below 10, where the floor itself exceeds 1.
  const double scale = std::min(1.0, std::max(least, (slotWidth - 4) / widestLabel));
  return {scale, segmentedLabelOverflows(slotWidth, widestLabel, scale)};
}

bool segmentedLabelOverflows(double slotWidth, double labelWidth, double scale) {
  // The tiny tolerance keeps a label scaled to exactly fill the slot from counting as overflowing
  // through rounding.
  return labelWidth * scale > slotWidth - 4 + 1e-9;
}

double segmentedHighlightLeft(const SegmentedSlots& table, double hoverPosition) {
  return segmentedPillCentre(table, hoverPosition) - table.pillWidth / 2;
}

double segmentedTrackScale(double width, double lift) {
  if (width <= 0) return 1;
  return (width + kSegmentedLiftGrowth * lift) / width;
}

QRectF segmentedTrackRect(double width, double height, double lift, double stretchOffset) {
  const double s = segmentedTrackScale(width, lift);
  const double w = width * s;
  const double h = height * s;
  return {(width - w) / 2 + stretchOffset, (height - h) / 2, w, h};
}

bool segmentedTrackContains(const QRectF& track, const QPointF& point) {
  if (track.isEmpty() || !track.contains(point)) return false;
  const double r = std::min(track.width(), track.height()) / 2;
  // The straight middle, then the two round ends.
  if (point.x() >= track.left() + r && point.x() <= track.right() - r) return true;
  const double cx = point.x() < track.left() + r ? track.left() + r : track.right() - r;
  const double cy = track.top() + track.height() / 2;
  const double dx = point.x() - cx, dy = point.y() - cy;
  return dx * dx + dy * dy <= r * r;
}

const SegmentedSprings& segmentedSprings() {
  // Entries are matched to the struct's fields by position and share one type, so a swapped pair
  // would still compile. The set is built on the first call.
  static const SegmentedSprings springs{
      settleSpring(),
      SpringParams{1, 1024, 57.6},
      itemSpring(),
      springFromDurationAndBounce(milliseconds(250)),
      SpringParams{1, 311, 20.915},
      springFromDurationAndBounce(milliseconds(500), 0.32),
      springFromDurationAndBounce(milliseconds(120)),
      SpringParams{1, 311, 20.915},
      springFromDurationAndBounce(milliseconds(200)),
      itemSpring(),
      springFromDurationAndBounce(milliseconds(100)),
      springFromDurationAndBounce(milliseconds(500)),
  };
  return springs;
}

}  // namespace vusk::ui
