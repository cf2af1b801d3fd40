/*
 * Drives progress values on an injected clock and builds the running indicator and the page
 * entrances on them. An animation keeps at most one pending timer, and each tick moves the
 * progress by the time elapsed and books the next tick until the target is reached. The running
 * indicator turns run-time changes into a switch and a pulse, while a page start plays its
 * entrance once and lets its subclass begin loading a frame later. Timer callbacks capture the
 * bare object, so the destructors cancel what is still pending.
 */
#include "panel_api/screen_actions/page_starts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/controller_seams.h"
#include "foundation/rasteriser.h"
#include "panel/account_holders.h"
#include "panel_api/screen_actions/screen_tasks.h"
#include "state/app_holders.h"

namespace vusk::panel_api {

// The curve is given by a parameter s, not by t, so s is first searched for on the x axis and then
// put into the y axis. Forty halvings narrow s to about 1e-12. Control y values outside [0, 1] can
// carry the result outside that range too, while the early returns keep both ends exact.
double cubicBezierEase(double x1, double y1, double x2, double y2, double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // One coordinate of the Bézier curve whose end points are 0 and 1: the term of the first point
  // vanishes and that of the last is s cubed. With a = 0.25, b = 0.75 and s = 0.5 it gives 0.09375
  // + 0.28125 + 0.125 = 0.5.
  const auto coord = [](double a, double b, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
  };
  // x(s) rises monotonically for control x values in [0, 1]: find s with x(s) = t by halving.
  double lo = 0;
  double hi = 1;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    if (coord(x1, x2, mid) < t)
      lo = mid;
    else
      hi = mid;
  }
  return coord(y1, y2, (lo + hi) / 2);
}

// --- FrameAnimation ---

FrameAnimation::FrameAnimation(Clock& clock, Millis span, std::function<double(double)> curve,
                               std::function<void()> onChange, Millis step)
    : clock_(clock),
      span_(span),
      step_(std::max(step, kAnimationFrame)),
      curve_(std::move(curve)),
      onChange_(std::move(onChange)) {}

FrameAnimation::~FrameAnimation() {
  if (timer_) clock_.cancel(timer_);
}

double FrameAnimation::value() const { return curve_ ? curve_(progress_) : progress_; }

// Leaves a running timer alone, and reports nothing when the clamped value equals the present one.
void FrameAnimation::setProgress(double progress) {
  progress = std::clamp(progress, 0.0, 1.0);
  if (progress == progress_) return;
  progress_ = progress;
  if (onChange_) onChange_();
}

void FrameAnimation::forward() { run(1, false); }
void FrameAnimation::backward() { run(0, false); }

void FrameAnimation::repeat() {
  setProgress(0);
  run(1, true);
}

void FrameAnimation::stop() {
  if (timer_) clock_.cancel(std::exchange(timer_, 0));
  repeating_ = false;
}

// Stopping first keeps a second timer from running beside the old one. An animation already at its
// target books no timer, so animating() stays false.
void FrameAnimation::run(double target, bool repeating) {
  stop();
  target_ = target;
  repeating_ = repeating;
  if (progress_ == target_ && !repeating_) return;
  lastTick_ = clock_.monotonic();
  timer_ = clock_.schedule(loopStep(step_, kAnimationFrame), [this] { tick(); });
}

void FrameAnimation::tick() {
  timer_ = 0;
  const Millis now = clock_.monotonic();
  // The step follows the time really elapsed: 16 ms of a 200 ms span add 0.08, and a late tick
  // adds more, so the duration holds. A zero span covers the whole way in one tick.
  const double step =
      span_.count() > 0 ? static_cast<double>((now - lastTick_).count()) / span_.count() : 1.0;
  lastTick_ = now;
  double next = target_ > progress_ ? progress_ + step : progress_ - step;
  bool done = target_ > progress_ ? next >= target_ : next <= target_;
  if (done && repeating_) {
    // The part beyond 1 is carried into the next round, so 1.004 goes on at 0.004 and the period
    // does not drift.
    next = std::fmod(next, 1.0);
    done = false;
  }
  // Landing exactly on the target is what lets run() compare the two with ==.
  setProgress(done ? target_ : next);
  if (!done) timer_ = clock_.schedule(loopStep(step_, kAnimationFrame), [this] { tick(); });
}

// --- RunningIndicatorState ---

namespace {
// The last control y of 1.275 lifts the eased value above 1 before it settles there; the linear
// progress stays within [0, 1].
double switchCurve(double t) { return cubicBezierEase(0.175, 0.885, 0.32, 1.275, t); }
}  // namespace

