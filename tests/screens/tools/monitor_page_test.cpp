// The real-time monitor page: the cards from the latest sample, the run totals and the page's
// figures; the curve (one point per sample, nothing drawn below two samples or at zero rates);
// today's totals across midnight; and the one-second refresh on the virtual clock against the
// stand-in core (and with no core: memory and connections read 0).

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/core_streams.h"
#include "core/traffic_store.h"
#include "foundation/formatting.h"
#include "screens/tools/monitor/monitor_page.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/test_language.h"
#include "ui_kit/painters/painters.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;

// Sets only the two figures and leaves the other fields at their defaults. It serves for
// per-second rates and also for the run totals, since both are the same type.
TrafficSample sample(std::int64_t up, std::int64_t down) {
  TrafficSample s;
  s.up.value = up;
  s.down.value = down;
  return s;
}

// Replaces the whole list rather than adding to it, so a caller that wants one more sample must
// pass the earlier ones again. added() gives back a new list, and dropping its result would lose
// the sample.
void setSamples(state::Container& c, const std::vector<TrafficSample>& samples) {
  BoundedList<TrafficSample, kMaxTraffics> list;
  for (const auto& s : samples) list = list.added(s);
  setAppStateField(c, &AppState::traffics, list);
}

// Pixels the curve painter leaves on a transparent 200 x 80 image.
int paintedPixels(const std::vector<double>& values) {
  QImage image(200, 80, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels. Without this fill the count below would include whatever
  // was in memory.
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixels are read, so all drawing is finished by
    // then.
    QPainter p(&image);
    ui::SparklinePainter painter{std::make_shared<const std::vector<double>>(values), 0xFF4CAF50};
    painter.paint(p, QSizeF(200, 80));
  }
  // Any alpha above zero counts, so the faint edges of an antialiased line count as painted too.
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
  return n;
}

TEST(MonitorCurve, OnePointPerSampleAndNothingBelowTwoOrAtZeroRates) {
  std::vector<TrafficSample> samples;
  EXPECT_TRUE(rateCurveValues(samples).empty());
  samples.push_back(sample(1, 900));
  // The curve follows the download rate: the sample has 1 up and 900 down, and the point is 900.
  EXPECT_EQ(rateCurveValues(samples), std::vector<double>{900});
  EXPECT_EQ(paintedPixels(rateCurveValues(samples)), 0) << "one sample draws nothing";
  // Three points would be enough for a line, so the blank image here comes from the zero rates and
  // not from the count.
  EXPECT_EQ(paintedPixels({0, 0, 0}), 0) << "zero rates draw nothing";
  // With the sample already there this makes 1 + 29 = 30. The last i is 28, so the last point is
  // 28 * 1000 = 28000, while 900 stays in front because the order is kept.
  for (int i = 0; i < 29; ++i) samples.push_back(sample(i, i * 1000));
  const std::vector<double> values = rateCurveValues(samples);
  ASSERT_EQ(values.size(), 30u);
  EXPECT_EQ(values.front(), 900);
  EXPECT_EQ(values.back(), 28000);
  // The image is 200 pixels wide, so this asks for more than one painted pixel per column on
  // average, which a few stray dots would not reach.
  EXPECT_GT(paintedPixels(values), 200);
  EXPECT_GT(paintedPixels({0, 5}), 0) << "two samples are a line";
}

