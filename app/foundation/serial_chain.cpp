/*
 * Posts work to the application's event loop as queued calls, so waiting coroutines continue on a
 * later turn.
 */
#include "foundation/serial_chain.h"

namespace vusk::detail {

void resumeLater(std::coroutine_handle<> h, std::optional<QString> correlation,
                 std::shared_ptr<bool> alive) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [h, correlation = std::move(correlation), alive = std::move(alive)] {
        // Checked on delivery, since the coroutine can be destroyed after the call was queued, and
        // h would then dangle.
        if (!*alive) return;
        CorrelationScope scope(correlation);
        h.resume();
      },
      Qt::QueuedConnection);
}

}  // namespace vusk::detail

namespace vusk {

QCoro::Task<void> yieldToEventLoop() {
  SharedResult<void> r;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [r] { r.complete(); }, Qt::QueuedConnection);
  co_await r;
}

}  // namespace vusk
