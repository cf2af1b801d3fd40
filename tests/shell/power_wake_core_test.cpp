// The power channel through the running lifecycle against the stand-in core process: sleep and
// wake reach the lifecycle's one wake recovery, and a power-off followed by a terminate request
// quits as a system shutdown.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/controller_lifecycle.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "platform/method_channel.h"
#include "real_core_rig.h"
#include "shell/power/power_events.h"
#include "support/await.h"
#include "support/log_capture.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;
using test::waitFor;

class PowerWakeCoreTest : public test::LifecycleRig {
 protected:
  void SetUp() override { startLifecycleRig("1700000000003"); }
  // The terminate listener is given the rig's lifecycle, so its channel goes before the rig is
  // stopped.
  void TearDown() override {
    terminate.reset();
    stopLifecycleRig();
  }
  // Expects the reply before `invoke` returns. A failed ASSERT here leaves only this helper, and
  // the calling test continues.
  void send(const char* channel, const char* method) {
    std::optional<platform::MethodResult> reply;
    hub.invoke(channel, method, nullptr, [&](platform::MethodResult r) { reply = r; });
    ASSERT_TRUE(reply.has_value()) << method;
    EXPECT_TRUE(reply->ok()) << method;
  }

  platform::MethodChannelHub hub;
  std::unique_ptr<TerminateChannel> terminate;
  // Runs on the system clock, so the time between a power-off and a terminate request is real time
  // here.
  PowerEventListener power{systemClock()};
};

TEST_F(PowerWakeCoreTest, SleepThenWakeRunOnePassOfTheLifecyclesRecoveryAgainstTheLiveCore) {
  test::awaitTask(controller->updateStatus(true), 40s);
  ASSERT_TRUE(session->connected());
  listenPowerChannel(power, lifecycle->wakeRecovery(), hub);
  listenPowerChannel(power, lifecycle->wakeRecovery(), hub);  // once only
  // Capture starts once the core is connected, so the counts below cover only the sleep and wake.
  test::AppLogCapture log;
  send(platform::channels::kPower, "onSystemSleep");
  ASSERT_TRUE(waitFor([&] { return pause.isActive(); }, 5000));
  EXPECT_EQ(log.count(QStringLiteral("[wake] 系统将睡眠,暂停核层自愈")), 1);
  send(platform::channels::kPower, "onSystemWake");
  ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("[wake] 唤醒,核仍活")); }, 20000))
      << log.joined().toStdString();
  // The live-core line is logged before the pass has ended; the counts and the pause are checked
  // only after it stops running.
  ASSERT_TRUE(waitFor([&] { return !lifecycle->wakeRecovery().running(); }, 20000));
  EXPECT_EQ(log.count(QStringLiteral("[wake] 唤醒,核仍活")), 1);
  EXPECT_EQ(log.count(QStringLiteral("[wake] 清 DNS 缓存 + 陈旧连接让新链路重拨")), 1);
  // The caches are flushed before the pass reports the live core.
  const QStringList& lines = log.lines();
  // Index of the first line containing the text, or -1. A missing flush line would also compare as
  // earlier, but the count checks above have already shown that both lines exist.
  auto at = [&](const QString& needle) {
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].contains(needle)) return i;
    return -1;
  };
  EXPECT_LT(at(QStringLiteral("[wake] 清 DNS 缓存")), at(QStringLiteral("[wake] 唤醒,核仍活")));
  EXPECT_EQ(log.count(QStringLiteral("[wake] 核没响应")), 0);
  EXPECT_TRUE(session->connected());
  EXPECT_FALSE(pause.isActive()) << "the pass's end lifts the power pause";
  // No recovery marker may be left in the preferences once the pass is over.
  const auto marker =
      test::awaitTask(prefs->prefsGetString(QString::fromLatin1(kWakeRecoveryMarkerKey)));
  EXPECT_FALSE(marker.has_value());
}

TEST_F(PowerWakeCoreTest, APowerOffThenTerminateQuitsAsShutdown) {
  test::awaitTask(controller->updateStatus(true), 40s);
  ASSERT_TRUE(session->connected());
  listenPowerChannel(power, lifecycle->wakeRecovery(), hub);
  terminate = std::make_unique<TerminateChannel>(systemClock());
  terminate->addListener(terminateQuitListener(power, *lifecycle));
  terminate->bind(hub);
  test::AppLogCapture log;
  send(platform::channels::kPower, "onSystemPowerOff");
  // The terminate request must come after the power-off is recorded, or the quit would get the
  // source appTerminate.
  ASSERT_TRUE(waitFor([&] { return power.lastPowerOffAt().has_value(); }, 5000));
  send(kWindowExtChannel, "shouldTerminate");
  // The reply to the request does not mean the quit has begun, so the test waits for the
  // coordinator to report it.
  ASSERT_TRUE(waitFor([&] { return lifecycle->quitCoordinator().started(); }, 5000));
  test::awaitTask(lifecycle->requestQuit(QuitSource::tray), 40s);  // joins the running quit
  // The tray request above did not start a second quit or change the source: one line is logged,
  // and it names shutdown.
  EXPECT_EQ(log.count(QStringLiteral("[quit] 退出(来源 shutdown)")), 1)
      << log.joined().toStdString();
  EXPECT_TRUE(intent.quitting);
  // Awaiting the joined quit covers its whole course, so by now the core has to be stopped.
  EXPECT_FALSE(handler->runState().coreRunning);
}

}  // namespace
}  // namespace vusk::shell
