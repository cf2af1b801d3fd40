/*
 * Keeps the current correlation id in one slot, which scopes swap in and restore in reverse order.
 */
#include "foundation/correlation.h"

namespace vusk {

namespace {
std::optional<QString>& slot() {
  static std::optional<QString> current;
  return current;
}
}  // namespace

std::optional<QString> currentCorrelationId() { return slot(); }

CorrelationScope::CorrelationScope(std::optional<QString> id) : previous_(std::move(slot())) {
  slot() = std::move(id);
}

CorrelationScope::~CorrelationScope() { slot() = std::move(previous_); }

namespace detail {

// Runs only when resumed; `started` is set before target.resume(), which may destroy the awaiter
// holding it.
ResumeTrampoline makeResumeTrampoline(std::coroutine_handle<> target, std::optional<QString> id,
                                      bool* started) {
  *started = true;
  CorrelationScope scope(std::move(id));
  target.resume();
  co_return;
}

}  // namespace detail

}  // namespace vusk
