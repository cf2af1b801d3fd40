// The small screen operations on the virtual clock: the log rows measured ten per turn of the
// event loop into the shared row-height cache, the log export under the page's busy indicator,
// the nested back press, the running indicator and the page starts.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "foundation/clock.h"
#include "foundation/toasts.h"
#include "panel/account_holders.h"
#include "panel_api/screen_actions/content_actions.h"
#include "panel_api/screen_actions/home_actions.h"
#include "panel_api/screen_actions/log_rows.h"
#include "panel_api/screen_actions/page_starts.h"
#include "state/app_holders.h"
#include "support/await.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;

std::vector<Log> logEntries(int n) {
  std::vector<Log> out;
  for (int i = 0; i < n; ++i)
    out.push_back(Log{LogLevel::info, "line " + std::to_string(i), "12:00:" + std::to_string(i)});
  return out;
}

// Keeps the payloads in the order they were measured. Warm-ups within one test share it, so a
// count is cumulative unless the test clears the list.
struct CountingMeasurer final : LogRowMeasurer {
  std::vector<std::string> measured;
  double measureRow(const Log& entry) override {
    measured.push_back(entry.payload);
    return 20.0 + static_cast<double>(entry.payload.size());
  }
};

// Keeps one figure per finished turn, the rows really measured in it, so sizes reads as the
// sequence of batches, such as 10, 10, 5.
struct TurnSizes final : WarmupTurnObserver {
  std::vector<std::size_t> sizes;
  bool open = false;
  void turnBegan() override { open = true; }
  void turnEnded(std::size_t measured) override {
    open = false;
    sizes.push_back(measured);
  }
};

class LogWarmupTest : public ::testing::Test {
 protected:
  // A wide window (no width is a phone's).
  void SetUp() override { container.overrideValue(holders::isMobileViewProvider, false); }
  // Counts the rows measured at each turn of the (virtual) event loop: a marker that re-posts
  // itself runs between any two timers posted before it.
  void markTurns() {
    clock.schedule(0ms, [this] {
      marks.push_back(measurer.measured.size());
      // The cap ends the chain after twenty marks; a marker posting itself at 0 ms without end
      // would leave a timer due at every turn.
      if (marks.size() < 20) markTurns();
    });
  }

  // The fixture owns what the warm-ups are built on. They are locals of the test bodies, so they
  // are destroyed before the clock, the container, the global state and the measurer.
  VirtualClock clock;
  state::Container container;
  GlobalAppState global;
  CountingMeasurer measurer;
  TurnSizes turns;
  std::vector<std::size_t> marks;
};

TEST_F(LogWarmupTest, TwentyFiveEntriesAreMeasuredTenTenAndFive) {
  LogRowWarmup warmup(clock, container, global, measurer);
  warmup.setTurnObserver(&turns);
  warmup.scheduleWarmUp(logEntries(25));
  // The second request adds no turn and no row: the sizes below still belong to the 25 entries.
  warmup.scheduleWarmUp(logEntries(3));  // once per page
  EXPECT_TRUE(measurer.measured.empty()) << "nothing before the next frame";
  // Posted after the warm-up, so the markers take turns with its batches and record how far the
  // measuring has come.
  markTurns();
  clock.runDue();
  EXPECT_EQ(turns.sizes, (std::vector<std::size_t>{10, 10, 5}));
  // Between the marker's turns the rows grew by at most ten.
  for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_LE(marks[i] - marks[i - 1], 10u);
  // Twenty marks outlast the three batches, so the last one sees the finished count.
  EXPECT_EQ(marks.back(), 25u);
  EXPECT_FALSE(warmup.measuring());

  BoundedCache<std::string, double>* cache = logsHeightCache(global);
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->capacity(), 25u) << "created for the entries";
  EXPECT_EQ(cache->size(), 25u);
  EXPECT_EQ(cache->get(logRowKey(logEntries(25)[3])), 26.0);
}

