// The clean-up of withCleanup runs on every outcome of the job, after the job, and the outcome
// reaches the caller unchanged.
#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

#include "foundation/clock.h"
#include "foundation/with_cleanup.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

TEST(WithCleanup, RunsAfterEveryOutcomeAndPassesItOn) {
  VirtualClock clock;
  QStringList steps;
  auto cleanup = [&] { steps << "cleanup"; };

  // A value after a wait.
  auto value = withCleanup(
      [&]() -> QCoro::Task<int> {
        co_await clock.sleep(10ms);
        steps << "job";
        co_return 7;
      },
      cleanup);
  EXPECT_TRUE(steps.isEmpty()) << "the clean-up waits for the job";
  EXPECT_EQ(test::awaitTask(std::move(value), clock, 1s, 5ms), 7);
  EXPECT_EQ(steps, (QStringList{"job", "cleanup"}));

  // A failure of the job, and a throw from the call that makes it (before any task exists).
  struct Case {
    const char* name;
    std::function<QCoro::Task<void>()> start;
  };
  const Case failures[] = {
      {"job fails", []() -> QCoro::Task<void> {
         throw std::runtime_error("job failed");
         co_return;
       }},
      {"start throws", []() -> QCoro::Task<void> { throw 42; }},
  };
  for (const auto& c : failures) {
    steps.clear();
    bool caught = false;
    try {
      test::awaitTask(withCleanup(c.start, cleanup));
    } catch (const std::runtime_error& e) {
      caught = std::string(e.what()) == "job failed";
    } catch (int n) {
      caught = n == 42;
    }
    EXPECT_TRUE(caught) << c.name;
    EXPECT_EQ(steps, QStringList{"cleanup"}) << c.name;
  }

  // A clean-up that is itself a task is awaited before the outcome is passed on.
  steps.clear();
  auto awaited = withCleanup([]() -> QCoro::Task<void> { co_return; },
                             [&]() -> QCoro::Task<void> {
                               co_await clock.sleep(20ms);
                               steps << "async cleanup";
                             });
  test::awaitTask(std::move(awaited), clock, 1s, 5ms);
  EXPECT_EQ(steps, QStringList{"async cleanup"});
}

}  // namespace
}  // namespace vusk
