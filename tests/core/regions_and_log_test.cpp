// Region table, core log classification, dial-failure tallies and the node-failure re-pull.
#include <gtest/gtest.h>

#include "core/core_log.h"
#include "core/node_regions.h"
#include "foundation/clock.h"
#include "support/await.h"
#include "support/log_capture.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Rows count from 0, and no match gives an empty result. A short code must stand free of other
// letters: HK fits hk 01 but neither HKG nor SHK. With several regions in a name the first one
// decides, so 美国 日本 中转 lands in row 10 like USA 01, not in row 2. 印度尼西亚 gives 6 although it begins
// with 印度, India, whose row is 17.
TEST(NodeRegions, NamesResolveToTheirRow) {
  struct Case {
    const char* name;
    std::optional<int> row;
  } cases[] = {
      {"HK-01", 0},
      {"hk 01", 0},
      {"HKG", std::nullopt},
      {"SHK", std::nullopt},
      {"香港 01", 0},
      {"🇭🇰 01", 0},
      {"Hong Kong 01", 0},
      {"印度尼西亚 01", 6},
      {"美国 日本 中转", 10},
      {"USA 01", 10},
      {"Taiwan TW", 1},
      {"TW Taiwan", 1},
      {"plain node", std::nullopt},
      {"日本 01", 2},
      {"India-2", 17},
  };
  for (const auto& c : cases)
    EXPECT_EQ(regionOfNodeName(QString::fromUtf8(c.name), defaultRegionTable()), c.row) << c.name;
}

TEST(NodeRegions, Utf8LengthsAndBytePositions) {
  EXPECT_EQ(utf8Length(u"a"), 1);
  EXPECT_EQ(utf8Length(QString::fromUtf8("é")), 2);
  EXPECT_EQ(utf8Length(QString::fromUtf8("香")), 3);
  EXPECT_EQ(utf8Length(QString::fromUtf8("🇭🇰")), 8);
  EXPECT_EQ(utf8Length(QString(QChar(0xD800))), 3);  // unpaired surrogate
  // Positions count UTF-8 bytes: two characters of 3 bytes and a space put HK at 3 + 3 + 1 = 7,
  // where a QString index would be 3.
  EXPECT_EQ(findRegionWord(QString::fromUtf8("香港 HK"), u"HK"), 7);
  EXPECT_EQ(findRegionWord(u"xHK", u"HK"), std::nullopt);
  EXPECT_EQ(findRegionWord(u"1HK2", u"hk"), 1);
}

// An empty table, group or word, a wrong JSON type, broken JSON and a word of 51 characters are
// each refused as a whole.
TEST(NodeRegions, StoredOverrideIsCheckedAndUsed) {
  EXPECT_FALSE(parseRegionGroups(QStringLiteral("[]")));
  EXPECT_FALSE(parseRegionGroups(QStringLiteral("[[]]")));
  EXPECT_FALSE(parseRegionGroups(QStringLiteral("[[\"\"]]")));
  EXPECT_FALSE(parseRegionGroups(QStringLiteral("[[1]]")));
  EXPECT_FALSE(parseRegionGroups(QStringLiteral("{\"a\":1}")));
  EXPECT_FALSE(parseRegionGroups(QStringLiteral("not json")));
  QString tooLong = QStringLiteral("[[\"") + QString(51, u'x') + QStringLiteral("\"]]");
  EXPECT_FALSE(parseRegionGroups(tooLong));
  const auto table = parseRegionGroups(QStringLiteral("[[\"JP\"],[\"HK\"]]"));
  ASSERT_TRUE(table);
  // The override acts on calls of regionOfNodeName that name no table. HK is the second group
  // here, hence row 1; clearing it brings back row 0 and keeps the setting from leaking into later
  // tests.
  setNodeSortRegionsOverride(table);
  EXPECT_EQ(regionOfNodeName(u"HK 01"), 1);
  setNodeSortRegionsOverride(std::nullopt);
  EXPECT_EQ(regionOfNodeName(u"HK 01"), 0);
}

