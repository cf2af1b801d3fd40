#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace vusk {

// Aborts the requests in flight of one client or one attempt: each request registers its
// forcible close while it runs; cancel() closes them all. Once cancelled it stays cancelled;
// cancelling closes every registered request once, in registration order. Event-loop thread
// only.
class CancelSignal {
 public:
  using Closer = std::function<void()>;
  using ListenerId = std::uint64_t;

  bool cancelled() const { return cancelled_; }
  // Registers a request's forcible close. When the signal is already cancelled the request is
  // closed at once (its errors ignored) and 0 is returned.
  ListenerId addCancelListener(Closer close);
  // Forgets a request that ended on its own.
  void removeCancelListener(ListenerId id);
  // Cancels once: marks the signal and closes every registered request (an error while closing
  // one is ignored and the next is closed). A second call does nothing.
  void cancel();
  std::size_t listenerCount() const { return closers_.size(); }

 private:
  bool cancelled_ = false;
  ListenerId next_ = 1;
  std::map<ListenerId, Closer> closers_;
};

// The name the downloads use for it: one token per attempt.
using DownloadCancelToken = CancelSignal;
using DownloadCancelTokenPtr = std::shared_ptr<CancelSignal>;
inline DownloadCancelTokenPtr newCancelToken() { return std::make_shared<CancelSignal>(); }
void cancelDownloadTask(const DownloadCancelTokenPtr& token);

}  // namespace vusk