RunningIndicatorState::RunningIndicatorState(Clock& clock, state::Container& container,
                                             ConnectGuard& guard, QObject* parent)
    : QObject(parent),
      clock_(clock),
      guard_(guard),
      running_(container.read(holders::runTimeProvider).has_value()),
      switch_(clock, kSwitch, switchCurve, [this] { emit valueChanged(); }),
      pulse_(clock, kPulse, nullptr, [this] { emit pulseChanged(); }) {
  // A session already running is shown at the switch's end position at once, without the 200 ms
  // movement.
  switch_.setProgress(running_ ? 1 : 0);
  if (running_) pulse_.repeat();
  watch_ =
      container.holder(holders::runTimeProvider)
          .listen([this](const std::optional<std::int64_t>&,
                         const std::optional<std::int64_t>& now) { onRunTime(now.has_value()); },
                  true);
}

// The watch ends first, so that no run-time change can book a new frame timer during destruction.
RunningIndicatorState::~RunningIndicatorState() {
  watch_.reset();
  if (frameTimer_) clock_.cancel(frameTimer_);
}

void RunningIndicatorState::setMounted(bool mounted) {
  if (mounted_ == mounted) return;
  mounted_ = mounted;
  emit changed();
}

// What counts is whether a run time exists, so a mere change of its number ends here.
void RunningIndicatorState::onRunTime(bool running) {
  if (running == running_) return;
  running_ = running;
  if (!running) guard_.stopSubscriptionGuard();
  applyRunning(running);
}

// Has no check for an equal value and leaves the plan guard alone, unlike the run-time path.
void RunningIndicatorState::setRunningIndicator(bool running) {
  running_ = running;
  applyRunning(running);
}

void RunningIndicatorState::applyRunning(bool running) {
  if (running) {
    // A pulse already running is not restarted, as repeat() would throw it back to 0.
    if (!pulse_.animating()) pulse_.repeat();
  } else {
    pulse_.stop();
  }
  if (frameTimer_) clock_.cancel(frameTimer_);
  // The switch moves one frame later and reads running_ then, so two changes within 16 ms end in
  // one movement towards the last value.
  frameTimer_ = clock_.schedule(kAnimationFrame, [this] {
    frameTimer_ = 0;
    if (!mounted_) return;
    if (running_)
      switch_.forward();
    else
      switch_.backward();
  });
  if (mounted_) emit changed();
}

// --- page starts ---

namespace {
double entranceCurve(double t) {
  // Decelerating: quick at first, settling at the end.
  const double u = 1 - t;
  // Half of the time already gives 1 - 0.125 = 0.875 of the way.
  return 1 - u * u * u;
}
}  // namespace

PageStart::PageStart(Clock& clock, QObject* parent)
    : QObject(parent),
      clock_(clock),
      entrance_(clock, kEntrance, entranceCurve, [this] { emit entranceChanged(); }) {}

PageStart::~PageStart() {
  if (firstFrame_) clock_.cancel(firstFrame_);
}

void PageStart::setMounted(bool mounted) {
  if (mounted_ == mounted) return;
  mounted_ = mounted;
  emit mountedChanged();
}

void PageStart::start() {
  if (started_) return;
  started_ = true;
  entrance_.forward();
  // Going through the timer also means that the virtual call is not made while start() is still on
  // the stack.
  firstFrame_ = clock_.schedule(kAnimationFrame, [this] {
    firstFrame_ = 0;
    afterFirstFrame();
  });
}

void PageStart::keep(QCoro::Task<void> task) { startKept(pending_, std::move(task)); }

InvitePageStart::InvitePageStart(Clock& clock, FirstLoad firstLoad, QObject* parent)
    : PageStart(clock, parent), firstLoad_(std::move(firstLoad)) {
  // An empty function is refused here, where its caller can see it, and not a frame later inside a
  // timer callback.
  if (!firstLoad_) throw std::invalid_argument("InvitePageStart: no first load");
}

void InvitePageStart::afterFirstFrame() {
  if (firstLoads_ > 0) return;
  // Counted before the load begins, so a load that fails is not tried again here.
  ++firstLoads_;
  keep(firstLoad_());
}

MinePageStart::MinePageStart(Clock& clock, state::Container& container, FirstLoad refreshMinePage,
                             QObject* parent)
    : PageStart(clock, parent), container_(container), refresh_(std::move(refreshMinePage)) {
  if (!refresh_) throw std::invalid_argument("MinePageStart: no page refresh");
}

void MinePageStart::afterFirstFrame() {
  if (!mounted()) return;
  const std::optional<DomainSubscription>& s = container_.read(board::domainSubscriptionProvider);
  // A missing record, a missing plan name and an empty one are treated alike: each leads to the
  // refresh.
  if (s && !s->email.empty() && s->planName && !s->planName->empty()) return;
  ++refreshes_;
  keep(refresh_());
}

}  // namespace vusk::panel_api
