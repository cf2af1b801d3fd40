// The table of hosts whose direct route counts as dead.
#include <gtest/gtest.h>

#include "net/download_backoff.h"

namespace vusk {
namespace {

TEST(Backoff, BlocksGrowAndProbesAreRationed) {
  VirtualClock clock;
  DownloadBackoff b(clock);
  int notified = 0;
  b.setChangeListener([&](const Json&) { ++notified; });
  const std::int64_t expected[] = {5, 10, 20, 30, 30};
  for (auto minutes : expected)
    EXPECT_EQ(b.recordDownloadFailure(QStringLiteral(" Sub.Example:8443 ")),
              std::chrono::minutes(minutes));
  EXPECT_EQ(notified, 5);
  const QString key = QStringLiteral("sub.example:8443");
  EXPECT_TRUE(b.isDownloadBackedOff(key));
  clock.advance(std::chrono::minutes(31));
  EXPECT_TRUE(b.isDownloadBackedOff(key, false));  // may not probe: still dead
  EXPECT_FALSE(b.isDownloadBackedOff(key));        // the probe
  EXPECT_TRUE(b.isDownloadBackedOff(key));         // others held back for 90 s
  clock.advance(Millis(90'000));
  EXPECT_FALSE(b.isDownloadBackedOff(key));
  EXPECT_TRUE(b.clearDownloadBackoff(key));
  EXPECT_FALSE(b.clearDownloadBackoff(key));
  EXPECT_FALSE(b.isDownloadBackedOff(key));
}

TEST(Backoff, SerialiseAndRestore) {
  VirtualClock clock;
  DownloadBackoff b(clock);
  b.recordDownloadFailure(QStringLiteral("a.example"));
  const Json table = b.serializeDownloadBackoff();
  EXPECT_EQ(table["a.example"]["streak"], 1);
  EXPECT_EQ(table["a.example"]["until"], clock.nowMs() + 300'000);
  DownloadBackoff restored(clock);
  Json t = table;
  t["old.example"] = {{"until", clock.nowMs() - 1}, {"streak", 3}};
  t["far.example"] = {{"until", clock.nowMs() + 10 * 3'600'000}, {"streak", 0}};
  restored.restore(t);
  EXPECT_TRUE(restored.isDownloadBackedOff(QStringLiteral("a.example")));
  EXPECT_FALSE(restored.streakOf(QStringLiteral("old.example")));
  EXPECT_EQ(restored.streakOf(QStringLiteral("far.example")), 1);
  EXPECT_EQ(restored.serializeDownloadBackoff()["far.example"]["until"],
            clock.nowMs() + 30 * 60'000);
  EXPECT_EQ(downloadHostKey(QStringLiteral("https://H.example/s")), QStringLiteral("h.example"));
  EXPECT_EQ(downloadHostKey(QStringLiteral("https://h.example:99/s")),
            QStringLiteral("h.example:99"));
  EXPECT_FALSE(downloadHostKey(QStringLiteral("not a url")));
}

}  // namespace
}  // namespace vusk