// Some lines are noise only with a second part present: [Provider] needs the pull error, and the
// TUN listening error needs file exists, so a permission problem still counts as real.
TEST(CoreLog, NoiseRules) {
  struct Case {
    const char* line;
    bool noise;
  } cases[] = {
      {"[TCP] 1.2.3.4:5 --> x:443 dial DIRECT error: connect: connection refused", true},
      {"Health Check FAILED for node", true},
      {"[Provider] sub pull error: 404", true},
      {"[Provider] sub loaded", false},
      {"[Masque] device gone", true},
      {"External controller Server closed", true},
      {"add route: file exists", true},
      {"Start TUN listening error: file exists", true},
      {"Start TUN listening error: permission", false},
      {"something completely different", false},
      {"health check failed", false},  // case-sensitive
  };
  for (const auto& c : cases)
    EXPECT_EQ(isNoiseCoreErrorLine(QString::fromUtf8(c.line)), c.noise) << c.line;
}

// The key is protocol/target/reason. HK-01 is neither DIRECT nor a REJECT name, so it counts as
// proxy; a missing [TCP] or [UDP] tag and an unknown reason both become other. A line lacking the
// dial part or the error part is not parsed.
TEST(CoreLog, DialFailureParsing) {
  const auto f = parseDialFailure(QStringLiteral("[TCP] a --> b dial HK-01 error: i/o timeout"));
  ASSERT_TRUE(f);
  EXPECT_EQ(dialFailureKey(*f), QStringLiteral("tcp/proxy/io_timeout"));
  EXPECT_FALSE(parseDialFailure(QStringLiteral("[TCP] dial x failed")));
  EXPECT_FALSE(parseDialFailure(QStringLiteral("oops error: nothing")));
  EXPECT_EQ(dialFailureKey(*parseDialFailure(QStringLiteral("[UDP] dial REJECT-DROP error: x"))),
            QStringLiteral("udp/reject/other"));
  EXPECT_EQ(
      dialFailureKey(*parseDialFailure(QStringLiteral("dial DIRECT error: Can't resolve IP"))),
      QStringLiteral("other/direct/dns_resolve_failed"));
}

TEST(CoreLog, TallyReportsOnceThenWaitsThirtyMinutes) {
  DialFailureTally t;
  const QString line = QStringLiteral("[TCP] a --> b dial HK-01 error: i/o timeout");
  Millis now(1000);
  // The time moves on before each call, so 29 failures fall at 2 s to 30 s and the thirtieth at 31
  // s, which is the one that returns a snapshot.
  for (int i = 0; i < 29; ++i) EXPECT_FALSE(tallyDialFailure(t, line, now += 1s));
  const auto snap = tallyDialFailure(t, line, now += 1s);
  ASSERT_TRUE(snap);
  const auto summary = dialFailureSummary(*snap);
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary[0].second, QStringLiteral("30"));
  EXPECT_EQ(summary[2].second, QStringLiteral("tcp/proxy/io_timeout"));
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(tallyDialFailure(t, line, now += 1s));
  // Direct refusals and cancellations are not counted.
  DialFailureTally u;
  for (int i = 0; i < 40; ++i)
    EXPECT_FALSE(
        tallyDialFailure(u, QStringLiteral("[TCP] dial DIRECT error: connection refused"), now));
  EXPECT_TRUE(u.counts.empty());
  // A failure 121 s after the window start clears the earlier counts.
  DialFailureTally w;
  tallyDialFailure(w, line, Millis(0));
  tallyDialFailure(w, line, Millis(1000));
  tallyDialFailure(w, line, Millis(121001));
  ASSERT_EQ(w.counts.size(), 1u);
  EXPECT_EQ(w.counts.begin()->second, 1);
}

