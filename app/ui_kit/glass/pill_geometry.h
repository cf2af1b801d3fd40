#pragma once

// Where the sliding glass pill of a navigation selector lies, and how an item's content reacts
// to it: the part the pill covers is drawn in the pill's foreground colour (enlarged while the
// pill is lifted), the rest in the item's own colour, so that a pill half way between two items
// recolours half of each. Pure functions of the pill's values; the pill view lays its content
// out from the plan they give.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <optional>
#include <vector>

namespace vusk::ui {

// Which parts of an item's content a pill box draws.
enum class IndicatorPlacement { inside, outside, both };

// The capsule's rectangle in a row of slots: width (baseWidth + 16 lift)(1 + stretch), height
// (height + 16 lift)(1 - 1.4 stretch), centred on slot `slotPosition` (0 = the first slot's
// centre) and vertically on the row.
QRectF glassIndicatorRect(double height, double lift, double slotWidth, double slotPosition,
                          double stretch, double baseWidth);

// The values a pill box paints from (the pill's springs read at one moment).
struct PillState {
  double position = 0;  // the pill's position in item units
  int index = 0;        // this item's index
  double pillWidth = 0;
  double pillStretch = 0;
  double pillLift = 0;
  double contentShift = 0;  // a fraction of the box width
  bool rightToLeft = false;
  bool operator==(const PillState&) const = default;
};

// The pill rectangle over one item's box (mirrored for right to left).
QRectF pillRect(QSizeF box, const PillState& state);

// The content's transform for a scale factor: scale about the box centre, then a horizontal
// shift of contentShift x box width (reversed for right to left); none when the factor is 1 and
// the shift 0.
std::optional<QTransform> pillContentTransform(QSizeF box, double factor, const PillState& state);

// The inside content's scale factor: 1 + 0.16 x lift.
double pillInsideScale(double lift);

// What one item's box draws this frame.
struct PillPlan {
  // The content in its own colour, through the outside transform (the shift only).
  bool outside = false;
  // Clip rectangles of the outside content, in box coordinates: everywhere but the pill. Empty
  // with `outside` set: the content is not clipped at all (the pill is elsewhere).
  std::vector<QRectF> outsideClips;
  // The content in the foreground colour, clipped to the pill, through the inside transform.
  bool inside = false;
  QRectF pill;
  QTransform outsideTransform;  // identity when there is none
  QTransform insideTransform;
  bool operator==(const PillPlan&) const = default;
};

// The plan of one box: when the pill, narrowed by 4 on each side, touches the box under neither
// transform, only the outside content is drawn (whole, unclipped; nothing for the inside
// placement). Otherwise the outside content (unless the placement is inside) is clipped to the
// area around the pill and the inside content (unless the placement is outside) to the pill.
PillPlan pillPlan(QSizeF box, const PillState& state, IndicatorPlacement part);

}  // namespace vusk::ui
