#pragma once

// The kit's motion for QML: a repeating loop and the connect orb's two loops. Each runs on the
// frames of the window it is shown in (WindowFrames) and asks for frames only while it moves.
// None of them draws anything.
//
//   MotionLoop { id: breath; period: 2600; forthAndBack: true; running: look.isStarted }
//   Rectangle { opacity: 0.3 + 0.14 * breath.value }

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <memory>

#include "ui_kit/motion/pulse_loop.h"
#include "ui_kit/motion/window_frames.h"

namespace vusk::ui {

// Follows the window the item is shown in; attach() gets its ticker, detach() comes before the
// ticker goes (a window change or the window's end).
class FrameBoundItem : public QQuickItem {
  Q_OBJECT
 public:
  explicit FrameBoundItem(QQuickItem* parent = nullptr);
  ~FrameBoundItem() override;

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void componentComplete() override;
  virtual void attach(FrameTicker& ticker) = 0;
  virtual void detach() = 0;
  bool attached() const { return frames_ != nullptr; }

 private:
  void follow(QQuickWindow* window);
  QPointer<WindowFrames> frames_;
  QMetaObject::Connection gone_;
};

// A repeating loop: `value` runs 0 → 1 over `period` ms, again and again, while `running`;
// with `forthAndBack` it runs 0 → 1 → 0. Stopping jumps back to 0, or with `holdOnStop` stays
// where it is; starting again goes on from the value it has. With `frameSpan` (ms) the value
// steps at most that often, for a motion slow enough to look the same.
class MotionLoop : public FrameBoundItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY periodChanged)
  Q_PROPERTY(int frameSpan READ frameSpan WRITE setFrameSpan NOTIFY periodChanged)
  Q_PROPERTY(bool forthAndBack READ forthAndBack WRITE setForthAndBack NOTIFY periodChanged)
  Q_PROPERTY(bool holdOnStop READ holdOnStop WRITE setHoldOnStop NOTIFY periodChanged)
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  Q_PROPERTY(double value READ value NOTIFY valueChanged)
  // The loop's ticker runs (false before the item is in a window).
  Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)
 public:
  explicit MotionLoop(QQuickItem* parent = nullptr);
  int period() const { return period_; }
  void setPeriod(int ms);
  int frameSpan() const { return frameSpan_; }
  void setFrameSpan(int ms);
  bool forthAndBack() const { return forthAndBack_; }
  void setForthAndBack(bool v);
  bool holdOnStop() const { return holdOnStop_; }
  void setHoldOnStop(bool v);
  bool running() const { return running_; }
  void setRunning(bool v);
  double value() const { return loop_ ? loop_->value() : value_; }
  bool ticking() const { return loop_ && loop_->isRunning(); }

 signals:
  void periodChanged();
  void runningChanged();
  void valueChanged();
  void tickingChanged();

 protected:
  void attach(FrameTicker& ticker) override;
  void detach() override;

 private:
  void rebuild();
  void apply();
  FrameTicker* ticker_ = nullptr;
  std::unique_ptr<PulseLoop> loop_;
  int period_ = 1000;
  int frameSpan_ = 0;
  bool forthAndBack_ = false;
  bool holdOnStop_ = false;
  bool running_ = false;
  double value_ = 0;
  bool wasTicking_ = false;
};

// The connect orb's loops: `breathing` (2.6 s) while on, steady and not busy, else at 0;
// `activity` (1.4 s) while switching or busy, else held where it stopped. `breathingSpan` (ms)
// is the least time between two steps of the breathing (0: every frame).
class OrbLoops : public FrameBoundItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int breathingSpan READ breathingSpan WRITE setBreathingSpan NOTIFY inputsChanged)
  Q_PROPERTY(bool on READ on WRITE setOn NOTIFY inputsChanged)
  Q_PROPERTY(bool switching READ switching WRITE setSwitching NOTIFY inputsChanged)
  Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY inputsChanged)
  Q_PROPERTY(double breathing READ breathing NOTIFY valuesChanged)
  Q_PROPERTY(double activity READ activity NOTIFY valuesChanged)
  Q_PROPERTY(bool breathingRuns READ breathingRuns NOTIFY valuesChanged)
  Q_PROPERTY(bool activityRuns READ activityRuns NOTIFY valuesChanged)
 public:
  explicit OrbLoops(QQuickItem* parent = nullptr);
  bool on() const { return status_.on; }
  void setOn(bool v);
  bool switching() const { return status_.switching; }
  void setSwitching(bool v);
  bool busy() const { return status_.busy; }
  void setBusy(bool v);
  int breathingSpan() const { return breathingSpan_; }
  void setBreathingSpan(int ms);
  double breathing() const { return breathing_ ? breathing_->value() : 0; }
  double activity() const { return activity_ ? activity_->value() : 0; }
  bool breathingRuns() const { return breathing_ && breathing_->isRunning(); }
  bool activityRuns() const { return activity_ && activity_->isRunning(); }

 signals:
  void inputsChanged();
  void valuesChanged();

 protected:
  void attach(FrameTicker& ticker) override;
  void detach() override;

 private:
  void update(LoopStatus next);
  LoopStatus status_;
  int breathingSpan_ = 0;
  std::unique_ptr<PulseLoop> breathing_;
  std::unique_ptr<PulseLoop> activity_;
};

}  // namespace vusk::ui
