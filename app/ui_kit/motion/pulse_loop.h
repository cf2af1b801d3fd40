#pragma once

// The endlessly repeating controllers of the connect controls, and the rules that start and
// stop the orb's from the connection status (the connect buttons' loops are MotionLoop items
// whose running follows their look's rule). A loop's ticker runs only while it repeats.

#include <functional>
#include <vector>

#include "ui_kit/motion/frame_ticker.h"

namespace vusk::ui {

class PulseLoop {
 public:
  // `forthAndBack`: 0 → 1 → 0 (each way one period); otherwise 0 → 1, then again from 0.
  PulseLoop(FrameTicker& frames, Millis period, bool forthAndBack = false);
  PulseLoop(const PulseLoop&) = delete;
  PulseLoop& operator=(const PulseLoop&) = delete;

  double value() const { return value_; }
  bool isRunning() const { return ticker_.isActive(); }
  Millis period() const { return period_; }
  // The least time between two steps of the value (0: every frame).
  void setSpan(Millis span) { ticker_.setSpan(span); }

  // Repeats from where the value is (a running loop goes on undisturbed).
  void repeat();
  // Stops where it is.
  void stop();
  // Stops and jumps to 0.
  void reset();

  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

 private:
  void tick(double elapsed);
  void setValue(double v);

  Millis period_;
  bool forthAndBack_;
  double value_ = 0;
  double startPhase_ = 0;  // on the cycle 0 … 2 when forth and back, 0 … 1 otherwise
  bool goingBack_ = false;
  std::vector<std::function<void()>> listeners_;
  Ticker ticker_;
};

// The connection status as the loops read it.
struct LoopStatus {
  bool on = false;         // the user's intent
  bool switching = false;  // the real state differs from the intent
  bool busy = false;       // another operation blocks the control
  bool operator==(const LoopStatus&) const = default;
};

// The orb: breathing (2.6 s) while on, steady and not busy, otherwise stopped at 0; activity
// (1.4 s) while switching or busy, otherwise stopped where it is. Called on every change of the
// orb's inputs; a loop already running is left alone, so a cycle never restarts.
bool orbBreathes(const LoopStatus& s);
bool orbActive(const LoopStatus& s);
void updateSpringTickers(PulseLoop& breathing, PulseLoop& activity, const LoopStatus& s);

inline constexpr Millis kOrbBreathingPeriod{2600};
inline constexpr Millis kOrbActivityPeriod{1400};

}  // namespace vusk::ui