TEST(MonitorCards, TheLatestSampleTheTotalsAndThePagesFiguresInPageOrder) {
  test::useTestLanguage("en");
  RealtimeMonitorPageState figures{
      .memoryInUse = 52428800, .connections = 7, .todayUpload = 2048, .todayDownload = 0};
  // The last sample in the list must win: 1536 up and 3 * 1048576 = 3145728 down, not 10 and 20.
  // The second argument holds the run totals, with values unlike the rates so that a mix-up shows.
  const auto cards =
      monitorStatCards({sample(10, 20), sample(1536, 3 * 1048576)}, sample(5000, 6000), figures);
  // This has to stop the test on failure, because the checks below index up to cards[7].
  ASSERT_EQ(cards.size(), 8u);
  const char* keys[] = {"uploadRate",  "downloadRate",  "coreMemory",  "activeConnections",
                        "totalUpload", "totalDownload", "todayUpload", "todayDownload"};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(cards[i].key, keys[i]);
  EXPECT_EQ(cards[0].label, QStringLiteral("Upload Rate"));
  EXPECT_EQ(cards[0].value, QString::fromStdString(formatSpeed(1536)));
  EXPECT_EQ(cards[1].value, QString::fromStdString(formatSpeed(3 * 1048576)));
  // The colour follows the direction: the upload rate and upload total share one, the download
  // rate and download total the other.
  EXPECT_EQ(cards[0].color, QStringLiteral("#FF9800"));
  EXPECT_EQ(cards[1].color, QStringLiteral("#4CAF50"));
  EXPECT_EQ(cards[4].color, QStringLiteral("#FF9800"));
  EXPECT_EQ(cards[5].color, QStringLiteral("#4CAF50"));
  // Memory goes through the same formatter as the rates, while the connection count next to it is
  // a bare number.
  EXPECT_EQ(cards[2].value, QString::fromStdString(formatSpeed(52428800)));
  EXPECT_EQ(cards[3].value, QStringLiteral("7"));
  EXPECT_EQ(cards[5].value, QString::fromStdString(formatSpeed(6000)));
  EXPECT_EQ(cards[6].value, QString::fromStdString(formatSpeed(2048)));
  // Without samples the rates read as a zero sample.
  const auto none = monitorStatCards({}, {}, {});
  EXPECT_EQ(none[0].value, QString::fromStdString(formatSpeed(0)));
  EXPECT_EQ(none[3].value, QStringLiteral("0"));
  test::resetTestLanguage();
}

TEST(MonitorToday, TheFiguresStartAgainFromZeroWhenTheDateChanges) {
  // One minute before local midnight, so the two-minute advance below lands at 00:01 on 5 March.
  VirtualClock clock(QDateTime(QDate(2026, 3, 4), QTime(23, 59, 0), Qt::LocalTime));
  TrafficStore store(clock, nullptr);
  store.addTrafficDelta(100, 300);
  EXPECT_EQ(todayTrafficOf(store, clock.now()), (std::pair<std::int64_t, std::int64_t>{100, 300}));
  clock.advance(2min);
  // Nothing was added after midnight, yet the read gives zero: the change of day shows from the
  // time passed in, without waiting for new traffic.
  EXPECT_EQ(todayTrafficOf(store, clock.now()), (std::pair<std::int64_t, std::int64_t>{0, 0}));
  // The arguments act as running totals, not as increments. The store last saw 100 and 300, so 150
  // and 300 add 150 - 100 = 50 up and 300 - 300 = 0 down to the new day.
  store.addTrafficDelta(150, 300);
  EXPECT_EQ(todayTrafficOf(store, clock.now()), (std::pair<std::int64_t, std::int64_t>{50, 0}));
}

class MonitorStandIn : public test::StandInFixture {
 protected:
  // streams may be null, which is how the tests without a core ask for a memory figure of 0. When
  // it is set, it must outlive the hooks, since only the pointer is kept.
  ToolsPageHooks hooks(CoreStreams* streams) {
    ToolsPageHooks h;
    // The captured pointer lives in the lambda object, not in the coroutine's frame, so the hook
    // must stay alive until its task has run.
    h.memoryReport = [streams]() -> QCoro::Task<QString> { co_return memoryReportJson(streams); };
    h.fetchConnections = [this] { return fetchConnectionsText(source()); };
    h.todayTraffic = [this] {
      // The tests count refreshes by this: a finished refresh has read today's traffic once.
      ++todayReads;
      return std::pair<std::int64_t, std::int64_t>{4096, 8192};
    };
    return h;
  }
  VirtualClock clock;
  state::Container container;
  int todayReads = 0;
};