// The wait starts at 5 min and doubles with each further re-pull: 5 × 8 = 40 min at 4. At 5 it
// would be 80 min and is held at 60.
TEST(CoreLog, RefetchBackoff) {
  EXPECT_EQ(nodeChangeRefetchBackoff(0), 0ms);
  EXPECT_EQ(nodeChangeRefetchBackoff(1), 5min);
  EXPECT_EQ(nodeChangeRefetchBackoff(2), 10min);
  EXPECT_EQ(nodeChangeRefetchBackoff(4), 40min);
  EXPECT_EQ(nodeChangeRefetchBackoff(5), 60min);
  EXPECT_EQ(nodeChangeRefetchBackoff(9), 60min);
}

TEST(CoreLog, ToastMemoryTrimsAndThrottles) {
  CoreErrorToastMemory m;
  EXPECT_TRUE(shouldToastCoreError(m, QStringLiteral("x"), Millis(0)));
  EXPECT_FALSE(shouldToastCoreError(m, QStringLiteral("x"), Millis(9999)));
  EXPECT_TRUE(shouldToastCoreError(m, QStringLiteral("x"), Millis(10000)));
  // Seventy different texts at one instant: none is older than the others, so the memory has to
  // drop entries by number, not by age.
  for (int i = 0; i < 70; ++i) shouldToastCoreError(m, QString::number(i), Millis(10000));
  EXPECT_LE(m.lastShown.size(), 65u);
}

class CoreLogHandlerTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  DialFailureTally tally;
  std::vector<QString> fileLines, toasts, repulls;
  std::vector<Log> listed;
  int reports = 0;
  bool userDebug = false;
  // The hooks are matched by position. The file, toast and re-pull hooks take the same QString, so
  // swapping them still compiles. They write to members declared above, which exist before the
  // handler and outlive it.
  CoreLogHandler handler{
      clock,
      CoreLogHooks{[this] { return userDebug; },
                   [this](const QString& l) { fileLines.push_back(l); },
                   [this](const Log& e) { listed.push_back(e); },
                   [this](const QString& t) { toasts.push_back(t); },
                   [this](const QString&, const QString&, const auto&) { ++reports; },
                   [this](const QString& r) { repulls.push_back(r); }},
      &tally};
  static Log entry(LogLevel l, const char* p) { return Log{l, p, ""}; }
};

TEST_F(CoreLogHandlerTest, ThirtyProxyDialFailuresGiveOneReportAndOneRepull) {
  test::LogCapture logs;
  // The second round reaches thirty failures again within the quiet time after the first report,
  // so neither the report nor the re-pull repeats, while the list still takes each of the 60
  // lines.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 30; ++i) {
      handler.handleCoreLogEntry(
          entry(LogLevel::warning, "[TCP] a --> b dial HK-01 error: i/o timeout"));
      clock.advance(1s);
    }
  }
  EXPECT_EQ(reports, 1);
  ASSERT_EQ(repulls.size(), 1u);
  EXPECT_EQ(repulls[0], QStringLiteral("成片连接失败"));
  EXPECT_EQ(logs.count(QStringLiteral(
                "[dial] 窗口内拨号失败成片出现: tcp/proxy/io_timeout ×30(共 30 次),已上报")),
            1);
  EXPECT_EQ(listed.size(), 60u);
}

// A timeout on DIRECT is counted, unlike a refused direct connection, but no proxy node is
// involved, so no re-pull is asked for.
TEST_F(CoreLogHandlerTest, DirectBurstIsReportedWithoutRepull) {
  for (int i = 0; i < 30; ++i)
    handler.handleCoreLogEntry(
        entry(LogLevel::warning, "[TCP] a --> b dial DIRECT error: i/o timeout"));
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(repulls.empty());
}