TEST_F(LogWarmupTest, RowsAlreadyMeasuredAreSkippedAndTheCacheKeepsItsCapacity) {
  // The cache exists before the warm-up here, with room for 12 of the 15 rows, so the warm-up must
  // take it as it is and not size it for the entries.
  BoundedCache<std::string, double>& cache = ensureHeightCache(global, ListCacheKey::logs, 12);
  const auto entries = logEntries(15);
  cache.put(logRowKey(entries[1]), 99);
  cache.put(logRowKey(entries[2]), 98);
  LogRowWarmup warmup(clock, container, global, measurer);
  warmup.setTurnObserver(&turns);
  test::awaitTask(warmup.warmUp(entries), clock, 1s);
  // A turn covers ten entries, not ten measurements: entries 0 to 9 hold two known rows and give
  // 8, entries 10 to 14 give 5.
  EXPECT_EQ(turns.sizes, (std::vector<std::size_t>{8, 5}));
  EXPECT_EQ(measurer.measured.size(), 13u);
  EXPECT_EQ(logsHeightCache(global)->capacity(), 12u);
  // Two rows put by hand and thirteen measured make fifteen, three more than fit.
  EXPECT_EQ(logsHeightCache(global)->size(), 12u) << "trimmed to its capacity";
}

TEST_F(LogWarmupTest, TheMobileViewWaitsAndAClosedPageMeasuresNothing) {
  container.overrideValue(holders::isMobileViewProvider, true);
  LogRowWarmup warmup(clock, container, global, measurer);
  warmup.scheduleWarmUp(logEntries(5));
  // One millisecond short of the mobile view's 300 ms wait; the next step of 1 ms releases all
  // five rows.
  clock.advance(299ms);
  EXPECT_TRUE(measurer.measured.empty());
  clock.advance(1ms);
  EXPECT_EQ(measurer.measured.size(), 5u);

  LogRowWarmup closed(clock, container, global, measurer);
  // Unmounted before the request, so the warm-up gives up when its wait is over. The count stays
  // at the five rows of the earlier warm-up.
  closed.setMounted(false);
  closed.scheduleWarmUp(logEntries(30));
  clock.advance(1s);
  EXPECT_EQ(measurer.measured.size(), 5u);
  // The flag is still set because this warm-up did not run to its end; a finished or cut one
  // clears it.
  EXPECT_TRUE(closed.measuring());

  // The caches emptied mid-way (a width change): the rest of the rows are not measured.
  global.resetPageCaches();
  LogRowWarmup cut(clock, container, global, measurer);
  container.overrideValue(holders::isMobileViewProvider, false);
  // Empties the caches at the end of a turn, which puts the loss exactly between two batches.
  struct Reset final : WarmupTurnObserver {
    GlobalAppState* g;
    void turnBegan() override {}
    void turnEnded(std::size_t) override { g->resetPageCaches(); }
  } reset;
  reset.g = &global;
  cut.setTurnObserver(&reset);
  // Cleared so that the count below belongs to this run alone.
  measurer.measured.clear();
  test::awaitTask(cut.warmUp(logEntries(30)), clock, 1s);
  // Thirty entries would need three turns. The first measures ten, then the cache is gone and the
  // run ends, with measuring() false.
  EXPECT_EQ(measurer.measured.size(), 10u);
  EXPECT_FALSE(cut.measuring());
}

// --- log export ---

class AnsweringDialogs final : public RootNavigator {
 public:
  // Answers true without suspending, so an action waiting for its dialog goes straight on, and the
  // content is kept for title() and text().
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    co_return QVariant(true);
  }
  std::vector<DialogContent> shown;
};

struct BusyScaffold final : PageScaffold {
  std::vector<bool> told;
  void setBusy(bool busy) override { told.push_back(busy); }
};

// The answer is called inside the coroutine, so a throwing one reaches the action when it awaits
// the export. The call is counted first, so a failed export counts too.
struct Exporter final : DiagnosticExporter {
  std::function<bool()> answer;
  int calls = 0;
  QCoro::Task<bool> exportDiagnosticBundle() override {
    ++calls;
    co_return answer();
  }
};

class LogExportTest : public ::testing::Test {
 protected:
  // The navigator is one shared instance that is given a pointer to this fixture's dialogs;
  // TearDown takes it out before they are destroyed.
  void SetUp() override { GlobalNavigator::instance().mount(&dialogs); }
  void TearDown() override { GlobalNavigator::instance().unmount(&dialogs); }
  // Uses at(), so a dialog that was not shown fails the test with an exception instead of reading
  // past the end.
  QString title(std::size_t i) {
    return dialogs.shown.at(i).properties.value(QStringLiteral("title")).toString();
  }
  QString text(std::size_t i) {
    return dialogs.shown.at(i).properties.value(QStringLiteral("content")).toString();
  }
  AnsweringDialogs dialogs;
  BusyScaffold scaffold;
  Exporter exporter;
};

