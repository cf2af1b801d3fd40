/*
 * Tests the virtual clock, whose time moves only when it is advanced, and the system clock, which
 * really waits. A small coroutine sleeps on either one through the shared Clock interface, and
 * timers scheduled directly show the firing order.
 */
#include "foundation/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/await.h"

using namespace std::chrono_literals;

namespace vusk {
namespace {

// The clock is held by reference across the suspension, so it must outlive the task.
QCoro::Task<int> waitThenAnswer(Clock& clock, Millis d) {
  co_await clock.sleep(d);
  co_return 42;
}

TEST(VirtualClock, ThirtyMinuteDelayFinishesAtOnce) {
  VirtualClock clock;
  const auto startWall = clock.now();
  // The task runs up to its sleep at once, so its timer exists before the clock is advanced.
  auto task = waitThenAnswer(clock, 30min);
  clock.advance(30min);
  EXPECT_EQ(test::awaitTask(std::move(task), 1s), 42);
  EXPECT_EQ(startWall.msecsTo(clock.now()), 30 * 60 * 1000);
}

TEST(VirtualClock, FiresInDueOrderIncludingTimersScheduledOnTheWay) {
  VirtualClock clock;
  std::vector<int> order;
  clock.schedule(300ms, [&] { order.push_back(3); });
  clock.schedule(100ms, [&] {
    order.push_back(1);
    // Counted from the firing at 100 ms, not from the end of the advance, so it still falls within
    // the 250 ms.
    clock.schedule(100ms, [&] { order.push_back(2); });  // due at 200 ms
  });
  clock.schedule(100ms, [&] { order.push_back(11); });  // same due time: scheduling order
  clock.advance(250ms);
  EXPECT_EQ(order, (std::vector<int>{1, 11, 2}));
  // Reaches exactly 300 ms: a timer fires when its due time is met, not only once it has passed.
  clock.advance(50ms);
  EXPECT_EQ(order, (std::vector<int>{1, 11, 2, 3}));
}

TEST(VirtualClock, CancelledTimerNeverFires) {
  VirtualClock clock;
  bool fired = false;
  auto id = clock.schedule(1s, [&] { fired = true; });
  clock.cancel(id);
  clock.advance(2s);
  EXPECT_FALSE(fired);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(VirtualClock, AwaitWithClockAdvancesUntilDone) {
  VirtualClock clock;
  EXPECT_EQ(test::awaitTask(waitThenAnswer(clock, 5min), clock, 10min, 1s), 42);
}

TEST(SystemClock, ShortDelayResumesOnTheEventLoop) {
  auto& clock = systemClock();
  const auto before = clock.monotonic();
  EXPECT_EQ(test::awaitTask(waitThenAnswer(clock, 20ms), 5s), 42);
  // Leaves one millisecond of slack below the 20 asked for.
  EXPECT_GE((clock.monotonic() - before).count(), 19);
}

}  // namespace
}  // namespace vusk
