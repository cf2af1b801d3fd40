// The logs page on the virtual clock: the filters and the level threshold, a fast stream of core
// lines reaching the page at most once per 300 ms, the heights measured once in chunks of ten
// into the logs list's own cache, the stay-at-end rule, the scaffold's search, keyword chips and
// export, and the logs list and the rule list kept apart.

#include "screens/tools/logs/logs_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/core_log.h"
#include "core/runtime_state.h"
#include "foundation/clock.h"
#include "screens/tools/logs/log_layout.h"
#include "state/app_holders.h"
#include "support/await.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;

Log line(LogLevel level, std::string payload, std::string time = "12:00:00") {
  return Log{level, std::move(payload), std::move(time)};
}

std::vector<std::string> payloads(const std::vector<Log>& logs) {
  std::vector<std::string> out;
  for (const Log& l : logs) out.push_back(l.payload);
  return out;
}

// Two lines separate the level from the text: "handshake ERROR seen" is an info line whose payload
// holds the word, and "connection reset by peer" is an error line whose payload does not. Other
// tests here count on the size and order of this list too.
const std::vector<Log> kMixed = {line(LogLevel::debug, "dns cache hit"),
                                 line(LogLevel::info, "[TCP] dial ok"),
                                 line(LogLevel::warning, "slow upstream"),
                                 line(LogLevel::error, "dial tcp: timeout"),
                                 line(LogLevel::app, "[setup] profile applied"),
                                 line(LogLevel::info, "handshake ERROR seen"),
                                 line(LogLevel::error, "connection reset by peer"),
                                 line(LogLevel::silent, "quiet line")};

