#pragma once

// Tells the boot log whether the first frame was built and rasterised; after 8 s without a
// rasterised frame it says so once (a blank window caused by the GPU or its driver). It never
// stops or restarts anything.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/clock.h"

class QQuickWindow;

namespace vusk::shell {

class FirstFrameWatchdog {
 public:
  static constexpr Millis kLimit{8000};

  explicit FirstFrameWatchdog(Clock& clock) : clock_(clock) {}
  ~FirstFrameWatchdog();
  FirstFrameWatchdog(const FirstFrameWatchdog&) = delete;
  FirstFrameWatchdog& operator=(const FirstFrameWatchdog&) = delete;

  // Starts the 8 s timer.
  void arm();
  // Listens to the window's frames (once each).
  void attach(QQuickWindow* window);

  // After the first frame's layout, before its scene is synchronised: "main:first-layout".
  void onFirstLayout();
  // After the first frame: "main:first-frame".
  void onFirstFrame();
  // A frame-timing report (raster times in microseconds): the first non-empty one logs
  // "main:first-frame-rasterized" with "rasterMs=" and one decimal; later ones change nothing.
  void onFirstRasterizedFrame(const std::vector<qint64>& rasterMicros);
  void noFrameWatchdog();

  bool built() const { return built_; }
  bool rasterized() const { return rasterized_; }

 private:
  Clock& clock_;
  bool laidOut_ = false;
  bool built_ = false;
  bool rasterized_ = false;
  std::optional<Clock::TimerId> timer_;
  std::vector<QMetaObject::Connection> connections_;
  // Set on the render thread between the start and the end of a frame's rendering.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<std::atomic<qint64>> renderStartedNs_ = std::make_shared<std::atomic<qint64>>(0);
};

}  // namespace vusk::shell
