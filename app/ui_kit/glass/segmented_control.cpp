/*
 * Turns presses, drags, releases and hover over a segmented control into targets for a set of
 * springs, and calls the owner back as their values move. Pointer input arrives as x in pixels;
 * positionAt converts it, and the pill and the leans are then handled in segments. One pointer id
 * is held at a time, and hover leaves the springs alone while it is held. A release or cancel goes
 * through endPress, which sends the pill to its landing segment and arms the settle check; the
 * listeners on position_ and press_ repeat that check until it lowers press_.
 */
#include "ui_kit/glass/segmented_control.h"

#include <algorithm>
#include <cmath>

namespace vusk::ui {

namespace {

constexpr Millis kVelocityWindow{100};
// Lift target under a hovering mouse, against 1 for a press; endPress falls back to it while the
// mouse stays over the control.
constexpr double kHoverLift = 0.4;

}  // namespace

// With samples at 0, 40 and 90 ms, one at 130 ms drops the first (130 − 0 > 100). The last two
// stay whatever their age, so velocity can still see how long a pause was.
void PointerVelocityTracker::add(Millis at, double x) {
  samples_.emplace_back(at, x);
  while (samples_.size() > 2 && at - samples_.front().first > kVelocityWindow) samples_.pop_front();
}

// Average speed between the oldest and newest kept samples: 18 px over 90 ms gives 200 px/s,
// negative for a move to the left. A pair up to 200 ms apart still counts.
double PointerVelocityTracker::velocity() const {
  if (samples_.size() < 2) return 0;
  const auto& [t0, x0] = samples_.front();
  const auto& [t1, x1] = samples_.back();
  // A pointer that rested longer than the window before letting go has no speed.
  if (t1 - t0 > 2 * kVelocityWindow) return 0;
  const double seconds = std::chrono::duration<double>(t1 - t0).count();
  // Samples taken at the same instant count as no speed, which avoids a division by zero.
  return seconds > 0 ? (x1 - x0) / seconds : 0;
}

// position_ and hoverPosition_ start from selected_, so selected_ must stay declared above the
// springs in the class.
SegmentedControlState::SegmentedControlState(FrameTicker& frames, int count, int selectedIndex)
    : frames_(&frames),
      count_(std::max(count, 0)),
      selected_(segmentedIndexAt(selectedIndex, std::max(count, 1))),
      position_(frames, selected_),
      press_(frames, 0),
      lift_(frames, 0),
      trackStretch_(frames, 0),
      speedStretch_(frames, 0),
      hoverOpacity_(frames, 0),
      hoverPosition_(frames, selected_),
      pressGlow_(frames, 0),
      releaseGlow_(frames, 1) {
  // The bar's listeners, in their order: the position drives the stretch, then the settle
  // check; the lift (here `press`) the settle check, then the lifted flag.
  position_.addListener([this] {
    stretchUpdate();
    settleCheck();
    // Comes last so that the owner's callback reads the values after the stretch and settle
    // updates.
    changed();
  });
  press_.addListener([this] {
    settleCheck();
    liftedUpdate();
    changed();
  });
  for (SpringItem* item : {&lift_, &trackStretch_, &speedStretch_, &hoverOpacity_, &hoverPosition_,
                           &pressGlow_, &releaseGlow_})
    item->addListener([this] { changed(); });
  updateLeans();
}

// A drag at 2.3 gives segment 2 a lean of 0.1 × 0.3 = 0.03, and segment 3, 0.7 away, none. The
// sign points towards the drag.
double SegmentedControlState::leanTarget(int index, std::optional<double> dragPosition) {
  const double a = dragPosition ? *dragPosition - index : 0;
  return (a != 0 && std::abs(a) > 0.5) ? 0 : 0.1 * a;
}

double SegmentedControlState::itemLean(int index) const {
  if (index < 0 || index >= static_cast<int>(leans_.size())) return 0;
  return leans_[static_cast<std::size_t>(index)]->value();
}

void SegmentedControlState::updateLeans() {
  const std::size_t n = static_cast<std::size_t>(count_);
  while (leans_.size() > n) leans_.pop_back();
  while (leans_.size() < n) {
    leans_.push_back(std::make_unique<SpringItem>(*frames_, 0));
    leans_.back()->addListener([this] { changed(); });
  }
  for (int j = 0; j < static_cast<int>(n); ++j) {
    SpringItem& lean = *leans_[static_cast<std::size_t>(j)];
    const double target = leanTarget(j, dragPosition_);
    // Segments far from the drag keep target 0 from move to move; the comparison avoids restarting
    // their springs each time.
    if (target != lean.currentTarget()) retargetSpringItem(lean, itemSpring(), target);
  }
}

SpringSnapshot SegmentedControlState::snapshotOf(const SpringItem& item) {
  return {item.value(), item.target(), springItemVelocity(item), item.isMoving(), item.preset()};
}

void SegmentedControlState::changed() {
  if (onValues_) onValues_();
}

// Passing the old selection through setSelectedIndex again fits it to the new count and moves the
// pill if its target differs.
void SegmentedControlState::setCount(int count) {
  count_ = std::max(count, 0);
  updateLeans();
  setSelectedIndex(selected_);
}

void SegmentedControlState::setSelectedIndex(int index) {
  selected_ = segmentedIndexAt(index, std::max(count_, 1));
  // While a pointer is down only the index is stored; a cancelled press then returns the pill to
  // it.
  if (pointerActive()) return;
  if (position_.currentTarget() != selected_)
    retargetSpringItem(position_, segmentedSprings().settle, selected_);
}

// The springs hold positions in segments, so a new width needs no retargeting.
void SegmentedControlState::setTrackWidth(double width) { trackWidth_ = std::max(width, 0.0); }

SegmentedSlots SegmentedControlState::slotTable() const {
  return segmentedSlots(count_, trackWidth_ - 2 * kSegmentedTrackPadding);
}

double SegmentedControlState::positionAt(double x) const {
  return segmentedPositionAt(x, trackWidth_, slotTable(), count_, rightToLeft_);
}

bool SegmentedControlState::pointerDown(int pointerId, double x, bool primaryButton) {
  if (!primaryButton || pointerActive() || count_ <= 0) return false;
  const SegmentedSprings& s = segmentedSprings();
  pointerId_ = pointerId;
  velocity_.reset();
  velocity_.add(frames_->clock().monotonic(), x);
  retargetSpringItem(hoverOpacity_, s.hoverOpacity, 0);
  retargetSpringItem(lift_, s.liftPress, 1);
  pressedIndex_ = segmentedIndexAt(positionAt(x), count_);
  dragStartX_ = x;
  dragging_ = false;
  // A press that begins while the pill is still coming home calls off the pending lowering of
  // press_.
  settleArmed_ = false;
  retargetSpringItem(press_, s.press, 1);
  jumpSpringItem(releaseGlow_, 0);
  retargetSpringItem(pressGlow_, s.glowUp, 1);
  retargetSpringItem(position_, s.settle, pressedIndex_);
  return true;
}

void SegmentedControlState::pointerMove(int pointerId, double x) {
  // With no pointer down the optional is empty and differs from every id, so stray moves stop here
  // too.
  if (pointerId_ != pointerId) return;
  velocity_.add(frames_->clock().monotonic(), x);
  // Once set, dragging_ lasts until the press ends, even if the pointer returns to its start. With
  // a slop of 18 px, a press at 100 starts dragging at 118 or 82.
  if (!dragging_ && std::abs(x - dragStartX_) >= kSegmentedDragSlop) dragging_ = true;
  if (!dragging_) return;
  const SegmentedSprings& s = segmentedSprings();
  retargetSpringItem(trackStretch_, s.stretchDrag, segmentedTrackStretch(x, trackWidth_));
  const double p = positionAt(x);
  retargetSpringItem(position_, s.drag, p);
  // Must be set before updateLeans, which reads it for the lean targets.
  dragPosition_ = p;
  updateLeans();
  const int index = segmentedIndexAt(p, count_);
  if (index != pressedIndex_) {
    pressedIndex_ = index;
    if (onFeedback_) onFeedback_();
  }
}

void SegmentedControlState::pointerUp(int pointerId, double x) {
  if (pointerId_ != pointerId) return;
  velocity_.add(frames_->clock().monotonic(), x);
  if (dragging_) {
    // Lands from where the pill is drawn, which can trail the pointer, plus the release speed.
    // Without a drag this is skipped and the segment chosen on the press stands.
    const int landed =
        segmentedFlickIndex(position_.value(), velocity_.velocity(), slotTable().slotWidth,
                            pressedIndex_, count_, rightToLeft_);
    if (landed != pressedIndex_) {
      pressedIndex_ = landed;
      if (onFeedback_) onFeedback_();
    }
  }
  endPress(true);
}

void SegmentedControlState::pointerCancel(int pointerId) {
  if (pointerId_ != pointerId) return;
  endPress(false);
}

void SegmentedControlState::cancelActivePointer() {
  if (pointerActive()) endPress(false);
}

// Shared end of a press: with report the pill goes to pressedIndex_ and the owner is told,
// otherwise it returns to selected_ silently. The pointer id is cleared first because the settle
// check and setSelectedIndex both ask whether a pointer is active.
void SegmentedControlState::endPress(bool report) {
  const SegmentedSprings& s = segmentedSprings();
  const int target = report ? pressedIndex_ : selected_;
  pointerId_.reset();
  dragging_ = false;
  dragPosition_.reset();
  updateLeans();
  retargetSpringItem(position_, s.settle, target);
  retargetSpringItem(pressGlow_, s.glowDown, 0);
  retargetSpringItem(releaseGlow_, s.glowDown, 1);
  retargetSpringItem(trackStretch_, s.stretchBack, 0);
  retargetSpringItem(lift_, s.liftPress, hovering_ ? kHoverLift : 0);
  // The press stays up until the pill is home; the settle check lowers it.
  settleArmed_ = true;
  // Checked at once because a tap on the selected segment may leave the pill already home, with no
  // further position change to trigger it.
  settleCheck();
  if (report && onChanged_) onChanged_(pressedIndex_);
}

void SegmentedControlState::hoverMove(double x) {
  if (pointerActive() || count_ <= 0) return;
  const SegmentedSprings& s = segmentedSprings();
  const double p = positionAt(x);
  const bool entering = !hovering_;
  hovering_ = true;
  // A fully faded highlight appears directly under the pointer; one still visible glides there
  // instead of jumping.
  if (hoverOpacity_.value() == 0 && !hoverOpacity_.isMoving())
    jumpSpringItem(hoverPosition_, p);
  else
    retargetSpringItem(hoverPosition_, s.hoverPosition, p);
  if (hoverOpacity_.currentTarget() != 1) retargetSpringItem(hoverOpacity_, s.hoverOpacity, 1);
  if (entering || lift_.currentTarget() != kHoverLift)
    retargetSpringItem(lift_, s.liftHover, kHoverLift);
  // Over the selected segment the pill leans off centre: with segment 1 selected and the pointer
  // at 1.4, the target is 1 + 0.4 × kSegmentedHoverPull. Over another segment it goes back to the
  // centre.
  if (segmentedIndexAt(p, count_) == selected_)
    retargetSpringItem(position_, s.hoverRetarget,
                       selected_ + (p - selected_) * kSegmentedHoverPull);
  else if (position_.currentTarget() != selected_)
    retargetSpringItem(position_, s.hoverRetarget, selected_);
}

void SegmentedControlState::hoverExit() {
  if (!hovering_) return;
  // Cleared even during a press, so that endPress later lowers the lift to 0 and not to the hover
  // level.
  hovering_ = false;
  if (pointerActive()) return;
  const SegmentedSprings& s = segmentedSprings();
  retargetSpringItem(hoverOpacity_, s.hoverOpacity, 0);
  retargetSpringItem(position_, s.hoverRetarget, selected_);
  retargetSpringItem(lift_, s.liftHover, 0);
}

void SegmentedControlState::settleCheck() {
  if (!shouldSettle(settleArmed_, pointerActive(), press_.value(), snapshotOf(position_))) return;
  // Disarmed before the retarget, so each release lowers the press once even if the spring's
  // listener runs this check again.
  settleArmed_ = false;
  retargetSpringItem(press_, springFromDurationAndBounce(Millis(kSettleDurationMs), kSettleBounce),
                     0);
}

void SegmentedControlState::stretchUpdate() {
  if (const auto next = stretchRetarget(snapshotOf(position_), snapshotOf(speedStretch_)))
    retargetSpringItem(speedStretch_, kStretchSpring, *next);
}

void SegmentedControlState::liftedUpdate() {
  const bool lifted = indicatorLifted(press_.value());
  if (lifted != lifted_) lifted_ = lifted;
}

bool SegmentedControlState::moving() const {
  for (const SpringItem* item : {&position_, &press_, &lift_, &trackStretch_, &speedStretch_,
                                 &hoverOpacity_, &hoverPosition_, &pressGlow_, &releaseGlow_})
    if (item->isMoving()) return true;
  for (const auto& lean : leans_)
    if (lean->isMoving()) return true;
  return false;
}

void SegmentedControlState::settleNow() {
  // Without a pointer the pill goes to the exact selected index, dropping any hover pull. It moves
  // before the others because its listener can give speedStretch_ a new target, which the loop
  // below then reaches.
  jumpSpringItem(position_, pointerActive() ? position_.currentTarget() : selected_);
  for (SpringItem* item : {&press_, &lift_, &trackStretch_, &speedStretch_, &hoverOpacity_,
                           &hoverPosition_, &pressGlow_, &releaseGlow_})
    jumpSpringItem(*item, item->currentTarget());
  for (auto& lean : leans_) jumpSpringItem(*lean, lean->currentTarget());
  // A release waiting for the pill to come home lowers it now.
  if (settleArmed_ && !pointerActive()) jumpSpringItem(press_, 0);
  settleArmed_ = false;
}

}  // namespace vusk::ui
