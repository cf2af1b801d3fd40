#pragma once

// The glass segmented control's input and motion for QML: it takes the pointer (mouse, touch,
// hover) over the control, runs SegmentedControlState on the window's frames and publishes the
// values the control draws from: the slot table, the track's rectangle, the pill's rectangle
// and lift, the hover highlight and the label fit. It draws nothing itself.
//
//   GlassSegmentedMotion {
//     id: motion; anchors.fill: parent; count: tabs.length; selectedIndex: control.selectedIndex
//     onActivated: (index) => control.activated(index)
//   }

#include <QtQml/qqmlregistration.h>
#include <QRectF>
#include <QVariantList>
#include <memory>

#include "ui_kit/glass/segmented_control.h"
#include "ui_kit/motion/motion_items.h"

namespace vusk::ui {

class GlassSegmentedMotion : public FrameBoundItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count WRITE setCount NOTIFY inputsChanged)
  Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY inputsChanged)
  Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY inputsChanged)
  // The widest label at the unscaled label style (measured by the control).
  Q_PROPERTY(double widestLabel READ widestLabel WRITE setWidestLabel NOTIFY inputsChanged)
  // The unscaled label style's pixel size (the text scale's share in it).
  Q_PROPERTY(double labelSize READ labelSize WRITE setLabelSize NOTIFY inputsChanged)

  Q_PROPERTY(double inset READ inset NOTIFY valuesChanged)
  Q_PROPERTY(double pillWidth READ pillWidth NOTIFY valuesChanged)
  Q_PROPERTY(double slotWidth READ slotWidth NOTIFY valuesChanged)
  Q_PROPERTY(double labelScale READ labelScale NOTIFY valuesChanged)
  Q_PROPERTY(bool labelOverflow READ labelOverflow NOTIFY valuesChanged)
  Q_PROPERTY(double position READ position NOTIFY valuesChanged)
  Q_PROPERTY(double press READ press NOTIFY valuesChanged)
  Q_PROPERTY(double lift READ lift NOTIFY valuesChanged)
  Q_PROPERTY(double trackStretch READ trackStretch NOTIFY valuesChanged)
  Q_PROPERTY(double speedStretch READ speedStretch NOTIFY valuesChanged)
  Q_PROPERTY(double hoverOpacity READ hoverOpacity NOTIFY valuesChanged)
  Q_PROPERTY(double hoverPosition READ hoverPosition NOTIFY valuesChanged)
  Q_PROPERTY(double pressGlow READ pressGlow NOTIFY valuesChanged)
  Q_PROPERTY(double releaseGlow READ releaseGlow NOTIFY valuesChanged)
  Q_PROPERTY(bool lifted READ lifted NOTIFY valuesChanged)
  Q_PROPERTY(bool dragging READ dragging NOTIFY valuesChanged)
  Q_PROPERTY(int pressedIndex READ pressedIndex NOTIFY valuesChanged)
  // The track within the item (grown by the lift, moved by the stretch).
  Q_PROPERTY(QRectF trackRect READ trackRect NOTIFY valuesChanged)
  // The pill within the track's padding box (its origin at the track's top-left + 4).
  Q_PROPERTY(QRectF pillRect READ pillRect NOTIFY valuesChanged)
  // The hover highlight's left edge within the padding box.
  Q_PROPERTY(double highlightLeft READ highlightLeft NOTIFY valuesChanged)
  // Each segment's lean towards a running drag, in segments (its tile moves by that many slots).
  Q_PROPERTY(QVariantList itemLeans READ itemLeans NOTIFY valuesChanged)
  // A spring still moves (for tests: a still control asks for no frames).
  Q_PROPERTY(bool moving READ moving NOTIFY valuesChanged)

 public:
  explicit GlassSegmentedMotion(QQuickItem* parent = nullptr);
  ~GlassSegmentedMotion() override;

  int count() const { return count_; }
  void setCount(int n);
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int i);
  bool rightToLeft() const { return rightToLeft_; }
  void setRightToLeft(bool v);
  double widestLabel() const { return widestLabel_; }
  void setWidestLabel(double w);
  double labelSize() const { return labelSize_; }
  void setLabelSize(double size);

  double inset() const { return slotTable().inset; }
  double pillWidth() const { return slotTable().pillWidth; }
  double slotWidth() const { return slotTable().slotWidth; }
  double labelScale() const;
  bool labelOverflow() const;
  double position() const { return state_ ? state_->position() : selected_; }
  double press() const { return state_ ? state_->press() : 0; }
  double lift() const { return state_ ? state_->lift() : 0; }
  double trackStretch() const { return state_ ? state_->trackStretch() : 0; }
  double speedStretch() const { return state_ ? state_->speedStretch() : 0; }
  double hoverOpacity() const { return state_ ? state_->hoverOpacity() : 0; }
  double hoverPosition() const { return state_ ? state_->hoverPosition() : selected_; }
  double pressGlow() const { return state_ ? state_->pressGlow() : 0; }
  double releaseGlow() const { return state_ ? state_->releaseGlow() : 1; }
  bool lifted() const { return state_ && state_->lifted(); }
  bool dragging() const { return state_ && state_->dragging(); }
  int pressedIndex() const { return state_ ? state_->pressedIndex() : selected_; }
  QRectF trackRect() const;
  QRectF pillRect() const;
  double highlightLeft() const;
  bool moving() const { return state_ && state_->moving(); }
  QVariantList itemLeans() const;

  // Every value where it would come to rest (pictures of a still control).
  Q_INVOKABLE void settleNow();
  // The segment under `x` (from the control's left edge).
  Q_INVOKABLE int indexAt(double x) const;
  // Whether a label of unscaled width `labelWidth` is still cut at the label scale.
  Q_INVOKABLE bool labelOverflows(double labelWidth) const;

 signals:
  void inputsChanged();
  void valuesChanged();
  // A press ended on `index` (the owner sets the selected index).
  void activated(int index);
  // The segment under a drag or a flick changed (the selection click).
  void selectionFeedback();

 protected:
  void attach(FrameTicker& ticker) override;
  void detach() override;
  void geometryChange(const QRectF& next, const QRectF& previous) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseUngrabEvent() override;
  void touchEvent(QTouchEvent* event) override;
  void touchUngrabEvent() override;
  void hoverEnterEvent(QHoverEvent* event) override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void hoverLeaveEvent(QHoverEvent* event) override;

 private:
  SegmentedSlots slotTable() const;
  static constexpr int kMousePointer = -1;

  std::unique_ptr<SegmentedControlState> state_;
  int count_ = 0;
  int selected_ = 0;
  bool rightToLeft_ = false;
  double widestLabel_ = 0;
  double labelSize_ = kSegmentedLabelSize;
};

}  // namespace vusk::ui
