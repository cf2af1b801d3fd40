/*
 * Connects Qt Quick's mouse, touch and hover events to a SegmentedControlState and turns its
 * spring values into rectangles for QML. The state exists only between attach and detach; the item
 * keeps the inputs itself, hands them to each new state, and answers with resting values when
 * there is none. Events go into the state, whose callbacks come back as signals, and valuesChanged
 * makes QML read the geometry again. A finished press only emits activated: the selection changes
 * when the owner writes selectedIndex.
 */
#include "ui_kit/glass/segmented_control_item.h"

#include <QEventPoint>
#include <QMouseEvent>
#include <QTouchEvent>

#include "ui_kit/glass/pill_geometry.h"

namespace vusk::ui {

GlassSegmentedMotion::GlassSegmentedMotion(QQuickItem* parent) : FrameBoundItem(parent) {
  // All buttons are accepted so that other presses reach mousePressEvent, which ignores them
  // explicitly.
  setAcceptedMouseButtons(Qt::AllButtons);
  setAcceptTouchEvents(true);
  setAcceptHoverEvents(true);
}

GlassSegmentedMotion::~GlassSegmentedMotion() = default;

QVariantList GlassSegmentedMotion::itemLeans() const {
  QVariantList leans;
  for (int i = 0; i < count_; ++i) leans.append(state_ ? state_->itemLean(i) : 0.0);
  return leans;
}

// Replays the stored inputs into a fresh state. The closing signal is needed because the getters
// switch here from their resting values to the state's.
void GlassSegmentedMotion::attach(FrameTicker& ticker) {
  state_ = std::make_unique<SegmentedControlState>(ticker, count_, selected_);
  state_->setTrackWidth(width());
  state_->setRightToLeft(rightToLeft_);
  state_->setOnChanged([this](int index) { emit activated(index); });
  state_->setOnSelectionFeedback([this] { emit selectionFeedback(); });
  state_->setOnValues([this] { emit valuesChanged(); });
  emit valuesChanged();
}

// A press in progress ends without activated. The signal makes QML read the resting values the
// getters now return.
void GlassSegmentedMotion::detach() {
  state_.reset();
  emit valuesChanged();
}

void GlassSegmentedMotion::setCount(int n) {
  if (n == count_) return;
  count_ = n;
  // The state is updated before the signals, so handlers that read values back already see the new
  // count.
  if (state_) state_->setCount(n);
  emit inputsChanged();
  emit valuesChanged();
}

void GlassSegmentedMotion::setSelectedIndex(int i) {
  if (i == selected_) return;
  selected_ = i;
  if (state_) state_->setSelectedIndex(i);
  emit inputsChanged();
}

// Only the mapping between pixels and segments is mirrored; the springs keep counting segments in
// logical order.
void GlassSegmentedMotion::setRightToLeft(bool v) {
  if (v == rightToLeft_) return;
  rightToLeft_ = v;
  if (state_) state_->setRightToLeft(v);
  emit inputsChanged();
  emit valuesChanged();
}

void GlassSegmentedMotion::setWidestLabel(double w) {
  if (w == widestLabel_) return;
  widestLabel_ = w;
  emit inputsChanged();
  emit valuesChanged();
}

void GlassSegmentedMotion::setLabelSize(double size) {
  if (size == labelSize_) return;
  labelSize_ = size;
  emit inputsChanged();
  emit valuesChanged();
}

void GlassSegmentedMotion::geometryChange(const QRectF& next, const QRectF& previous) {
  FrameBoundItem::geometryChange(next, previous);
  if (state_) state_->setTrackWidth(next.width());
  // Height matters as well as width, since the track and pill rectangles use both; a mere move of
  // the item changes no value.
  if (next.size() != previous.size()) emit valuesChanged();
}

// Computed from the item's own width so that it works without a state. It must match
// SegmentedControlState::slotTable, or the drawn slots and the pointer's segments would drift
// apart.
SegmentedSlots GlassSegmentedMotion::slotTable() const {
  return segmentedSlots(count_, width() - 2 * kSegmentedTrackPadding);
}

double GlassSegmentedMotion::labelScale() const {
  return segmentedLabelFit(slotTable().slotWidth, widestLabel_, labelSize_).scale;
}

bool GlassSegmentedMotion::labelOverflow() const {
  return segmentedLabelFit(slotTable().slotWidth, widestLabel_, labelSize_).overflow;
}

QRectF GlassSegmentedMotion::trackRect() const {
  return segmentedTrackRect(width(), height(), lift(), trackStretch());
}

QRectF GlassSegmentedMotion::pillRect() const {
  const SegmentedSlots s = slotTable();
  // An item lower than twice the padding gets a height of 0 and not a negative one.
  const double inner = std::max(height() - 2 * kSegmentedTrackPadding, 0.0);
  QRectF r =
      glassIndicatorRect(inner, press(), s.slotWidth, position(), speedStretch(), s.pillWidth);
  r.translate(s.inset, 0);
  if (rightToLeft_) {
    const double w = width() - 2 * kSegmentedTrackPadding;
    // Mirrors the pill inside the padding box: with w = 200, a pill from 10 to 60 starts at 200 −
    // 60 = 140 and ends at 190.
    r = QRectF(w - r.right(), r.top(), r.width(), r.height());
  }
  return r;
}

double GlassSegmentedMotion::highlightLeft() const {
  const double left = segmentedHighlightLeft(slotTable(), hoverPosition());
  if (!rightToLeft_) return left;
  // The mirrored left edge is the old right edge's distance from the far side, hence the extra
  // pill width: 200 − 10 − 50 = 140.
  return width() - 2 * kSegmentedTrackPadding - left - slotTable().pillWidth;
}

void GlassSegmentedMotion::settleNow() {
  if (state_) state_->settleNow();
}

// Uses the same conversion as a press, so both name the same segment for the same x.
int GlassSegmentedMotion::indexAt(double x) const {
  return segmentedIndexAt(segmentedPositionAt(x, width(), slotTable(), count_, rightToLeft_),
                          count_);
}

bool GlassSegmentedMotion::labelOverflows(double labelWidth) const {
  return segmentedLabelOverflows(slotTable().slotWidth, labelWidth, labelScale());
}

void GlassSegmentedMotion::mousePressEvent(QMouseEvent* event) {
  const bool primary = event->button() == Qt::LeftButton;
  // A refused press is ignored so that Qt can offer it to items below.
  if (!state_ || !state_->pointerDown(kMousePointer, event->position().x(), primary)) {
    event->ignore();
    return;
  }
  event->accept();
}

void GlassSegmentedMotion::mouseMoveEvent(QMouseEvent* event) {
  if (state_) state_->pointerMove(kMousePointer, event->position().x());
}

void GlassSegmentedMotion::mouseReleaseEvent(QMouseEvent* event) {
  if (state_) state_->pointerUp(kMousePointer, event->position().x());
}

// After a completed release the id is already cleared, so a late ungrab cancels nothing.
void GlassSegmentedMotion::mouseUngrabEvent() {
  if (state_) state_->pointerCancel(kMousePointer);
}

void GlassSegmentedMotion::touchEvent(QTouchEvent* event) {
  if (!state_) {
    event->ignore();
    return;
  }
  bool any = false;
  for (qsizetype i = 0; i < event->pointCount(); ++i) {
    QEventPoint& point = event->point(i);
    const int id = point.id();
    const double x = point.position().x();
    // Read before the switch, because a release clears the active pointer and must still be
    // accepted.
    bool mine = state_->pointerActive() && !(point.state() == QEventPoint::Pressed);
    switch (point.state()) {
      case QEventPoint::Pressed:
        if (state_->pointerDown(id, x)) {
          // The grab keeps this finger's later updates and its release coming here when it slides
          // off the control.
          event->setExclusiveGrabber(point, this);
          mine = true;
        }
        break;
      case QEventPoint::Updated:
        state_->pointerMove(id, x);
        break;
      case QEventPoint::Released:
        state_->pointerUp(id, x);
        break;
      default:
        break;
    }
    // A point this control did not take (a second finger) is left for others, without
    // touching the one it holds.
    point.setAccepted(mine);
    any = any || mine;
  }
  event->setAccepted(any);
}

void GlassSegmentedMotion::touchUngrabEvent() {
  // The grab went elsewhere: whatever pointer is down ends without choosing.
  if (state_) state_->cancelActivePointer();
}

// Entering needs no handling of its own: hoverMove recognises the first move by its hovering flag.
void GlassSegmentedMotion::hoverEnterEvent(QHoverEvent* event) {
  if (state_) state_->hoverMove(event->position().x());
}

void GlassSegmentedMotion::hoverMoveEvent(QHoverEvent* event) {
  if (state_) state_->hoverMove(event->position().x());
}

void GlassSegmentedMotion::hoverLeaveEvent(QHoverEvent*) {
  if (state_) state_->hoverExit();
}

}  // namespace vusk::ui
