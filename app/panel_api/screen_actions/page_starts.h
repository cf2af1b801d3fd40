#pragma once

// What pages do when they start: the running indicator's state with its 200 ms switch and its
// 2.6 s pulse, and the entrance animation of five pages and the first loads scheduled after their
// first frame. Every animation runs on the injected
// clock, one step per frame.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "panel_api/screen_actions/home_connect.h"
#include "panel_api/user_centre/list_pages.h"

namespace vusk {
class ConnectGuard;
}

namespace vusk::panel_api {

inline constexpr Millis kAnimationFrame{16};

// The cubic Bézier easing through (0, 0), (x1, y1), (x2, y2), (1, 1) at progress t in [0, 1].
double cubicBezierEase(double x1, double y1, double x2, double y2, double t);

// A value driven between 0 and 1 over `span` on the clock, one step per frame (or per `step`, for
// a motion slow enough to look the same with fewer, where a software rasteriser draws the frames:
// foundation/rasteriser.h); `curve` maps the linear progress. Runs forward (towards 1) or
// backward (towards 0) from where it is.
class FrameAnimation {
 public:
  FrameAnimation(Clock& clock, Millis span, std::function<double(double)> curve,
                 std::function<void()> onChange, Millis step = kAnimationFrame);
  ~FrameAnimation();
  FrameAnimation(const FrameAnimation&) = delete;
  FrameAnimation& operator=(const FrameAnimation&) = delete;

  // The eased value.
  double value() const;
  // The linear progress in [0, 1].
  double progress() const { return progress_; }
  bool animating() const { return timer_ != 0; }
  void setProgress(double progress);
  void forward();
  void backward();
  // Repeats forward from 0 until stopped.
  void repeat();
  void stop();

 private:
  void run(double target, bool repeating);
  void tick();

  Clock& clock_;
  Millis span_;
  Millis step_;
  std::function<double(double)> curve_;
  std::function<void()> onChange_;
  double progress_ = 0;
  double target_ = 1;
  bool repeating_ = false;
  Millis lastTick_{0};
  Clock::TimerId timer_ = 0;
};

// Whether a session runs, shown by a 200 ms switch animation (1 running, 0 stopped, with an
// overshooting curve) and a 2.6 s pulse repeating while it runs. It follows the run time of
// the runtime state; when that ends, the plan guard stops.
class RunningIndicatorState : public QObject, public RunningIndicatorSwitch {
  Q_OBJECT
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(double value READ value NOTIFY valueChanged)
  Q_PROPERTY(double pulse READ pulse NOTIFY pulseChanged)
  Q_PROPERTY(bool pulsing READ pulsing NOTIFY changed)
  Q_PROPERTY(bool mounted READ mounted WRITE setMounted NOTIFY changed)
 public:
  static constexpr Millis kSwitch{200};
  static constexpr Millis kPulse{2600};

  // All three outlive the state.
  RunningIndicatorState(Clock& clock, state::Container& container, ConnectGuard& guard,
                        QObject* parent = nullptr);
  ~RunningIndicatorState() override;

  bool running() const { return running_; }
  double value() const { return switch_.value(); }
  double pulse() const { return pulse_.progress(); }
  bool pulsing() const { return pulse_.animating(); }
  bool mounted() const { return mounted_; }
  void setMounted(bool mounted);

  // The status card switches the indicator itself after its own running-state refresh.
  void setRunningIndicator(bool running) override;

 signals:
  void changed();
  void valueChanged();
  void pulseChanged();

 private:
  void onRunTime(bool running);
  void applyRunning(bool running);

  Clock& clock_;
  ConnectGuard& guard_;
  bool running_ = false;
  bool mounted_ = true;
  FrameAnimation switch_;
  FrameAnimation pulse_;
  Clock::TimerId frameTimer_ = 0;
  state::Subscription watch_;
};

// A page's start: its 700 ms entrance animation, and the work it schedules after its first
// frame. The page calls start() once when its state starts.
class PageStart : public QObject {
  Q_OBJECT
  Q_PROPERTY(double entrance READ entrance NOTIFY entranceChanged)
  Q_PROPERTY(bool mounted READ mounted WRITE setMounted NOTIFY mountedChanged)
 public:
  static constexpr Millis kEntrance{700};

  explicit PageStart(Clock& clock, QObject* parent = nullptr);
  ~PageStart() override;

  double entrance() const { return entrance_.value(); }
  bool mounted() const { return mounted_; }
  void setMounted(bool mounted);
  void start();

 signals:
  void entranceChanged();
  void mountedChanged();

 protected:
  // Runs once after the first frame.
  virtual void afterFirstFrame() {}
  void keep(QCoro::Task<void> task);
  Clock& clock() { return clock_; }

 private:
  Clock& clock_;
  FrameAnimation entrance_;
  bool mounted_ = true;
  bool started_ = false;
  Clock::TimerId firstFrame_ = 0;
  std::vector<StartedPtr<bool>> pending_;
};

using FirstLoad = std::function<QCoro::Task<void>()>;

// The invite page: kept alive by its enclosing view, two tabs, and its first load once.
class InvitePageStart : public PageStart {
  Q_OBJECT
  Q_PROPERTY(bool keepAlive READ keepAlive CONSTANT)
  Q_PROPERTY(int tabCount READ tabCount CONSTANT)
 public:
  InvitePageStart(Clock& clock, FirstLoad firstLoad, QObject* parent = nullptr);
  bool keepAlive() const { return true; }
  int tabCount() const { return 2; }
  int firstLoads() const { return firstLoads_; }

 protected:
  void afterFirstFrame() override;

 private:
  FirstLoad firstLoad_;
  int firstLoads_ = 0;
};

// The mine page: when still shown after its first frame, it refreshes unless the current
// subscription already names its e-mail and its plan.
class MinePageStart : public PageStart {
  Q_OBJECT
 public:
  // `container` holds the panel's subscription record and outlives the page.
  MinePageStart(Clock& clock, state::Container& container, FirstLoad refreshMinePage,
                QObject* parent = nullptr);
  int refreshes() const { return refreshes_; }

 protected:
  void afterFirstFrame() override;

 private:
  state::Container& container_;
  FirstLoad refresh_;
  int refreshes_ = 0;
};

// The docs centre, the order history and the tickets list only animate their entrance.
using DocsCenterPageStart = PageStart;
using OrderHistoryPageStart = PageStart;
using TicketsPageStart = PageStart;

}  // namespace vusk::panel_api
