// The single-instance lock between real processes, and the calmed connectivity changes.

#include <gtest/gtest.h>

#include <QProcess>
#include <fstream>

#include "foundation/clock.h"
#include "panel/single_instance_lock.h"
#include "support/temp_root.h"

namespace vusk::board {
namespace {

QString probePath() {
  return qEnvironmentVariable("VUSK_TESTBED_BIN") + QStringLiteral("/vusk_lock_probe");
}

std::unique_ptr<QProcess> startProbe(const std::filesystem::path& lock) {
  auto p = std::make_unique<QProcess>();
  p->start(probePath(), {QString::fromStdString(lock.string())});
  EXPECT_TRUE(p->waitForStarted(10000)) << probePath().toStdString();
  return p;
}

class SingleInstanceTest : public vusk::test::TempDirFixture {};

TEST_F(SingleInstanceTest, SecondProcessExitsWithZeroAndLeavesTheFirstAlone) {
  const auto lock = tempPath("Vusk.lock");
  auto first = startProbe(lock);
  ASSERT_TRUE(first->waitForReadyRead(10000));
  EXPECT_EQ(first->readLine().trimmed(), "acquired");

  auto second = startProbe(lock);
  ASSERT_TRUE(second->waitForFinished(10000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(second->readAllStandardOutput().trimmed(), "second-instance");
  EXPECT_EQ(first->state(), QProcess::Running);

  first->closeWriteChannel();
  ASSERT_TRUE(first->waitForFinished(10000));
  auto third = startProbe(lock);
  ASSERT_TRUE(third->waitForReadyRead(10000));
  EXPECT_EQ(third->readLine().trimmed(), "acquired");
  third->closeWriteChannel();
  ASSERT_TRUE(third->waitForFinished(10000));
}

TEST_F(SingleInstanceTest, StaleLockFileDoesNotBlock) {
  const auto lock = tempPath("Vusk.lock");
  std::ofstream(lock) << "left behind by a crashed client";
  auto p = startProbe(lock);
  ASSERT_TRUE(p->waitForReadyRead(10000));
  EXPECT_EQ(p->readLine().trimmed(), "acquired");
  p->closeWriteChannel();
  ASSERT_TRUE(p->waitForFinished(10000));
}

TEST_F(SingleInstanceTest, TheHolderAsksAgainAndGetsTrue) {
  const auto lock = tempPath("Vusk.lock");
  ASSERT_TRUE(acquireSingleInstanceLock(lock));
  EXPECT_TRUE(acquireSingleInstanceLock(lock));  // the window set-up asks again
  EXPECT_EQ(singleInstanceExitCode(lock), std::nullopt);
  // Another process sees it held.
  auto other = startProbe(lock);
  ASSERT_TRUE(other->waitForFinished(10000));
  EXPECT_EQ(other->exitCode(), 0);
  EXPECT_EQ(other->readAllStandardOutput().trimmed(), "second-instance");
}

// A lock file that cannot be created is no other running copy: the outcome says so, with the
// folder and the reason, and the boot's exit code is 1, not the second instance's 0.
TEST_F(SingleInstanceTest, ALockFileThatCannotBeCreatedIsToldApartFromAHeldOne) {
  vusk::board::detail::releaseSingleInstanceLockForTest();  // an earlier case's lock
  std::ofstream(tempPath("blocked")) << "a file where the data folder should be";
  const auto lock = tempPath("blocked") / "Vusk.lock";
  const InstanceLockOutcome outcome = takeSingleInstanceLock(lock);
  EXPECT_EQ(outcome.state, InstanceLockOutcome::unavailable);
  EXPECT_EQ(outcome.folder, QString::fromStdString(tempPath("blocked").string()));
  EXPECT_FALSE(outcome.reason.isEmpty());
  auto probe = startProbe(lock);
  ASSERT_TRUE(probe->waitForFinished(10000));
  EXPECT_EQ(probe->exitCode(), 1);
  EXPECT_EQ(probe->readAllStandardOutput().trimmed(), "unavailable");
}

TEST(Connectivity, BurstReachesTheOwnerOnceWithTheLastChange) {
  VirtualClock clock;
  std::vector<QStringList> seen;
  ConnectivityListener listener(clock, [&](const QStringList& k) { seen.push_back(k); });
  listener.onConnectivityChanged({QStringLiteral("wifi")});
  clock.advance(Millis(200));
  listener.onConnectivityChanged({QStringLiteral("none")});
  clock.advance(Millis(250));
  listener.onConnectivityChanged({QStringLiteral("ethernet"), QStringLiteral("vpn")});
  clock.advance(Millis(799));
  EXPECT_TRUE(seen.empty());
  clock.advance(Millis(1));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (QStringList{QStringLiteral("ethernet"), QStringLiteral("vpn")}));
  // An unchanged report is not passed on.
  listener.onConnectivityChanged({QStringLiteral("ethernet"), QStringLiteral("vpn")});
  clock.advance(Millis(2000));
  EXPECT_EQ(seen.size(), 1u);
}

// A source the test speaks for: reports and failures when the test says.
class ScriptedSource : public ConnectivitySource {
 public:
  void subscribe(Report onReport, Failure onError) override {
    ++subscriptions;
    report = std::move(onReport);
    fail = std::move(onError);
  }
  void unsubscribe() override {
    report = nullptr;
    fail = nullptr;
  }
  Report report;
  Failure fail;
  int subscriptions = 0;
};

TEST(Connectivity, ReportsOfTheSource300MsApartGiveOneCallback800MsAfterTheLast) {
  VirtualClock clock;
  ScriptedSource source;
  std::vector<QStringList> seen;
  std::vector<Millis> at;
  {
    ConnectivityListener listener(clock, [&](const QStringList& k) {
      seen.push_back(k);
      at.push_back(clock.monotonic());
    });
    listener.watchConnectivity(source);
    listener.watchConnectivity(source);  // a second watch does not subscribe again
    EXPECT_EQ(source.subscriptions, 1);
    ASSERT_TRUE(source.report);
    const Millis start = clock.monotonic();
    source.report({QStringLiteral("wifi")});
    clock.advance(Millis(300));
    source.report({QStringLiteral("none")});
    clock.advance(Millis(300));
    source.report({QStringLiteral("ethernet")});
    clock.advance(Millis(2000));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], QStringList{QStringLiteral("ethernet")});
    EXPECT_EQ(at[0] - start, Millis(600 + 800));

    // A failing stream is logged and changes nothing.
    source.fail(QStringLiteral("backend gone"));
    clock.advance(Millis(2000));
    EXPECT_EQ(seen.size(), 1u);

    source.report({QStringLiteral("wifi")});
  }
  // The listener left the source and its pending timer with it.
  EXPECT_FALSE(source.report);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(Connectivity, KindsComeFromTheMediumUnlessDisconnected) {
  using R = QNetworkInformation::Reachability;
  using M = QNetworkInformation::TransportMedium;
  EXPECT_EQ(connectivityKinds(R::Disconnected, M::WiFi), QStringList{"none"});
  EXPECT_EQ(connectivityKinds(R::Online, M::WiFi), QStringList{"wifi"});
  EXPECT_EQ(connectivityKinds(R::Site, M::Ethernet), QStringList{"ethernet"});
  EXPECT_EQ(connectivityKinds(R::Online, M::Cellular), QStringList{"mobile"});
  EXPECT_EQ(connectivityKinds(R::Local, M::Bluetooth), QStringList{"bluetooth"});
  EXPECT_EQ(connectivityKinds(R::Unknown, M::Unknown), QStringList{"other"});
}

}  // namespace
}  // namespace vusk::board
