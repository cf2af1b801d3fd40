// The node-change watcher's reset at a session end: nothing it learnt of the signed-out
// account (fingerprints, check time, failures and pause, the failure re-pull count, the last
// stale refresh) holds back or steers the next account's first check.

#include <gtest/gtest.h>

#include <stdexcept>

#include "subscription/node_change_watcher.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

class WatcherReset : public ::testing::Test {
 protected:
  NodeChangeWatcher make() {
    NodeWatcherHooks hooks;
    hooks.fetch = [this](std::optional<QString>) -> QCoro::Task<NodesFingerprintAnswer> {
      ++asks;
      if (failing) throw std::runtime_error("panel unreachable");
      co_return NodesFingerprintAnswer{.changed = false, .fingerprint = answer};
    };
    hooks.randomUpTo = [](int) { return 0; };
    hooks.forgetStaleRefresh = [this] { ++staleForgets; };
    return NodeChangeWatcher(clock, std::move(hooks));
  }
  bool check(NodeChangeWatcher& w) { return test::awaitTask(w.checkNodesFingerprint(), clock, 1s); }

  VirtualClock clock;
  int asks = 0;
  int staleForgets = 0;
  bool failing = false;
  QString answer = QStringLiteral("vuskfp1:3-aaaa");
};

TEST_F(WatcherReset, ForgetsWhatItLearntAndChecksAgainAtOnce) {
  NodeChangeWatcher w = make();
  check(w);
  ASSERT_EQ(w.knownFingerprint(), answer);
  answer = QStringLiteral("vuskfp1:3-bbbb");
  test::awaitTask(w.primeNodesFingerprint(), clock, 1s);
  ASSERT_TRUE(w.pendingFingerprint());
  failing = true;
  clock.advance(61s);
  check(w);
  ASSERT_EQ(w.consecutiveFailures(), 1);
  w.setNodeFailureRepullCount(4);
  check(w);
  ASSERT_EQ(asks, 3) << "a check within 60 s of the last one does not ask";

  w.reset();
  EXPECT_FALSE(w.knownFingerprint());
  EXPECT_FALSE(w.pendingFingerprint());
  EXPECT_EQ(w.consecutiveFailures(), 0);
  EXPECT_EQ(w.nodeFailureRepullCount(), 0);
  EXPECT_EQ(staleForgets, 1);
  // The last check is forgotten too: the next account's first check asks right away.
  failing = false;
  check(w);
  EXPECT_EQ(asks, 4);
  EXPECT_EQ(w.knownFingerprint(), answer) << "the first answer is taken as the known one";
}

TEST_F(WatcherReset, EndsThePauseAfterFailedAsks) {
  NodeChangeWatcher w = make();
  failing = true;
  for (int i = 0; i < NodeChangeWatcher::kFailuresBeforePause; ++i) {
    check(w);
    clock.advance(61s);
  }
  ASSERT_TRUE(w.pausedUntil());
  const int before = asks;
  check(w);
  ASSERT_EQ(asks, before) << "paused: no ask";

  w.reset();
  EXPECT_FALSE(w.pausedUntil());
  failing = false;
  check(w);
  EXPECT_EQ(asks, before + 1);
}

}  // namespace
}  // namespace vusk