TEST_F(CoreLogHandlerTest, ErrorToastsThrottledAndNoiseSilent) {
  for (int i = 0; i < 25; ++i) {
    handler.handleCoreLogEntry(entry(LogLevel::error, "proxy broke"));
    clock.advance(1s);
  }
  EXPECT_EQ(toasts.size(), 3u);  // at 0, 10 and 20 s
  handler.handleCoreLogEntry(entry(LogLevel::error, "Health Check FAILED"));
  EXPECT_EQ(toasts.size(), 3u);
  EXPECT_EQ(listed.back().payload, "Health Check FAILED");
  // Not noise, as file exists is missing. It is a different error from proxy broke, so the
  // throttle on that one does not hold it back.
  handler.handleCoreLogEntry(
      entry(LogLevel::error, "Start TUN listening error: route already taken"));
  ASSERT_EQ(toasts.size(), 4u);
  EXPECT_TRUE(toasts.back().startsWith(QStringLiteral("Another VPN")));
}

TEST_F(CoreLogHandlerTest, DebugLinesReachTheFileOnlyWhenTheUserChoseDebug) {
  handler.handleCoreLogEntry(entry(LogLevel::debug, "dbg"));
  EXPECT_TRUE(fileLines.empty());
  // The hook is asked again for the next entry, so the change takes effect on the handler already
  // built.
  userDebug = true;
  handler.handleCoreLogEntry(entry(LogLevel::debug, "dbg"));
  ASSERT_EQ(fileLines.size(), 1u);
  EXPECT_TRUE(fileLines[0].endsWith(QStringLiteral(" [DEBUG  ] [CORE] dbg")))
      << fileLines[0].toStdString();
}

QCoro::Task<bool> ready(bool v) { co_return v; }

TEST(NodeFailureRepull, BackoffAndReachability) {
  VirtualClock clock;
  bool reachable = false;
  int flushes = 0, pulls = 0;
  bool failPull = false;
  NodeFailureRepull w(clock, NodeFailureRepullHooks{[&] { return ready(reachable); },
                                                    [&](const QString&) { ++flushes; },
                                                    [&]() -> QCoro::Task<void> {
                                                      ++pulls;
                                                      if (failPull)
                                                        throw std::runtime_error("boom");
                                                      co_return;
                                                    }});
  test::LogCapture logs;
  // No connection (or only a VPN adapter): nothing happens.
  EXPECT_FALSE(test::awaitTask(w.repullOnNodeFailure(QStringLiteral("x"))));
  EXPECT_EQ(w.repullCount(), 0);
  EXPECT_EQ(flushes, 0);
  reachable = true;
  EXPECT_TRUE(test::awaitTask(w.repullOnNodeFailure(QStringLiteral("成片连接失败"))));
  EXPECT_EQ(logs.count(QStringLiteral(
                "[节点变化] 节点连不上(成片连接失败) → 重新拉订阅(第 1 次,下次最早 5 分钟后)")),
            1);
  // The first re-pull set a wait of 5 min: the call at 4 min is refused, the one at 6 min goes
  // through.
  clock.advance(4min);
  EXPECT_FALSE(test::awaitTask(w.repullOnNodeFailure(QStringLiteral("x"))));
  EXPECT_EQ(pulls, 1);
  clock.advance(2min);
  failPull = true;
  EXPECT_FALSE(test::awaitTask(w.repullOnNodeFailure(QStringLiteral("x"))));
  EXPECT_EQ(pulls, 2);
  EXPECT_EQ(w.repullCount(), 2);  // a failed re-pull counts for the back-off
  EXPECT_EQ(logs.count(QStringLiteral("[节点变化] 重新拉订阅失败: boom")), 1);
  // One flush for each call made while reachable, the one refused by the back-off included: calls
  // at 0, 4 and 6 min.
  EXPECT_EQ(flushes, 3);
  // After 90 minutes without a re-pull the count starts over.
  clock.advance(91min);
  failPull = false;
  EXPECT_TRUE(test::awaitTask(w.repullOnNodeFailure(QStringLiteral("x"))));
  EXPECT_EQ(w.repullCount(), 1);
}

}  // namespace
}  // namespace vusk
