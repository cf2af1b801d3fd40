/*
 * Keeps closers in a map under rising ids and runs each at most once, either in cancel() or on the
 * spot when added too late.
 */
#include "net/cancel_signal.h"

#include <utility>

namespace vusk {

CancelSignal::ListenerId CancelSignal::addCancelListener(Closer close) {
  if (cancelled_) {
    try {
      if (close) close();
    } catch (...) {
    }
    return 0;
  }
  const ListenerId id = next_++;
  closers_.emplace(id, std::move(close));
  return id;
}

void CancelSignal::removeCancelListener(ListenerId id) { closers_.erase(id); }

void CancelSignal::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  // Moved out first, so a closer that removes a listener cannot disturb this loop.
  auto closers = std::move(closers_);
  closers_.clear();
  for (auto& [id, close] : closers) {
    try {
      if (close) close();
    } catch (...) {
    }
  }
}

void cancelDownloadTask(const DownloadCancelTokenPtr& token) {
  if (token) token->cancel();
}

}  // namespace vusk
