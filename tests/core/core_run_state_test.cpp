// The core owner's run state through one connect and one crash of the stand-in core process:
// the change signal tells every change, and the values go from no core, through a running core
// with its listener up, to a crashed core under the dead-core watchdog and back to a running
// core once the instance has restarted it.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <QDir>
#include <csignal>
#include <ostream>

#include "core/core_run_state.h"
#include "core/external_core_handler.h"
#include "core_test_support.h"
#include "real_core_rig.h"
#include "support/await.h"

namespace vusk {

// The fields that tell the road, for failure messages.
void PrintTo(const CoreRunState& s, std::ostream* os) {
  *os << "{running=" << s.coreRunning << " listener=" << s.listenerActive
      << " starts=" << s.coreStarts << " watchdog=" << s.deadCoreWatchdogArmed
      << " selfHeal=" << s.selfHealStartedAt.has_value()
      << " applied=" << s.appliedFingerprint.has_value() << "}";
}

namespace {

using namespace std::chrono_literals;

using test::waitFor;

class CoreRunStateTest : public test::RealCoreRig {
 protected:
  void SetUp() override {
    startRig();
    useStandInBuilder();
    useProfile("1700000000003");
    QObject::connect(handler.get(), &ExternalCoreHandler::runStateChanged, handler.get(),
                     [this](const CoreRunState& s) { told.push_back(s); });
    // Each start of the stand-in writes down its process id, so the test can end it the way
    // a crash would.
    QDir().mkpath(home);
    test::writeFaults(home.toStdString(), Json{{"recordInvocation", true}});
  }
  void TearDown() override { stopRig(); }

  // The index of the first value told from `from` on that satisfies `p`, or -1.
  template <typename P>
  int firstTold(std::size_t from, P p) const {
    for (std::size_t i = from; i < told.size(); ++i)
      if (p(told[i])) return static_cast<int>(i);
    return -1;
  }

  // The process id the running stand-in wrote down.
  pid_t corePid() const {
    const Json invocation = test::readInvocation(home.toStdString());
    return invocation.is_object() ? invocation.value("pid", 0) : 0;
  }

  std::vector<CoreRunState> told;
};

TEST_F(CoreRunStateTest, FollowsAConnectAndACrashUntilTheCoreRunsAgain) {
  const CoreRunState idle = handler->runState();
  EXPECT_FALSE(idle.coreRunning);
  EXPECT_FALSE(idle.listenerActive);
  EXPECT_EQ(idle.coreStarts, 0);
  EXPECT_FALSE(idle.appliedFingerprint);

  test::awaitTask(controller->updateStatus(true), 40s);
  ASSERT_TRUE(session->connected()) << toasts.firstText();

  // The connect: the core ran before the listener came up, and the last value told is the
  // one the handler gives now.
  const CoreRunState connected = handler->runState();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), connected);
  const int running = firstTold(0, [](const CoreRunState& s) { return s.coreRunning; });
  const int listening = firstTold(0, [](const CoreRunState& s) { return s.listenerActive; });
  ASSERT_GE(running, 0);
  ASSERT_GE(listening, 0);
  EXPECT_LT(running, listening);
  EXPECT_TRUE(connected.coreRunning);
  EXPECT_TRUE(connected.listenerActive);
  EXPECT_FALSE(connected.useHelper);
  EXPECT_EQ(connected.coreStarts, 1);
  EXPECT_TRUE(connected.appliedFingerprint);
  ASSERT_TRUE(connected.appliedParams);
  EXPECT_EQ(connected.mixedPortInUse, mixedPort);
  EXPECT_EQ(connected.runningConfigPath, QDir(home).filePath("running_config.yaml"));
  EXPECT_FALSE(connected.deadCoreWatchdogArmed);
  EXPECT_FALSE(connected.selfHealStartedAt);

  // The crash: the process ends without a word.
  const std::size_t crashFrom = told.size();
  const pid_t pid = corePid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  const auto watched = [](const CoreRunState& s) { return s.deadCoreWatchdogArmed; };
  ASSERT_TRUE(waitFor([&] { return firstTold(crashFrom, watched) >= 0; }));
  const CoreRunState crashed = told[firstTold(crashFrom, watched)];
  EXPECT_FALSE(crashed.coreRunning);
  EXPECT_TRUE(crashed.selfHealStartedAt);
  EXPECT_TRUE(crashed.listenerActive);
  EXPECT_EQ(crashed.appliedFingerprint, connected.appliedFingerprint);

  // The instance restarts its core by itself: the watchdog stands down, the owner started no
  // core of its own, and the session stays connected.
  const std::size_t healFrom = static_cast<std::size_t>(firstTold(crashFrom, watched)) + 1;
  const auto healed = [](const CoreRunState& s) {
    return s.coreRunning && !s.deadCoreWatchdogArmed && !s.selfHealStartedAt;
  };
  ASSERT_TRUE(waitFor([&] { return firstTold(healFrom, healed) >= 0; }));
  ASSERT_TRUE(waitFor([&] { return corePid() != pid; }));
  const CoreRunState again = handler->runState();
  EXPECT_TRUE(again.coreRunning);
  EXPECT_FALSE(again.deadCoreWatchdogArmed);
  EXPECT_TRUE(again.listenerActive);
  EXPECT_EQ(again.coreStarts, connected.coreStarts);
  EXPECT_EQ(again.appliedFingerprint, connected.appliedFingerprint);
  EXPECT_TRUE(session->connected());
  EXPECT_EQ(told.back(), again);

  // Told only on change: no two values in a row are equal.
  for (std::size_t i = 1; i < told.size(); ++i) EXPECT_NE(told[i - 1], told[i]) << "at " << i;
}

}  // namespace
}  // namespace vusk
