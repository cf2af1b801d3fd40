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

}  // namespace
}  // namespace vusk::board
