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
  // Called whenever one more frame is wanted: when the first ticker starts and after every
  // frame in which a ticker still runs.
  void setFrameRequest(std::function<void()> request) { request_ = std::move(request); }
  // One frame: every running ticker is told its elapsed time.
  void frame();
  // A ticker runs.
  bool wantsFrames() const { return !running_.empty(); }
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

// One per-frame callback, told the seconds since its start on every frame while it runs.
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

 private:
  friend class FrameTicker;
  void tick(Millis now);

  FrameTicker* frames_;
  std::function<void(double)> onTick_;
  Millis started_{0};
  bool active_ = false;
};

}  // namespace vusk::ui
