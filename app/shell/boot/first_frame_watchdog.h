#pragma once

// Tells the boot log whether the first frame was built and rasterised; after 8 s without a
// rasterised frame it says so once (a blank window caused by the GPU or its driver). It never
// stops or restarts anything. Once the start has settled (5 s after the first frame) it hands
// the heap's free pages back to the system, once: the start's passing buffers (the splash, the
// QML compiler's work, decoded pictures) are gone by then, but the allocator would keep their
// pages resident for the life of the process.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/clock.h"
#include "foundation/free_heap.h"

class QQuickWindow;

namespace vusk::shell {

class FirstFrameWatchdog {
 public:
  static constexpr Millis kLimit{8000};
  static constexpr Millis kSettled{5000};

  // `releaseHeap` gives the free heap pages back (releaseFreeHeap unless told otherwise).
  explicit FirstFrameWatchdog(Clock& clock, std::function<void()> releaseHeap = releaseFreeHeap)
      : clock_(clock), releaseHeap_(std::move(releaseHeap)) {}
  ~FirstFrameWatchdog();
  FirstFrameWatchdog(const FirstFrameWatchdog&) = delete;
  FirstFrameWatchdog& operator=(const FirstFrameWatchdog&) = delete;

  // Starts the 8 s timer.
  void arm();
  // Listens to the window's frames (once each).
  void attach(QQuickWindow* window);

  // After the first frame's layout, before its scene is synchronised: "main:first-layout".
  void onFirstLayout();
  // After the first frame: "main:first-frame"; the heap's free pages go back kSettled later.
  void onFirstFrame();
  // A frame-timing report (raster times in microseconds): the first non-empty one logs
  // "main:first-frame-rasterized" with "rasterMs=" and one decimal; later ones change nothing.
  void onFirstRasterizedFrame(const std::vector<qint64>& rasterMicros);
  void noFrameWatchdog();

  bool built() const { return built_; }
  bool rasterized() const { return rasterized_; }

 private:
  Clock& clock_;
  std::function<void()> releaseHeap_;
  bool laidOut_ = false;
  bool built_ = false;
  bool rasterized_ = false;
  std::optional<Clock::TimerId> timer_;
  std::optional<Clock::TimerId> settledTimer_;
  std::vector<QMetaObject::Connection> connections_;
  // Set on the render thread between the start and the end of a frame's rendering.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<std::atomic<qint64>> renderStartedNs_ = std::make_shared<std::atomic<qint64>>(0);
};

}  // namespace vusk::shell