TEST_F(MonitorStandIn, WithTheCoreStoppedMemoryAndConnectionsReadZero) {
  // Set before the page is built, because the page starts its first refresh by itself, without the
  // clock moving.
  running_ = false;
  RealtimeMonitorPage page({clock, container, hooks(nullptr)});
  // Both conditions are needed: the counter may go up while the other reads are still under way,
  // and the figures are complete only once refreshing() is false.
  ASSERT_TRUE(test::spinUntil([&] { return todayReads == 1 && !page.refreshing(); }));
  EXPECT_EQ(page.figures().memoryInUse, 0);
  EXPECT_EQ(page.figures().connections, 0u);
  // Today's total still arrives, as it comes from its own hook and does not depend on a running
  // core.
  EXPECT_EQ(page.figures().todayDownload, 8192);
  EXPECT_TRUE(page.curve().isEmpty());
}

TEST_F(MonitorStandIn, TheFiguresComeFromTheCoreAndRefreshEverySecond) {
  const Json a =
      test::connectionEntry("m-1", "2026-01-01T00:00:00Z", 1, 2, Json::array({"DIRECT"}));
  const Json b =
      test::connectionEntry("m-2", "2026-01-01T00:00:01Z", 3, 4, Json::array({"DIRECT"}));
  startCore(test::standInConfig(), {{"connections", {a, b}}});
  CoreStreamHooks sh;
  // The client is looked up at each call rather than stored, so the streams follow whatever client
  // the fixture holds at that moment.
  sh.client = [this] { return client_.get(); };
  CoreStreams streams(clock, sh);
  streams.restartStreams();
  // The returned report is not used. The wait that follows makes sure a memory sample is held
  // before the page's first read, so that its figure can be above 0.
  memoryReportJson(&streams);
  ASSERT_TRUE(test::spinUntil([&] { return streams.lastMemory().has_value(); }));

  setSamples(container, {sample(1, 10), sample(2, 20), sample(3, 30)});
  RealtimeMonitorPage page({clock, container, hooks(&streams)});
  int changes = 0;
  QObject::connect(&page, &RealtimeMonitorPage::changed, [&] { ++changes; });
  ASSERT_TRUE(test::spinUntil([&] { return todayReads == 1 && !page.refreshing(); }));
  EXPECT_EQ(page.figures().connections, 2u);
  EXPECT_GT(page.figures().memoryInUse, 0);
  EXPECT_EQ(page.curve().size(), 3);

  // No second read before the second is up; one after it.
  clock.advance(999ms);
  EXPECT_EQ(todayReads, 1);
  clock.advance(1ms);
  ASSERT_TRUE(test::spinUntil([&] { return todayReads == 2 && !page.refreshing(); }));

  // A new sample rebuilds the page at once.
  const int before = changes;
  // The clock does not move here, so the rebuild can come only from the change in the container
  // and not from the timer.
  setSamples(container, {sample(1, 10), sample(2, 20), sample(3, 30), sample(4, 40)});
  EXPECT_GT(changes, before);
  EXPECT_EQ(page.curve().size(), 4);
  EXPECT_EQ(page.statCards()[1].value, QString::fromStdString(formatSpeed(40)));
  streams.cancelAll();
}

TEST_F(MonitorStandIn, AClosedPageStopsItsRefresh) {
  running_ = false;
  {
    RealtimeMonitorPage page({clock, container, hooks(nullptr)});
    ASSERT_TRUE(test::spinUntil([&] { return todayReads == 1 && !page.refreshing(); }));
    // At rest exactly one timer is pending, the next refresh. That makes the count a direct check
    // that closing the page takes it away.
    EXPECT_EQ(clock.pendingTimers(), 1u);
  }
  EXPECT_EQ(clock.pendingTimers(), 0u);
  // Several refresh periods pass with the page gone. A timer left behind would raise the counter
  // above 1 or call into a destroyed page.
  clock.advance(5s);
  EXPECT_EQ(todayReads, 1);
}

}  // namespace
}  // namespace vusk::screens::tools