TEST(FilterLogs, KeywordsQueryAndTheLevelThreshold) {
  struct Case {
    const char* name;
    std::vector<std::string> keywords;
    std::string query;
    LogLevel configured;
    std::vector<std::string> shown;
  };
  // For the query "ERR", "dial tcp: timeout" matches through its level name and "handshake ERROR
  // seen" through its payload. Keywords widen each other and the query then narrows: info or error
  // gives four lines, and "dial" leaves two of them. The threshold is applied on top, so the info
  // lines drop out at warning even though their keyword is chosen.
  const std::vector<Case> cases = {
      {"everything at debug", {}, "", LogLevel::debug, payloads(kMixed)},
      {"warning hides debug, info and the app's lines",
       {},
       "",
       LogLevel::warning,
       {"slow upstream", "dial tcp: timeout", "connection reset by peer", "quiet line"}},
      {"the app's lines count as info",
       {},
       "",
       LogLevel::info,
       {"[TCP] dial ok", "slow upstream", "dial tcp: timeout", "[setup] profile applied",
        "handshake ERROR seen", "connection reset by peer", "quiet line"}},
      {"ERR: payloads with error in any case and every error line",
       {},
       "ERR",
       LogLevel::debug,
       {"dial tcp: timeout", "handshake ERROR seen", "connection reset by peer"}},
      {"two keywords narrowed by the query",
       {"info", "error"},
       "dial",
       LogLevel::debug,
       {"[TCP] dial ok", "dial tcp: timeout"}},
      {"keywords alone", {"warning"}, "", LogLevel::debug, {"slow upstream"}},
      {"the threshold applies under keywords too",
       {"info", "error"},
       "",
       LogLevel::warning,
       {"dial tcp: timeout", "connection reset by peer"}},
      {"nothing matches", {}, "no such text", LogLevel::debug, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(payloads(filterLogs(kMixed, c.keywords, c.query, c.configured)), c.shown) << c.name;
}

TEST(LogLayout, AFillComputesOnlyWhatIsMissing) {
  // A key can be absent, present without a value, or present with one. Only the last counts as
  // filled, so compute runs for "none" and "new" and must not run for "set".
  std::map<std::string, std::optional<double>> map{{"none", std::nullopt}, {"set", 5.0}};
  int computed = 0;
  auto compute = [&] {
    ++computed;
    return 7.0;
  };
  EXPECT_EQ(cachePutIfAbsent(map, std::string("set"), compute), 5.0);
  EXPECT_EQ(cachePutIfAbsent(map, std::string("none"), compute), 7.0) << "none is missing";
  EXPECT_EQ(cachePutIfAbsent(map, std::string("new"), compute), 7.0);
  EXPECT_EQ(computed, 2);
}

TEST(LogLayout, LineHeightsAreMeasuredOnceAndARowAddsItsFixedParts) {
  PlainLineMetrics metrics;
  const double medium = bodyMediumLineHeight(metrics);
  const double small = bodySmallLineHeight(metrics);
  EXPECT_GT(medium, small);
  EXPECT_GT(small, 0);
  // The helpers leave what they measured in the metrics under their key, so a later call finds it
  // there.
  EXPECT_EQ(metrics.height(kBodyMediumHeightKey), medium);
  EXPECT_EQ(metrics.height(kBodySmallHeightKey), small);
  // A kept height is what the helpers answer from then on.
  metrics.storeHeight(kBodyMediumHeightKey, 30);
  EXPECT_EQ(bodyMediumLineHeight(metrics), 30);
  // Kept heights belong to one metrics object, so another text scale needs an object of its own.
  PlainLineMetrics larger(1.4);
  EXPECT_GT(bodyMediumLineHeight(larger), medium) << "measured at the text scale";

  // The first object now answers 30 for the medium line, so the row height is worked out on one
  // that has measured for itself.
  PlainLineMetrics fresh;
  const std::string shortText = "ok";
  const double one = logRowHeight(shortText, 600, fresh);
  // A row is the wrapped payload, one small line, a gap of 8, one medium line and 48 of fixed
  // space. A change to the row's layout has to be made in logRowHeight too, or the list's extents
  // no longer fit its rows.
  EXPECT_EQ(one, wrappedBodyHeight(QString::fromStdString(shortText), 600, fresh) +
                     bodySmallLineHeight(fresh) + 8 + bodyMediumLineHeight(fresh) + 48);
  // The text has no spaces, so it can grow at 200 only if wrapping also breaks inside a word.
  const std::string longText(400, 'a');
  EXPECT_GT(logRowHeight(longText, 200, fresh), logRowHeight(longText, 600, fresh))
      << "a narrower text wraps onto more lines";
}

class LogsPageTest : public ::testing::Test {
 protected:
  // The runtime state starts from the process-wide copy: each test starts with no lines.
  void SetUp() override {
    globalAppState().appState = AppState{};
    // Fixes the view kind, so the page does not depend on a window that these tests do not have.
    container.overrideValue(holders::isMobileViewProvider, false);
  }
  void TearDown() override { globalAppState().appState = AppState{}; }

  // There is no exporter by default; the export test fills that field itself. The metrics are
  // shared by the pages of one test, so a reopened page measures with the same line heights.
  LogsPageInputs inputs() { return LogsPageInputs{clock, container, global, nullptr, metrics}; }
  void addLines(const std::vector<Log>& lines) {
    // The whole batch goes in as one state update, so listeners see a single change however many
    // lines are added.
    updateRuntimeState(container, [&](const AppState& s) {
      AppState next = s;
      for (const Log& l : lines) next.logs = next.logs.added(l);
      return next;
    });
  }
  // Each line gets its own payload and time, so no two rows share a height key; the tests that
  // count cache entries rely on that.
  std::vector<Log> numbered(int from, int count, LogLevel level = LogLevel::info) {
    std::vector<Log> out;
    for (int i = from; i < from + count; ++i)
      out.push_back(line(level, "line " + std::to_string(i), "t" + std::to_string(i)));
    return out;
  }

  // Pages are given these members by reference. Each test creates its pages as locals, so they are
  // gone before the fixture's members are destroyed.
  VirtualClock clock;
  state::Container container;
  GlobalAppState global;
  std::shared_ptr<PlainLineMetrics> metrics = std::make_shared<PlainLineMetrics>();
};

// 1,000 core lines a second through the core log handler into the in-app list: the page takes
// them at most once per 300 ms, and each time the newest list.
TEST_F(LogsPageTest, AStreamOfAThousandLinesASecondReachesThePageAtMostOncePer300Ms) {
  LogsPageModel page(inputs());
  std::vector<Millis> updates;
  QObject::connect(&page, &LogsPageModel::entriesChanged,
                   [&] { updates.push_back(clock.monotonic()); });
  // Only addToList does real work. The other hooks do nothing, which keeps files, messages and
  // reports out of the measurement.
  CoreLogHooks hooks;
  hooks.userLogLevelIsDebug = [] { return false; };
  hooks.writeFileLine = [](const QString&) {};
  hooks.addToList = [this](const Log& entry) { appendLogEntry(container, entry); };
  hooks.showError = [](const QString&) {};
  hooks.report = [](const QString&, const QString&,
                    const std::vector<std::pair<QString, QString>>&) {};
  hooks.repullOnNodeFailure = [](const QString&) {};
  CoreLogHandler handler(clock, hooks);
  for (int ms = 0; ms < 2000; ++ms) {
    handler.handleCoreLogEntry(
        line(LogLevel::info, "[TCP] stream " + std::to_string(ms), "t" + std::to_string(ms)));
    QCoreApplication::processEvents();  // the list takes the entry after the current work
    clock.advance(1ms);
  }
  // Lets the update still waiting at the end of the stream run, so the page ends on the newest
  // list.
  clock.advance(300ms);
  // Updates at 300, 600 and so on to 1800 ms make six, and the last one after the stream makes
  // seven. The bounds leave one either way for where the first interval begins.
  ASSERT_GE(updates.size(), 6u);
  EXPECT_LE(updates.size(), 8u);
  for (std::size_t i = 1; i < updates.size(); ++i)
    EXPECT_GE(updates[i] - updates[i - 1], Millis(300)) << "update " << i;
  // Of the 2000 lines, numbers 1500 to 1999 remain.
  ASSERT_EQ(page.shown().size(), kMaxLogs) << "the ring keeps the last 500";
  EXPECT_EQ(page.shown().back().payload, "[TCP] stream 1999") << "the newest snapshot";
  // Nothing new: no update and no timer left.
  const std::size_t before = updates.size();
  clock.advance(1s);
  EXPECT_EQ(updates.size(), before);
}

TEST_F(LogsPageTest, TheFirstChangeWaits300MsAndAnUnchangedListUpdatesNothing) {
  addLines(numbered(0, 3));
  LogsPageModel page(inputs());
  EXPECT_EQ(page.shown().size(), 3u) << "the list as it is at the open";
  QSignalSpy changed(&page, &LogsPageModel::entriesChanged);
  addLines(numbered(3, 2));
  clock.advance(299ms);
  EXPECT_EQ(changed.count(), 0);
  // This line arrives 1 ms before the pending update. It is to be included without restarting the
  // wait, so a steady stream cannot put the update off for ever: 3 + 2 + 1 gives six lines in one
  // signal.
  addLines(numbered(5, 1));
  clock.advance(1ms);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(page.shown().size(), 6u);
  // The same list again, and a query that leaves the shown list as it is: nothing.
  updateRuntimeState(container, [](const AppState& s) { return s; });
  // All six payloads contain "line", so the result equals the list already shown and no signal is
  // due.
  page.setQuery(QStringLiteral("line"));
  clock.advance(1s);
  EXPECT_EQ(changed.count(), 1);
  // A query is applied at once: the second signal comes without the clock moving, unlike the 300
  // ms wait for new lines.
  page.setQuery(QStringLiteral("line 5"));
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(payloads(page.shown()), (std::vector<std::string>{"line 5"}));
}

TEST_F(LogsPageTest, TheCoreLevelWarningHidesDebugInfoAndTheAppsLines) {
  ClashConfig config;
  config.logLevel = LogLevel::warning;
  // The override has to be in place before the page is built, because the list is filtered as the
  // page opens.
  container.overrideValue(holders::patchClashConfigProvider, config);
  addLines(kMixed);
  LogsPageModel page(inputs());
  EXPECT_EQ(payloads(page.shown()),
            (std::vector<std::string>{"slow upstream", "dial tcp: timeout",
                                      "connection reset by peer", "quiet line"}));
}

TEST_F(LogsPageTest, HeightsAreMeasuredOnceTenPerTurnIntoTheLogsCache) {
  addLines(numbered(0, 25));
  LogsPageModel page(inputs());
  EXPECT_TRUE(page.loading());
  QSignalSpy loading(&page, &LogsPageModel::loadingChanged);
  page.setLayoutWidth(400);
  // The text gets 40 less than the list's width. Heights have to be measured at 360; at 400 a long
  // line could wrap onto too few lines.
  EXPECT_EQ(page.textWidth(), 360);
  // The turns of 10, 10 and 5 rows are all due without any time passing, so one call finishes
  // them.
  clock.runDue();
  EXPECT_FALSE(page.loading());
  // Loading changes once, after the last turn, and not after each ten rows.
  EXPECT_EQ(loading.count(), 1);
  HeightCache* cache = logsHeightCache(global);
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->size(), 25u);
  EXPECT_EQ(cache->capacity(), kMaxLogs) << "room for every line the ring holds";
  EXPECT_EQ(rulesHeightCache(global), nullptr) << "the rule list's cache is not touched";
  PlainLineMetrics same;
  const Log& third = page.shown()[3];
  // A separate metrics object has to arrive at the cached value, which shows that the cached
  // height follows from the payload and the width alone.
  EXPECT_EQ(cache->get(panel_api::logRowKey(third)), logRowHeight(third.payload, 360, same));

  // The list's extents come from the cache; a filter keeps every measured height.
  auto* extents = static_cast<ui::CachedExtentModel*>(page.extents());
  EXPECT_EQ(extents->extent(3), *cache->get(panel_api::logRowKey(third)));
  page.setQuery(QStringLiteral("line 2"));
  EXPECT_EQ(page.shown().size(), 6u);  // 2, 20..24
  // The query cuts the rows from 25 to 6, but the hidden rows keep their heights, so clearing the
  // filter needs no new measurement.
  EXPECT_EQ(cache->size(), 25u);
  // A second width does not measure again (the shell empties the caches on a width change).
  page.setLayoutWidth(800);
  clock.advance(1s);
  EXPECT_EQ(cache->size(), 25u);
}

TEST_F(LogsPageTest, APageClosedWhileMeasuringLeavesTheMeasurementToFillTheCache) {
  addLines(numbered(0, 35));
  auto page = std::make_unique<LogsPageModel>(inputs());
  // The page closes right after the first ten rows.
  struct CloseAfterFirst final : panel_api::WarmupTurnObserver {
    std::unique_ptr<LogsPageModel>* page;
    std::vector<std::size_t> turns;
    void turnBegan() override {}
    void turnEnded(std::size_t measured) override {
      turns.push_back(measured);
      // The observer is called for the later turns as well; by then the pointer is empty and
      // resetting it again does nothing.
      page->reset();
    }
  } observer;
  observer.page = &page;
  page->warmup().setTurnObserver(&observer);
  // The measurement begins once a width is known, so the observer has to be set before this.
  page->setLayoutWidth(400);
  clock.advance(1s);
  EXPECT_EQ(page, nullptr);
  // The 35 rows go in tens with a rest of 5. The three entries after the first come from turns
  // that ran without a page.
  EXPECT_EQ(observer.turns, (std::vector<std::size_t>{10, 10, 10, 5}));
  EXPECT_EQ(logsHeightCache(global)->size(), 35u) << "measured to the end";
  EXPECT_EQ(clock.pendingTimers(), 0u) << "and let go";
  // The next visit finds every height.
  LogsPageModel again(inputs());
  again.setLayoutWidth(400);
  clock.runDue();
  EXPECT_FALSE(again.loading());
  EXPECT_EQ(logsHeightCache(global)->size(), 35u);
}

TEST_F(LogsPageTest, AtTheEndNewLinesScrollItScrolledUpItStays) {
  addLines(numbered(0, 40));
  LogsPageModel page(inputs());
  auto* extents = static_cast<ui::CachedExtentModel*>(page.extents());
  EXPECT_EQ(extents->reopenOffset(), kScrollAtEnd) << "the first open shows the end";
  EXPECT_TRUE(page.staysAtEnd()) << "not scrolled yet";
  // The arguments are the offset and the largest possible offset: 1200 of 1200 is the end, 300 of
  // 1200 is not.
  extents->scrolled(1200, 1200);
  EXPECT_TRUE(page.staysAtEnd());
  extents->scrolled(300, 1200);
  EXPECT_FALSE(page.staysAtEnd()) << "scrolled up: new lines leave the view alone";
  extents->scrolled(0, 1200);
  EXPECT_FALSE(page.staysAtEnd()) << "the very top is a place too";
  // Reopened: the remembered place; the top or the end reopen at the end.
  {
    // Written after the scrolled calls above, because the offset lives in the shared state and is
    // what a newly opened page reads.
    global.scrollOffsets[ListCacheKey::logs] = 300;
    LogsPageModel again(inputs());
    EXPECT_EQ(static_cast<ui::CachedExtentModel*>(again.extents())->reopenOffset(), 300);
  }

  // The rule list scrolls and narrows: the logs page neither moves nor loses heights.
  global.scrollOffsets[ListCacheKey::logs] = kScrollAtEnd;
  page.setLayoutWidth(400);
  clock.runDue();
  const std::size_t logHeights = logsHeightCache(global)->size();
  ui::CachedExtentModel rules(
      global, [](int i) { return "rule " + std::to_string(i); },
      [](int) -> std::optional<double> { return 48.0; });
  rules.setRowCount(30);
  // Asking for each extent fills the rule list's cache with 30 heights, which gives the narrowing
  // to 2 rows something to remove.
  for (int i = 0; i < 30; ++i) rules.extent(i);
  rules.scrolled(120, 900);
  rules.setRowCount(2);
  // The page's last answer was false, at offset 0. With the shared offset at the end it has to be
  // true, and the rule list's 120 must not change that.
  EXPECT_TRUE(page.staysAtEnd());
  EXPECT_EQ(global.scrollOffsets.at(ListCacheKey::rules), 120);
  EXPECT_EQ(logsHeightCache(global)->size(), logHeights);
  // Narrowing the rule list drops its surplus heights, whereas a filter on the logs keeps them
  // all. That is why the two lists must not share one cache.
  EXPECT_EQ(rulesHeightCache(global)->size(), 2u);
  LogsPageModel reopened(inputs());
  EXPECT_EQ(static_cast<ui::CachedExtentModel*>(reopened.extents())->reopenOffset(), kScrollAtEnd);
  // And the logs list scrolled up leaves the rule list where it was.
  extents->scrolled(500, 1200);
  // A model without callbacks is enough here, since only the remembered offset is read. It has to
  // be the 120 of the rules, not the 500 just stored for the logs.
  EXPECT_EQ(ui::CachedExtentModel(global, {}, {}).reopenOffset(), 120);
}

TEST_F(LogsPageTest, RowsMoveWithoutAResetWhenTheRingDropsAndTakesLines) {
  // Fills the ring to the brim, so each further line pushes out the oldest.
  addLines(numbered(0, kMaxLogs));
  LogsPageModel page(inputs());
  QSignalSpy reset(page.rows(), SIGNAL(modelReset()));
  QSignalSpy removed(page.rows(), SIGNAL(rowsRemoved(QModelIndex, int, int)));
  QSignalSpy inserted(page.rows(), SIGNAL(rowsInserted(QModelIndex, int, int)));
  addLines(numbered(static_cast<int>(kMaxLogs), 3));
  clock.advance(300ms);
  EXPECT_EQ(reset.count(), 0);
  ASSERT_EQ(removed.count(), 1);
  // The spy records parent, first row and last row, so argument 2 is the last removed row: rows up
  // to index 2 went.
  EXPECT_EQ(removed.at(0).at(2).toInt(), 2) << "the three oldest left";
  ASSERT_EQ(inserted.count(), 1);
  // After the removal 497 rows remain, so the new ones begin at index 497. This holds only if the
  // removal is reported before the insertion.
  EXPECT_EQ(inserted.at(0).at(1).toInt(), static_cast<int>(kMaxLogs) - 3);
  EXPECT_EQ(page.shown().back().payload, "line 502");
  page.setQuery(QStringLiteral("line 9"));  // a filter: the list is another one
  EXPECT_EQ(page.shown().front().payload, "line 9");
}

struct Exporter final : panel_api::DiagnosticExporter {
  int calls = 0;
  QCoro::Task<bool> exportDiagnosticBundle() override {
    ++calls;
    co_return false;  // the user cancelled the save: nothing more is shown
  }
};

TEST_F(LogsPageTest, TheScaffoldsSearchKeywordChipsAndExportDriveThePage) {
  addLines(kMixed);
  Exporter exporter;
  LogsPageInputs in = inputs();
  // The exporter is passed as a plain pointer and is declared before the page, so it outlives it.
  in.exporter = &exporter;
  LogsPageModel page(in);
  page.exportLogs();  // no scaffold yet: nothing
  EXPECT_EQ(exporter.calls, 0);

  QQuickItem root;
  QQuickItem body(&root);
  ui::PageScaffoldState scaffold(QStringLiteral("Logs"));
  // The scaffold has to be attached to the outer item first: the page is given only the inner body
  // and finds the scaffold from there.
  scaffold.attach(&root);
  page.attachScaffold(&body, {});
  EXPECT_EQ(page.scaffold(), &scaffold);
  EXPECT_TRUE(scaffold.showsSearchIcon()) << "the page is searchable";

  scaffold.openSearch();
  scaffold.setSearchText(QStringLiteral("dial"));
  EXPECT_EQ(payloads(page.shown()),
            (std::vector<std::string>{"[TCP] dial ok", "dial tcp: timeout"}));
  page.tapLevel(QStringLiteral("error"));
  page.tapLevel(QStringLiteral("error"));
  EXPECT_EQ(scaffold.keywords(), QStringList{QStringLiteral("error")}) << "added once";
  // Both filters apply together: the keyword leaves two error lines, and the search text "dial",
  // still set, leaves one of them.
  EXPECT_EQ(payloads(page.shown()), (std::vector<std::string>{"dial tcp: timeout"}));
  scaffold.removeKeyword(QStringLiteral("error"));
  // Leaving the search also has to drop its text. With the keyword removed as well, seven of the
  // eight lines are back.
  scaffold.leaveSearch();
  EXPECT_EQ(page.shown().size(), kMixed.size() - 1) << "all but debug, below the default level";

  int busyChanges = 0;
  QObject::connect(&scaffold, &ui::PageScaffoldState::busyChanged, [&] { ++busyChanges; });
  page.exportLogs();
  // The export is a coroutine, so the due timers and the posted events get a turn before its end
  // is checked.
  clock.runDue();
  QCoreApplication::processEvents();
  EXPECT_EQ(exporter.calls, 1);
  // One change to busy and one back; a cancelled export has to clear the state as well.
  EXPECT_EQ(busyChanges, 2) << "busy while it ran";
  EXPECT_FALSE(scaffold.busy());
  // Lets go of the outer item while it still exists.
  scaffold.detach();
}

}  // namespace
}  // namespace vusk::screens::tools
