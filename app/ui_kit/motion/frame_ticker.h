#pragma once

// Per-frame callbacks for the kit's motion. A FrameTicker hands every running Ticker the time
// since it started, read from the injected clock, once per frame; it asks for a frame only
// while a ticker runs, so a still screen draws nothing. In the app a window drives it (see
// window_frames.h); tests call frame() after moving a virtual clock.

#include <functional>
#include <vector>

#include "foundation/clock.h"

namespace vusk::ui {

class Ticker;

class FrameTicker {
 public:
  explicit FrameTicker(Clock& clock) : clock_(&clock) {}
  FrameTicker(const FrameTicker&) = delete;
  FrameTicker& operator=(const FrameTicker&) = delete;
  ~FrameTicker();

  Clock& clock() const { return *clock_; }
  // Called whenever one more frame is wanted: when a ticker starts and after every frame in
  // which a ticker still runs.
  void setFrameRequest(std::function<void()> request) { request_ = std::move(request); }
  // One frame: every running ticker is told its elapsed time.
  void frame();
  // A ticker runs.
  bool wantsFrames() const { return !running_.empty(); }
  // How long after `now` the first running ticker is due (0: on the next frame).
  Millis dueIn(Millis now) const;
  int framesRequested() const { return framesRequested_; }

 private:
  friend class Ticker;
  void add(Ticker* ticker);
  void remove(Ticker* ticker);
  void requestFrame();
  bool isRunning(const Ticker* ticker) const;

  Clock* clock_;
  std::function<void()> request_;
  std::vector<Ticker*> running_;
  int framesRequested_ = 0;
};

// One per-frame callback, told the seconds since its start on every frame while it runs, or
// with a span set, on the first frame at least that span after its last tick (a slow motion
// looks the same sampled less often, and its window draws less).
class Ticker {
 public:
  Ticker(FrameTicker& frames, std::function<void(double elapsedSeconds)> onTick)
      : frames_(&frames), onTick_(std::move(onTick)) {}
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;
  ~Ticker() { stop(); }

  void start();
  void stop();
  bool isActive() const { return active_; }
  void setSpan(Millis span) { span_ = span; }
  Millis span() const { return span_; }

 private:
  friend class FrameTicker;
  void tick(Millis now);
  Millis dueIn(Millis now) const;

  FrameTicker* frames_;
  std::function<void(double)> onTick_;
  Millis started_{0};
  Millis span_{0};
  Millis lastTick_{0};
  bool ticked_ = false;
  bool active_ = false;
};

}  // namespace vusk::ui