TEST_F(LogExportTest, ASavedBundleIsConfirmedAFailureShownAndNoScaffoldDoesNothing) {
  exporter.answer = [] { return true; };
  test::awaitTask(exportLogsAction(&scaffold, exporter));
  // Exactly one pair: busy goes on before the export and off after it.
  EXPECT_EQ(scaffold.told, (std::vector<bool>{true, false}));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(title(0), QStringLiteral("Tip"));
  EXPECT_EQ(text(0), QStringLiteral("Export Success"));

  exporter.answer = [] { return false; };  // the user cancelled the save
  test::awaitTask(exportLogsAction(&scaffold, exporter));
  // Still the one dialog from the first export; a cancelled save is reported neither as a success
  // nor as a failure.
  EXPECT_EQ(dialogs.shown.size(), 1u);

  // The return type is spelled out because a body that just throws would deduce void, which does
  // not convert to a function returning bool.
  exporter.answer = []() -> bool { throw std::runtime_error("disk full"); };
  test::awaitTask(exportLogsAction(&scaffold, exporter));
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(title(1), QStringLiteral("Export logs"));
  EXPECT_EQ(scaffold.told.back(), false) << "the busy indicator ends after a failure too";

  test::awaitTask(exportLogsAction(nullptr, exporter));
  // Three exports came before; with no scaffold the exporter is not even asked.
  EXPECT_EQ(exporter.calls, 3);
}

// --- mode picker ---

TEST(ModePicker, TheSheetHasRoundedTopCornersTheModeTitleAndTheAccentTheme) {
  struct Sheets final : ModeSheetPresenter {
    std::vector<ModeSheetRequest> shown;
    QCoro::Task<void> showModeSheet(ModeSheetRequest request) override {
      shown.push_back(request);
      co_return;
    }
  } sheets;
  test::awaitTask(openModePicker(sheets));
  ASSERT_EQ(sheets.shown.size(), 1u);
  const ModeSheetRequest& r = sheets.shown[0];
  EXPECT_EQ(r.topCornerRadius, 24.0);
  EXPECT_EQ(r.title, QStringLiteral("Mode"));
  EXPECT_EQ(r.content, QStringLiteral("modeList"));
  EXPECT_TRUE(r.sheetColour);
  EXPECT_FALSE(r.border);
  EXPECT_TRUE(r.accentTheme);
}

// --- back press ---

TEST(ContentActions, TheBackPressGoesToTheNestedNavigator) {
  // Starts with one page to go back from, so the first press is used up here and the second finds
  // nothing left.
  struct Nested final : NestedNavigator {
    int depth = 1;
    bool canGoBack() const override { return depth > 0; }
    void goBack() override { --depth; }
  } nested;
  EXPECT_TRUE(handleNestedBack(&nested));
  EXPECT_EQ(nested.depth, 0);
  EXPECT_FALSE(handleNestedBack(&nested)) << "at its first page the outer navigator decides";
  EXPECT_FALSE(handleNestedBack(nullptr));
}

// --- running indicator and page starts ---

struct CountingGuard final : ConnectGuard {
  int stops = 0;
  QCoro::Task<bool> guardAllowsVpnStart(bool) override { co_return true; }
  void startSubscriptionGuard() override {}
  void stopSubscriptionGuard() override { ++stops; }
};

TEST(RunningIndicator, StartingWhileASessionRunsShowsItAtOnceAndPulsesUntilTheSessionEnds) {
  // The app state is global to the test program, so it is reset to keep a run time set by another
  // test out of this one.
  globalAppState().appState = AppState{};
  VirtualClock clock;
  state::Container container;
  CountingGuard guard;
  // Set before the indicator is built: a session already running shows the full value at once,
  // without the forward animation.
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(1000));
  RunningIndicatorState indicator(clock, container, guard);
  EXPECT_TRUE(indicator.running());
  EXPECT_EQ(indicator.value(), 1.0);
  EXPECT_TRUE(indicator.pulsing());
  clock.advance(1300ms);
  // The checks fit a pulse of about 2600 ms: 1300 ms is halfway, and 2616 ms is 16 ms into the
  // next round.
  EXPECT_NEAR(indicator.pulse(), 0.5, 0.02);
  clock.advance(1300ms + 16ms);
  EXPECT_LT(indicator.pulse(), 0.05) << "the pulse repeats";
  EXPECT_EQ(guard.stops, 0);

  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>());
  EXPECT_FALSE(indicator.running());
  // The end of the session stops the guard and the pulse at once, while the value still has to run
  // back to zero.
  EXPECT_EQ(guard.stops, 1);
  EXPECT_FALSE(indicator.pulsing());
  clock.advance(16ms + 100ms);
  EXPECT_GT(indicator.value(), 0.0) << "still on its way back";
  clock.advance(200ms);
  EXPECT_EQ(indicator.value(), 0.0);

  // Running again: forward over 200 ms with the overshooting curve, pulsing again.
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(5));
  EXPECT_TRUE(indicator.pulsing());
  double highest = 0;
  // Twenty frames of 16 ms make 320 ms, enough for the 200 ms run. The peak is kept because the
  // curve passes 1 before it settles there.
  for (int i = 0; i < 20; ++i) {
    clock.advance(16ms);
    highest = std::max(highest, indicator.value());
  }
  EXPECT_GT(highest, 1.0);
  EXPECT_EQ(indicator.value(), 1.0);
  EXPECT_EQ(guard.stops, 1);
}

