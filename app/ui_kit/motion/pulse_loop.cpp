/*
 * Turns the seconds a ticker has run into a value that cycles between 0 and 1, and tells listeners
 * when it moves. Each start saves the phase the value stands at, and ticks add elapsed time over
 * the period to it, so a stopped loop goes on from its place. The status rules at the end drive
 * two such loops on conditions that exclude each other.
 */
#include "ui_kit/motion/pulse_loop.h"

#include <cmath>

namespace vusk::ui {

PulseLoop::PulseLoop(FrameTicker& frames, Millis period, bool forthAndBack)
    : period_(period),
      forthAndBack_(forthAndBack),
      ticker_(frames, [this](double e) { tick(e); }) {}

void PulseLoop::repeat() {
  if (ticker_.isActive()) return;
  // A value of 0.3 on the way back is phase 1.7; 0.2 of a period later the phase is 1.9 and the
  // value 0.1.
  startPhase_ = forthAndBack_ && goingBack_ ? 2 - value_ : value_;
  ticker_.start();
}

void PulseLoop::stop() { ticker_.stop(); }

void PulseLoop::reset() {
  ticker_.stop();
  goingBack_ = false;
  setValue(0);
}

void PulseLoop::tick(double elapsed) {
  const double periodSeconds = std::chrono::duration<double>(period_).count();
  const double turns = periodSeconds > 0 ? elapsed / periodSeconds : 0;
  if (forthAndBack_) {
    const double phase = std::fmod(startPhase_ + turns, 2.0);
    goingBack_ = phase > 1;
    setValue(goingBack_ ? 2 - phase : phase);
  } else {
    setValue(std::fmod(startPhase_ + turns, 1.0));
  }
}

void PulseLoop::setValue(double v) {
  if (v == value_) return;
  value_ = v;
  // A listener may add another one, which could move the vector's storage, so the loop walks a
  // copy.
  const auto listeners = listeners_;
  for (const auto& l : listeners) l();
}

bool orbBreathes(const LoopStatus& s) { return s.on && !s.switching && !s.busy; }
bool orbActive(const LoopStatus& s) { return s.switching || s.busy; }

void updateSpringTickers(PulseLoop& breathing, PulseLoop& activity, const LoopStatus& s) {
  if (orbBreathes(s)) {
    if (!breathing.isRunning()) breathing.repeat();
  } else {
    breathing.reset();
  }
  if (orbActive(s)) {
    if (!activity.isRunning()) activity.repeat();
  } else {
    activity.stop();
  }
}

}  // namespace vusk::ui
