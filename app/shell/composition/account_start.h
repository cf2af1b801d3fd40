#pragma once

// The account's part of the first frame: the start-up check of a stored panel token, started
// detached from the first-frame steps; and the after-frame queue of the root window, which runs
// the sign-in page's panel connection start-up (and any other one-shot after-frame work) once
// the next frame has been drawn.

#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <vector>

class QQuickWindow;

namespace vusk {
namespace board {
class InitializationNotifier;
}
namespace panel_api {
class AccountStartup;
}
}  // namespace vusk

namespace vusk::shell {

// scheduleQuickAuthCheck: runs the account start-up's quick check detached (it never fails;
// the start-up object outlives its work).
void scheduleQuickAuthCheck(panel_api::AccountStartup& startup);

// One-shot callbacks run after the next frame the window draws, in the order queued. A callback
// queued from inside another waits for the frame after.
class AfterFrameQueue {
 public:
  explicit AfterFrameQueue(QQuickWindow& window);
  ~AfterFrameQueue();
  AfterFrameQueue(const AfterFrameQueue&) = delete;
  AfterFrameQueue& operator=(const AfterFrameQueue&) = delete;

  void afterNextFrame(std::function<void()> callback);
  std::size_t pending() const { return queued_.size(); }

  // Runs what is queued now (the frame-swapped handler).
  void frameDrawn();

 private:
  QPointer<QQuickWindow> window_;
  QMetaObject::Connection swapped_;
  std::vector<std::function<void()>> queued_;
};

// scheduleInitializationAfterFrame of the sign-in page: after the next frame, the panel
// connection's start-up without bypassing the stored copy; its failure is left to the state it
// already shows.
void scheduleInitializationAfterFrame(AfterFrameQueue& frames, board::InitializationNotifier& init);

}  // namespace vusk::shell