TEST(RunningIndicator, StartingWithoutASessionShowsZeroAndDoesNotPulse) {
  globalAppState().appState = AppState{};
  VirtualClock clock;
  state::Container container;
  CountingGuard guard;
  RunningIndicatorState indicator(clock, container, guard);
  EXPECT_FALSE(indicator.running());
  EXPECT_EQ(indicator.value(), 0.0);
  EXPECT_FALSE(indicator.pulsing());
  EXPECT_EQ(guard.stops, 0) << "the immediate first call is no change";
}

TEST(PageStarts, FirstLoadsRunOnceAfterTheFirstFrame) {
  VirtualClock clock;
  state::Container container;
  // One counter serves all the pages below, so each expected number includes the loads before it.
  int loads = 0;
  FirstLoad load = [&]() -> QCoro::Task<void> {
    ++loads;
    co_return;
  };

  InvitePageStart invite(clock, load);
  EXPECT_TRUE(invite.keepAlive());
  EXPECT_EQ(invite.tabCount(), 2);
  invite.start();
  // A second start before the first frame must not queue a second load.
  invite.start();
  EXPECT_EQ(loads, 0);
  clock.advance(16ms);
  EXPECT_EQ(loads, 1);
  clock.advance(700ms);
  EXPECT_EQ(invite.entrance(), 1.0);
  EXPECT_EQ(loads, 1);

  // The mine page refreshes unless the subscription names its e-mail and plan.
  MinePageStart empty(clock, container, load);
  empty.start();
  clock.advance(16ms);
  EXPECT_EQ(loads, 2);

  DomainSubscription s;
  s.email = "ada@example.com";
  s.planName = "Pro";
  container.holder(board::domainSubscriptionProvider).set(s);
  MinePageStart known(clock, container, load);
  known.start();
  clock.advance(16ms);
  EXPECT_EQ(loads, 2);

  // An empty plan name would call for a refresh, so the unmounting alone keeps the count at 2.
  s.planName = "";
  container.holder(board::domainSubscriptionProvider).set(s);
  MinePageStart closed(clock, container, load);
  closed.start();
  closed.setMounted(false);
  clock.advance(16ms);
  EXPECT_EQ(loads, 2) << "not refreshed once the page is gone";

  DocsCenterPageStart docs(clock);
  docs.start();
  clock.advance(350ms);
  EXPECT_GT(docs.entrance(), 0.5);
  EXPECT_LT(docs.entrance(), 1.0);
  clock.advance(400ms);
  EXPECT_EQ(docs.entrance(), 1.0);

  // A missing load is refused when the page start is built, not at the first frame.
  EXPECT_THROW(InvitePageStart(clock, FirstLoad{}), std::invalid_argument);
}

TEST(RefreshPulses, ResettingThePulseSetsItBackToZero) {
  VirtualClock clock;
  RefreshPulse pulse(clock);
  auto finishing = startTask([&]() -> QCoro::Task<bool> {
    co_await pulse.finish();
    co_return true;
  }());
  clock.advance(300ms);
  ASSERT_GT(pulse.value(), 0.0);
  int told = 0;
  // Connected after the pulse has moved, so the one signal counted is that of the reset.
  QObject::connect(&pulse, &RefreshPulse::valueChanged, [&] { ++told; });
  pulse.reset();
  EXPECT_EQ(pulse.value(), 0.0);
  EXPECT_EQ(told, 1);
  // Long enough for the interrupted run to show itself if the reset had set the value and left the
  // animation going.
  clock.advance(1s);
  EXPECT_EQ(pulse.value(), 0.0) << "the finishing run stopped";
}

}  // namespace
}  // namespace vusk::panel_api
