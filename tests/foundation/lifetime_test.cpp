// The life of an owner as its waiting work sees it, and the shared helpers that run an owner's
// work one at a time: what still waits when its owner goes ends without touching it.
#include "foundation/lifetime.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "foundation/gate.h"
#include "foundation/serial_chain.h"
#include "foundation/started_task.h"
#include "support/await.h"

using namespace std::chrono_literals;

namespace vusk {
namespace {

void turnEventLoop() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(Lifetime, AWatchReadsGoneOnceItsOwnerEndedOrWent) {
  LifeWatch none;
  EXPECT_FALSE(none);
  LifeWatch kept;
  {
    Lifetime life;
    kept = life.watch();
    const LifeWatch ended = life.watch();
    EXPECT_TRUE(kept);
    EXPECT_FALSE(life.ended());
    life.end();
    EXPECT_TRUE(life.ended());
    EXPECT_FALSE(ended);
    EXPECT_FALSE(kept);
  }
  {
    auto owner = std::make_unique<Lifetime>();
    kept = owner->watch();
    EXPECT_TRUE(kept.alive());
    owner.reset();
  }
  EXPECT_FALSE(kept.alive());  // the watch outlives its owner and reads gone
}

TEST(Lifetime, AClockReadsGoneToTheWorkThatHeldItOnceItWent) {
  auto clock = std::make_unique<VirtualClock>();
  const LifeWatch life = clock->life();
  EXPECT_TRUE(life);
  clock.reset();
  EXPECT_FALSE(life);
}

// The wait's gate opens after the clock it was limited on has gone (the clock's owner ended
// first): the waiter leaves the clock alone.
TEST(Lifetime, AWaitLimitedOnAClockThatWentEndsWithoutTouchingIt) {
  auto clock = std::make_unique<VirtualClock>();
  auto gate = std::make_shared<Gate>();
  auto waiting = startTask<bool>(waitGate(gate, *clock, 10s));
  auto waitingToo = startTask<bool>(waitWithin<bool>(waiting, *clock, 20s));
  clock.reset();
  gate->open();
  turnEventLoop();
  ASSERT_TRUE(waiting->done);
  EXPECT_FALSE(*waiting->value);  // opened, not timed out
  ASSERT_TRUE(waitingToo->done);
  EXPECT_TRUE(*waitingToo->value);
}

// A chain's owner goes while one job runs and another waits for its turn: the waiting job never
// starts (its caller learns why) and the running one ends without touching the chain.
TEST(SerialChainLife, AJobWaitingForItsTurnWhenTheChainGoesNeverStarts) {
  auto chain = std::make_unique<SerialChain>();
  auto gate = std::make_shared<Gate>();
  bool secondStarted = false;
  auto first =
      startTask(chain->run<void>([gate]() -> QCoro::Task<void> { co_await Gate::wait(gate); }));
  auto second = startTask<int>(chain->run<int>([&secondStarted]() -> QCoro::Task<int> {
    secondStarted = true;
    co_return 2;
  }));
  EXPECT_EQ(chain->size(), 2);
  chain.reset();
  gate->open();
  for (int i = 0; i < 20 && !second->done; ++i) turnEventLoop();
  ASSERT_TRUE(first->done);
  EXPECT_FALSE(first->error);
  ASSERT_TRUE(second->done);
  EXPECT_FALSE(secondStarted);
  ASSERT_TRUE(second->error);
  EXPECT_THROW(std::rethrow_exception(second->error), OwnerGoneError);
}

// A runner goes while its job runs and a later request waits for the next run: the job's end
// starts nothing and touches nothing of the runner; the waiting caller learns why.
TEST(LatestWinsRunnerLife, TheRunInFlightEndsQuietlyAndTheWaitingCallerHearsWhy) {
  auto runner = std::make_unique<LatestWinsRunner<int, int>>();
  auto gate = std::make_shared<Gate>();
  std::vector<int> ran;
  LatestWinsRunner<int, int>::Job job = [gate, &ran](int v) -> QCoro::Task<int> {
    ran.push_back(v);
    co_await Gate::wait(gate);
    co_return v * 10;
  };
  auto first = startTask<int>(runner->run(1, job));
  auto waiting = startTask<int>(runner->run(2, job));
  EXPECT_TRUE(runner->pending());
  runner.reset();
  turnEventLoop();
  ASSERT_TRUE(waiting->done);
  ASSERT_TRUE(waiting->error);
  EXPECT_THROW(std::rethrow_exception(waiting->error), OwnerGoneError);
  gate->open();
  for (int i = 0; i < 20 && !first->done; ++i) turnEventLoop();
  ASSERT_TRUE(first->done);
  ASSERT_TRUE(first->value);
  EXPECT_EQ(*first->value, 10);
  EXPECT_EQ(ran, std::vector<int>{1});  // no next run started after the runner went
}

}  // namespace
}  // namespace vusk
