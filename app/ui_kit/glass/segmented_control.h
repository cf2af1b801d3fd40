#pragma once

// The glass segmented control's state: its springs and its pointer handling. A press selects
// the segment under the pointer and lifts the pill; a drag past 18 px moves the pill with the
// pointer (with the rubber band past the ends, the track pulled sideways); a release lands the
// pill where the release velocity points, at most one segment beyond the pressed one, and
// reports that index. One pointer at a time: a second one while one is down is ignored. A mouse
// hovering shows the hover highlight and eases the pill towards it over the selected segment.
//
// The pill's own motion is the glass bar's (glass_bar_motion.h): `press` is the bar's lift (up
// on a press, lowered by the settle check once the pill is home), and `speedStretch` its stretch
// with speed, which widens the pill; the rubber band's `trackStretch` only moves the track.
// While a drag runs, each segment leans a little towards the pointer on a small spring of its
// own (0.1 of its distance to the pointer within half a segment of it), and rests otherwise.
// Everything runs on the frame ticker, so a still control asks for no frames.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui_kit/glass/segmented_layout.h"
#include "ui_kit/motion/spring_item.h"

namespace vusk::ui {

// The pointer's speed from its recent moves (the last 100 ms), in pixels per second.
class PointerVelocityTracker {
 public:
  void reset() { samples_.clear(); }
  void add(Millis at, double x);
  double velocity() const;

 private:
  std::deque<std::pair<Millis, double>> samples_;
};

class SegmentedControlState {
 public:
  SegmentedControlState(FrameTicker& frames, int count, int selectedIndex);
  SegmentedControlState(const SegmentedControlState&) = delete;
  SegmentedControlState& operator=(const SegmentedControlState&) = delete;

  // Inputs. A new selected index sends the pill there unless a pointer is down.
  void setCount(int count);
  void setSelectedIndex(int index);
  void setTrackWidth(double width);
  void setRightToLeft(bool rightToLeft) { rightToLeft_ = rightToLeft; }
  // Called with the chosen index when a press ends (the owner sets the selected index).
  void setOnChanged(std::function<void(int)> onChanged) { onChanged_ = std::move(onChanged); }
  // Called when the index under a drag or a flick changes (the selection click).
  void setOnSelectionFeedback(std::function<void()> f) { onFeedback_ = std::move(f); }
  // Called after any value below changed (the drawing follows).
  void setOnValues(std::function<void()> f) { onValues_ = std::move(f); }

  int count() const { return count_; }
  int selectedIndex() const { return selected_; }
  double trackWidth() const { return trackWidth_; }
  SegmentedSlots slotTable() const;

  // Pointer input, x from the track's left edge. Down answers whether the pointer was taken
  // (not when another pointer is down or it is not the primary button).
  bool pointerDown(int pointerId, double x, bool primaryButton = true);
  void pointerMove(int pointerId, double x);
  void pointerUp(int pointerId, double x);
  void pointerCancel(int pointerId);
  // Whatever pointer is down ends as cancelled (its grab went elsewhere).
  void cancelActivePointer();
  // A mouse over the control (never a touch).
  void hoverMove(double x);
  void hoverExit();

  bool pointerActive() const { return pointerId_.has_value(); }
  bool dragging() const { return dragging_; }
  int pressedIndex() const { return pressedIndex_; }
  bool hovering() const { return hovering_; }
  // The pill is lifted (the bar's lifted flag).
  bool lifted() const { return lifted_; }

  double position() const { return position_.value(); }
  double positionTarget() const { return position_.currentTarget(); }
  double press() const { return press_.value(); }
  double lift() const { return lift_.value(); }
  double trackStretch() const { return trackStretch_.value(); }
  double speedStretch() const { return speedStretch_.value(); }
  double hoverOpacity() const { return hoverOpacity_.value(); }
  double hoverPosition() const { return hoverPosition_.value(); }
  double pressGlow() const { return pressGlow_.value(); }
  double releaseGlow() const { return releaseGlow_.value(); }
  // The lean of the segment at `index` towards a drag, in segments (0 outside the range).
  double itemLean(int index) const;
  // The lean target of the segment at `index` for a drag at `dragPosition` (in segments; none:
  // no drag): 0.1 of its distance to the drag within half a segment of it, else 0.
  static double leanTarget(int index, std::optional<double> dragPosition);
  // A spring still moves (frames are wanted).
  bool moving() const;

  // Puts every value where it would come to rest (for pictures of a resting control).
  void settleNow();

 private:
  double positionAt(double x) const;
  void endPress(bool report);
  void settleCheck();
  void stretchUpdate();
  void liftedUpdate();
  // As many lean springs as segments (extra ones go, new ones rest at 0), each retargeted to
  // the drag as it is now.
  void updateLeans();
  void changed();
  static SpringSnapshot snapshotOf(const SpringItem& item);

  FrameTicker* frames_;
  int count_;
  int selected_;
  double trackWidth_ = 0;
  bool rightToLeft_ = false;

  std::optional<int> pointerId_;
  int pressedIndex_ = 0;
  bool dragging_ = false;
  double dragStartX_ = 0;
  PointerVelocityTracker velocity_;
  bool hovering_ = false;
  bool settleArmed_ = false;
  bool lifted_ = false;

  SpringItem position_;
  SpringItem press_;
  SpringItem lift_;
  SpringItem trackStretch_;
  SpringItem speedStretch_;
  SpringItem hoverOpacity_;
  SpringItem hoverPosition_;
  SpringItem pressGlow_;
  SpringItem releaseGlow_;
  std::vector<std::unique_ptr<SpringItem>> leans_;
  // Where a running drag is, in segments.
  std::optional<double> dragPosition_;

  std::function<void(int)> onChanged_;
  std::function<void()> onFeedback_;
  std::function<void()> onValues_;
};

}  // namespace vusk::ui
