// The panel connection start-up and the SDK provider against the stand-in panel: the stored
// copy of the remote configuration, the live road without panels, shared runs, and the
// provider's failover candidates.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <QTcpServer>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/started_task.h"
#include "models/exceptions.h"
#include "net/download_backoff.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/panel_errors.h"
#include "panel/panel_startup.h"
#include "panel/remote_config_refresh.h"
#include "panel_test_support.h"
#include "platform/credential_store.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "testbed/panel/panel_server.h"

namespace vusk::board {
namespace {

using testbed::Fault;
using testbed::PanelServer;

QString startupQ(const std::string& s) { return QString::fromStdString(s); }

// Builds the smallest document these tests need, with the addresses in the given order. They are
// listed under xboard, which must stay equal to the panel type the fixture's config is made with.
Json documentWith(const QStringList& panels) {
  Json list = Json::array();
  for (const QString& p : panels) list.push_back({{"url", p.toStdString()}, {"description", "p"}});
  return Json{{"panelType", "xboard"}, {"panels", {{"xboard", list}}}};
}

class PanelStartupTest : public vusk::test::TempDirFixture {
 protected:
  void TearDown() override {
    // Background full races still reach the stand-in; let them end before it goes.
    vusk::test::waitUntil([&] { return !notifier || notifier->backgroundRaces() == 0; }, 10'000);
    // The wait above gives up after ten seconds; this check turns a race that is still running
    // into a failure.
    EXPECT_TRUE(!notifier || notifier->backgroundRaces() == 0);
    // Must happen while the fixture still lives, because the SDK was given pointers to its clock,
    // store, preferences and backoff. It also lets the next test begin with an SDK that is not
    // initialised.
    boardSdk().releaseBoardSdkResources(false);
  }

  // The callbacks read the fixture's members when they are called, so a test can change the config
  // or the selected domain after the provider is made.
  SdkProviderDeps providerDeps() {
    SdkProviderDeps d;
    d.sdk = BoardSdkDeps{&clock, &store, prefs.get(), &backoff};
    d.board = [this] { return &config; };
    d.selectedDomain = [this] { return domains.currentPanelDomain(); };
    d.lastRaceResults = [this] {
      // Tests that make just a provider have no notifier, and for them no race has been measured.
      return notifier ? notifier->lastRaceResults() : QList<DomainRacingResult>{};
    };
    return d;
  }
  // Sets the common dependencies and leaves the others empty, such as refreshRemoteConfigNow and
  // clearRacingCache; a test fills in those it wants to control or count.
  StartupDeps startupDeps() {
    StartupDeps d;
    d.clock = &clock;
    d.prefs = prefs.get();
    d.board = [this] { return &config; };
    // Keeps the messages in memory in place of the diagnostic file.
    d.writePanelDiagnosticLog = [this](QString m) -> QCoro::Task<void> {
      diagnostics << m;
      co_return;
    };
    // Looks up the provider at the time of the call, so one must exist before the notifier starts
    // a connection; build() sees to that.
    d.readBoardSdk = [this]() -> QCoro::Task<void> { co_await provider->read(); };
    d.updateSdkBaseUrl = [](QString u) { boardSdk().updateSdkBaseUrl(u); };
    return d;
  }
  void build(StartupDeps d) {
    provider = std::make_unique<BoardSdkProvider>(providerDeps());
    notifier = std::make_unique<InitializationNotifier>(std::move(d), domains);
  }
  // Writes the stored copy in the shape the start-up reads: the document sits under data, as JSON
  // text in the preferences.
  void storeSnapshot(const Json& doc) {
    vusk::test::awaitTask(prefs->prefsSetString(
        prefkey::kConfigSnapshot, QString::fromStdString(Json{{"data", doc}}.dump())));
  }

  // The order of the members matters. Later ones refer to earlier ones, and since C++ destroys
  // members in reverse, the notifier and the provider go before the clock, config and domain state
  // they use.
  PanelServer panel;
  testbed::ListenerInfo a = panel.addHttp("a");
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  std::unique_ptr<PreferencesStore> prefs = test::tempPreferences(root);
  platform::MemoryCredentialStore store;
  BoardConfig config{nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1")};
  DomainStatusNotifier domains{clock};
  std::unique_ptr<BoardSdkProvider> provider;
  std::unique_ptr<InitializationNotifier> notifier;
  QStringList diagnostics;
};

TEST_F(PanelStartupTest, SnapshotHitGoesStraightToReady) {
  storeSnapshot(documentWith({startupQ(a.baseUrl())}));
  int refreshes = 0;
  StartupDeps d = startupDeps();
  // Counts the calls and applies nothing, so a ready state in this test can come only from the
  // stored copy.
  d.refreshRemoteConfigNow = [&refreshes]() -> QCoro::Task<void> {
    ++refreshes;
    co_return;
  };
  build(d);
  std::vector<InitializationStatus> seen;
  notifier->listen([&seen](const InitializationState& s) {
    // Repeats of the same status are folded into one, so the list shows the order of the statuses,
    // not the number of notifications.
    if (seen.empty() || seen.back() != s.status) seen.push_back(s.status);
  });
  vusk::test::awaitTask(notifier->initializePanelConnection());
  EXPECT_EQ(notifier->state().status, InitializationStatus::ready);
  EXPECT_EQ(notifier->state().currentDomain.value_or(QString()), startupQ(a.baseUrl()));
  EXPECT_EQ(notifier->state().currentStepDescription.value_or(QString()),
            QStringLiteral("Initialization complete"));
  EXPECT_EQ(seen, (std::vector<InitializationStatus>{
                      InitializationStatus::idle, InitializationStatus::checkingDomain,
                      InitializationStatus::initializingSDK, InitializationStatus::ready}));
  EXPECT_EQ(refreshes, 0);  // the live refresh runs in the background afterwards
  ASSERT_TRUE(boardSdk().isInitialized());
  EXPECT_EQ(boardSdk().currentPanelBaseUrl().value_or(QString()), startupQ(a.baseUrl()));
  EXPECT_EQ(domains.currentPanelDomain(), startupQ(a.baseUrl()));
  EXPECT_EQ(config.fields().source.value_or(QString()), QStringLiteral("disk_snapshot"));
  EXPECT_TRUE(diagnostics.isEmpty());
  // A ready notifier ignores further calls.
  vusk::test::awaitTask(notifier->initializePanelConnection());
  // The SDK is initialised and yet the count is 0: the first build is not counted, so 0 here means
  // there was no rebuild.
  EXPECT_EQ(provider->buildCount(), 0);
  // The queued background refresh runs once the loop gets to it.
  clock.advance(Millis(1));
  // Several passes of the event loop, because a task started in one pass may need another to
  // finish.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(refreshes, 1);
}

TEST_F(PanelStartupTest, NoPanelsFailsWithTheDiagnosticFile) {
  StartupDeps d = startupDeps();
  int fallbacks = 0;
  d.refreshRemoteConfigNow = []() -> QCoro::Task<void> {
    throw PlainError(QStringLiteral("all sources failed"));
    // Not reached, but a co_return in the body is what makes this lambda a coroutine. The error
    // then travels inside the task and appears where the task is awaited, not at the call.
    co_return;
  };
  d.fetchFallbackOssConfig = [&fallbacks]() -> QCoro::Task<void> {
    ++fallbacks;
    co_return;
  };
  build(d);
  // Running out of panels is reported through the state alone, unlike a failed SDK build, which
  // also throws to the caller.
  vusk::test::awaitTask(notifier->initializePanelConnection(true));  // no error to the caller
  EXPECT_EQ(notifier->state().status, InitializationStatus::failed);
  const QString text =
      QStringLiteral("Can't reach the server, please check your network and retry");
  EXPECT_EQ(notifier->state().errorMessage.value_or(QString()), text);
  EXPECT_EQ(notifier->state().currentStepDescription.value_or(QString()),
            QStringLiteral("Initialization failed"));
  EXPECT_EQ(diagnostics, QStringList{text});
  // The fallback is tried once after the refresh failed. It returns without an error but brings no
  // panels, so the start still ends as failed.
  EXPECT_EQ(fallbacks, 1);
  EXPECT_FALSE(boardSdk().isInitialized());
}

TEST_F(PanelStartupTest, BadSnapshotIsIgnoredAndTheLiveRoadIsTaken) {
  // This is valid JSON, but data holds a number where a document belongs, so the copy can be read
  // and still not be used.
  vusk::test::awaitTask(
      prefs->prefsSetString(prefkey::kConfigSnapshot, QStringLiteral("{\"data\": 5}")));
  StartupDeps d = startupDeps();
  d.refreshRemoteConfigNow = [this]() -> QCoro::Task<void> {
    config.applyRemoteConfigJson(documentWith({startupQ(a.baseUrl())}), QStringLiteral("live"));
    co_return;
  };
  build(d);
  vusk::test::awaitTask(notifier->initializePanelConnection());
  EXPECT_EQ(notifier->state().status, InitializationStatus::ready);
  // The source shows which road was taken: a stored copy would have left disk_snapshot here.
  EXPECT_EQ(config.fields().source.value_or(QString()), QStringLiteral("live"));
}

TEST_F(PanelStartupTest, ConcurrentCallsShareOneRun) {
  // The gate holds the first run inside its refresh, so the second call certainly arrives while
  // that run is unfinished.
  auto gate = std::make_shared<Gate>();
  int refreshes = 0;
  StartupDeps d = startupDeps();
  d.refreshRemoteConfigNow = [this, gate, &refreshes]() -> QCoro::Task<void> {
    ++refreshes;
    co_await Gate::wait(gate);
    config.applyRemoteConfigJson(documentWith({startupQ(a.baseUrl())}), QStringLiteral("live"));
  };
  build(d);
  // The notifier is passed as a parameter, not captured. Parameters are copied into the coroutine,
  // while the lambda is a temporary that is gone once this statement ends; a capture would then be
  // read after its end.
  auto first = startTask<bool>([](InitializationNotifier* n) -> QCoro::Task<bool> {
    co_await n->initializePanelConnection(true);
    co_return true;
  }(notifier.get()));
  auto second = startTask<bool>([](InitializationNotifier* n) -> QCoro::Task<bool> {
    co_await n->initializePanelConnection(true);
    co_return true;
  }(notifier.get()));
  EXPECT_FALSE(first->done);
  EXPECT_FALSE(second->done);  // waits for the same run
  gate->open();
  vusk::test::awaitTask(resultOf<bool>(first));
  vusk::test::awaitTask(resultOf<bool>(second));
  // Two callers and one refresh: the second call joined the run instead of starting its own.
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(notifier->state().status, InitializationStatus::ready);
}

TEST_F(PanelStartupTest, FailedBuildBecomesFailedStateAndTheErrorReachesEveryCaller) {
  storeSnapshot(documentWith({startupQ(a.baseUrl())}));
  StartupDeps d = startupDeps();
  d.readBoardSdk = []() -> QCoro::Task<void> {
    throw PlainError(QStringLiteral("build broke"));
    co_return;
  };
  build(d);
  // The PlainError from the build reaches the caller as a PanelStartupError, while the state keeps
  // the original text.
  EXPECT_THROW(vusk::test::awaitTask(notifier->initializePanelConnection()), PanelStartupError);
  EXPECT_EQ(notifier->state().status, InitializationStatus::failed);
  EXPECT_EQ(notifier->state().errorMessage.value_or(QString()), QStringLiteral("build broke"));
  ASSERT_EQ(diagnostics.size(), 1);
  // Only the beginning is compared, because the stack text that follows the message is not fixed.
  EXPECT_TRUE(diagnostics[0].startsWith(QStringLiteral("build broke\n堆栈: ")));
}

TEST_F(PanelStartupTest, ProviderFailoverOffersTheNextListedDomain) {
  auto b = panel.addHttp("b");
  config.applyRemoteConfigJson(documentWith({startupQ(a.baseUrl()), startupQ(b.baseUrl())}),
                               QStringLiteral("live"));
  // Selects the first address without a race, so it is known which panel the SDK starts on.
  domains.setPanelDomainDirectly(startupQ(a.baseUrl()));
  provider = std::make_unique<BoardSdkProvider>(providerDeps());
  BoardSdk* sdk = vusk::test::awaitTask(provider->read());
  ASSERT_TRUE(sdk->isInitialized());
  // A second initialisation only warns.
  test::LogCapture logs;
  vusk::test::awaitTask(
      sdk->initializeBoardSdk(startupQ(b.baseUrl()), "/api/v1", {}, {}, {}, "xboard",
                              BoardSdkDeps{&clock, &store, prefs.get(), &backoff}));
  EXPECT_TRUE(logs.contains(QStringLiteral("SDK is already initialized")));
  // The second call named b, but the SDK stays on a; an initialised SDK is not moved this way.
  EXPECT_EQ(sdk->currentPanelBaseUrl().value_or(QString()), startupQ(a.baseUrl()));
  // The first domain fails: the failover moves the SDK to the second one.
  panel.setFault("/guest/comm/config", Fault::json(503, "down").once());
  // The fault answers a single request. The request to a gets the 503, the failover picks b, and
  // the repeated request succeeds there, so the caller sees just the good answer.
  const Json r =
      vusk::test::awaitTask(sdk->httpService()->getJson(QStringLiteral("/guest/comm/config")));
  EXPECT_EQ(r.value("success", false), true);
  EXPECT_EQ(panel.log().last("/guest/comm/config")->listener, "b");
  EXPECT_EQ(sdk->currentPanelBaseUrl().value_or(QString()), startupQ(b.baseUrl()));
  EXPECT_TRUE(logs.contains(QStringLiteral("故障转移(健康感知)")));
  // A change of the API prefix drops the build; the next read builds again.
  Json changed = documentWith({startupQ(a.baseUrl()), startupQ(b.baseUrl())});
  // Only moving addresses neither rebuilds nor touches the proxy.
  config.applyRemoteConfigJson(changed, QStringLiteral("live"));
  // Called directly, so this test does not depend on the change signal or its delay.
  vusk::test::awaitTask(provider->onRemoteConfigChangedForSdk());
  EXPECT_TRUE(boardSdk().isInitialized());
  EXPECT_TRUE(logs.contains(QStringLiteral("不影响 SDK")));
  changed["api_prefix"] = "/api/v2";
  config.applyRemoteConfigJson(changed, QStringLiteral("live"));
  // Makes sure the config took the new prefix; otherwise the next step would test nothing.
  ASSERT_EQ(config.apiPrefix(), QStringLiteral("/api/v2"));
  vusk::test::awaitTask(provider->onRemoteConfigChangedForSdk());
  EXPECT_FALSE(boardSdk().isInitialized());
  // Taken after the drop: the read that follows builds the SDK again but leaves this count as it
  // is.
  const int builds = provider->buildCount();
  vusk::test::awaitTask(provider->read());
  EXPECT_TRUE(boardSdk().isInitialized());
  EXPECT_EQ(boardSdk().httpService()->apiPrefix(), QStringLiteral("/api/v2"));
  EXPECT_EQ(provider->buildCount(), builds);
}

TEST_F(PanelStartupTest, ReadinessWaitGivesUpAfterTenSeconds) {
  provider = std::make_unique<BoardSdkProvider>(providerDeps());
  // No domain is selected, so the SDK cannot come up. The wait has to end with its own exception
  // within the 11 seconds allowed on the virtual clock.
  EXPECT_THROW(
      vusk::test::awaitTask(provider->waitForSdkReady(), clock, Millis(11'000), Millis(200)),
      vusk::SdkNotReadyException);
}

}  // namespace
}  // namespace vusk::board

namespace vusk::board {
namespace {

TEST_F(PanelStartupTest, FailoverNeverOffersAMeasuredAddressThatLeftTheList) {
  auto b = panel.addHttp("b");
  config.applyRemoteConfigJson(documentWith({startupQ(a.baseUrl())}), QStringLiteral("live"));
  domains.setPanelDomainDirectly(startupQ(a.baseUrl()));
  QList<DomainRacingResult> measured{{startupQ(b.baseUrl()), false, std::nullopt, 5}};
  SdkProviderDeps d = providerDeps();
  // Replaces the results of a real race with a fixed measurement of b, which at this point is
  // missing from the document.
  d.lastRaceResults = [&measured] { return measured; };
  provider = std::make_unique<BoardSdkProvider>(d);
  vusk::test::awaitTask(provider->read());
  // b was measured but is not listed: the only listed address is the one in use.
  EXPECT_FALSE(vusk::test::awaitTask(provider->failoverToHealthyDomain()).has_value());
  config.applyRemoteConfigJson(documentWith({startupQ(a.baseUrl()), startupQ(b.baseUrl())}),
                               QStringLiteral("live"));
  // The measurement is the same as before; only the list has changed, and now b may be offered.
  EXPECT_EQ(vusk::test::awaitTask(provider->failoverToHealthyDomain()).value_or(QString()),
            startupQ(b.baseUrl()));
}

}  // namespace
}  // namespace vusk::board

namespace vusk::board {
namespace {

struct CardStatus {
  bool enabled = false;
  int streak = 0;
};

TEST_F(PanelStartupTest, CheckInCardLoadsAfterTheSdkAndFallsBackToTheEmptyStatus) {
  config.applyRemoteConfigJson(documentWith({startupQ(a.baseUrl())}), QStringLiteral("live"));
  domains.setPanelDomainDirectly(startupQ(a.baseUrl()));
  provider = std::make_unique<BoardSdkProvider>(providerDeps());
  struct Case {
    const char* name;
    bool failFetch;
    bool shown;
    std::optional<int> stored;  // the streak stored, none: nothing stored
  } cases[] = {
      {"answer stored", false, true, 7},
      {"failure stores the empty status", true, true, 0},
      {"page gone stores nothing", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<CardStatus> stored;
    int fetches = 0;
    // The lambda captures by reference and is a named local, so it outlives the task awaited
    // below.
    auto fetch = [&]() -> QCoro::Task<CardStatus> {
      ++fetches;
      EXPECT_TRUE(boardSdk().isInitialized()) << c.name;  // asked only once the SDK is up
      if (c.failFetch) throw std::runtime_error("down");
      co_return CardStatus{true, 7};
    };
    // The page is asked whether it is still shown before anything is stored. The third case
    // answers no: its fetch still runs once, but the result is thrown away.
    vusk::test::awaitTask(loadAfterSdkReady<CardStatus>(
        *provider, fetch, [&] { return c.shown; }, [&](CardStatus s) { stored = s; }));
    EXPECT_EQ(fetches, 1) << c.name;
    // Stops the test when the two disagree, so the stored streak is not read below from an empty
    // optional.
    ASSERT_EQ(stored.has_value(), c.stored.has_value()) << c.name;
    if (stored) {
      EXPECT_EQ(stored->streak, *c.stored) << c.name;
      EXPECT_EQ(stored->enabled, !c.failFetch) << c.name;
    }
  }
}

TEST_F(PanelStartupTest, CheckInCardWithoutAnSdkStoresTheEmptyStatusWithoutAsking) {
  // No panel address anywhere: the SDK cannot be built.
  provider = std::make_unique<BoardSdkProvider>(providerDeps());
  std::optional<CardStatus> stored;
  int fetches = 0;
  auto fetch = [&]() -> QCoro::Task<CardStatus> {
    ++fetches;
    // Differs from the empty status on purpose: if the fetch ran and its answer were stored, the
    // enabled check at the end would fail.
    co_return CardStatus{true, 3};
  };
  // The wait for the SDK has to run out first, so the virtual clock is handed over with the same
  // 11 seconds as in the readiness test.
  vusk::test::awaitTask(
      loadAfterSdkReady<CardStatus>(
          *provider, fetch, [] { return true; }, [&](CardStatus s) { stored = s; }),
      clock, Millis(11'000), Millis(200));
  EXPECT_EQ(fetches, 0);
  ASSERT_TRUE(stored.has_value());
  EXPECT_FALSE(stored->enabled);
}

}  // namespace
}  // namespace vusk::board

namespace vusk::board {
namespace {

TEST_F(PanelStartupTest, DomainChangesClearTheRaceCacheOnlyWhenTheSetChanges) {
  StartupDeps d = startupDeps();
  int clears = 0, reconciles = 0;
  // Counts the clears without touching a cache.
  d.clearRacingCache = [&clears]() -> QCoro::Task<void> {
    ++clears;
    co_return;
  };
  d.reconcileNodeLines = [&reconciles] { ++reconciles; };
  build(d);
  const QString x = QStringLiteral("https://x.example"), y = QStringLiteral("https://y.example"),
                z = QStringLiteral("https://z.example");
  // The steps build on each other and the counts are running totals. Going from {x, y} to {y, x}
  // keeps the set, so clears stays 0; going on to {x, z} makes it 1. Reconciling follows the
  // source instead: it rises for each live document, changed or not, and stays at 3 for the stored
  // ones.
  struct Step {
    const char* name;
    QStringList panels;
    const char* source;
    int clears;      // total after the step
    int reconciles;  // total after the step
  } steps[] = {
      {"first emission records only", {x, y}, "live", 0, 1},
      {"same set in another order", {y, x}, "live", 0, 2},
      {"a new set clears", {x, z}, "live", 1, 3},
      {"the stored copy never reconciles", {x, z}, "disk_snapshot", 1, 3},
      {"a changed stored copy still clears", {z}, "disk_snapshot", 2, 3},
  };
  for (const Step& s : steps) {
    // The notifier hears the configuration's change signal itself (sent from the event loop).
    config.applyRemoteConfigJson(documentWith(s.panels), QString::fromLatin1(s.source));
    // Lets the queued change signal arrive and the tasks it starts finish before the totals are
    // read.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(clears, s.clears) << s.name;
    EXPECT_EQ(reconciles, s.reconciles) << s.name;
    // Must stop the test when there is no value, because the next check reads through it.
    ASSERT_TRUE(notifier->knownPanelDomains().has_value()) << s.name;
    // Compared by number of different addresses, so order and repeats play no part.
    EXPECT_EQ(notifier->knownPanelDomains()->size(),
              size_t(QSet<QString>(s.panels.begin(), s.panels.end()).size()))
        << s.name;
  }
  EXPECT_EQ(notifier->state().status, InitializationStatus::idle);  // nothing was reselected
}

TEST_F(PanelStartupTest, PanelThatLeavesTheListIsKeptUntilANewOneAnswers) {
  storeSnapshot(documentWith({startupQ(a.baseUrl())}));
  build(startupDeps());
  vusk::test::awaitTask(notifier->initializePanelConnection());
  ASSERT_EQ(notifier->state().status, InitializationStatus::ready);

  // The list now names only an address where nothing answers.
  QTcpServer probe;
  // Port 0 lets the system choose a free port. Once the listener is closed nothing answers there,
  // so the address fails without relying on an outside host.
  probe.listen(QHostAddress::LocalHost, 0);
  // The port has to be read before close(); a closed server reports 0.
  const QString dead = QStringLiteral("http://127.0.0.1:") + QString::number(probe.serverPort());
  probe.close();
  test::LogCapture logs;
  config.applyRemoteConfigJson(documentWith({dead}), QStringLiteral("live"));
  // Delivers the change signal before the reselection is asked for.
  QCoreApplication::processEvents();
  // False means that no move took place; the SDK keeps the old address although the list no longer
  // names it, since that is better than having none.
  EXPECT_FALSE(vusk::test::awaitTask(notifier->reselectPanelOnce()));
  EXPECT_TRUE(logs.contains(QStringLiteral("OSS 新列表暂时一个都连不上,先沿用")));
  EXPECT_EQ(boardSdk().currentPanelBaseUrl().value_or(QString()), startupQ(a.baseUrl()));

  // A listed address answers: the SDK moves in place, without a rebuild.
  auto b = panel.addHttp("b");
  // The dead address stays first in the list, so the move has to get past it to reach b.
  config.applyRemoteConfigJson(documentWith({dead, startupQ(b.baseUrl())}), QStringLiteral("live"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(vusk::test::awaitTask(notifier->reselectPanelOnce()));
  EXPECT_EQ(boardSdk().currentPanelBaseUrl().value_or(QString()), startupQ(b.baseUrl()));
  // The SDK, the domain state and the notifier each hold the current address, and all three have
  // to agree after a move.
  EXPECT_EQ(domains.currentPanelDomain(), startupQ(b.baseUrl()));
  EXPECT_EQ(notifier->state().currentDomain.value_or(QString()), startupQ(b.baseUrl()));
  EXPECT_EQ(notifier->state().status, InitializationStatus::ready);
  EXPECT_EQ(provider->buildCount(), 0);
}

TEST_F(PanelStartupTest, BypassingTheCacheNeverReadsTheStoredCopy) {
  // The stored copy names an address that differs from the live one, so using it by mistake would
  // show in the checks at the end.
  storeSnapshot(documentWith({QStringLiteral("https://stored.example")}));
  StartupDeps d = startupDeps();
  std::optional<QString> stepAtRefresh;
  d.refreshRemoteConfigNow = [this, &stepAtRefresh]() -> QCoro::Task<void> {
    // Read from inside the refresh, which shows that the step text is set before the fetching
    // starts and not after it.
    stepAtRefresh = notifier->state().currentStepDescription;
    config.applyRemoteConfigJson(documentWith({startupQ(a.baseUrl())}), QStringLiteral("live"));
    co_return;
  };
  build(d);
  std::vector<QString> steps;
  notifier->listen([&steps](const InitializationState& s) {
    steps.push_back(s.currentStepDescription.value_or(QString()));
  });
  vusk::test::awaitTask(notifier->initializePanelConnection(true));
  EXPECT_EQ(notifier->state().status, InitializationStatus::ready);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), QStringLiteral("Fetching configuration..."));
  EXPECT_EQ(stepAtRefresh.value_or(QString()), QStringLiteral("Fetching configuration..."));
  EXPECT_EQ(config.fields().source.value_or(QString()), QStringLiteral("live"));
  EXPECT_EQ(boardSdk().currentPanelBaseUrl().value_or(QString()), startupQ(a.baseUrl()));
}

}  // namespace
}  // namespace vusk::board

namespace vusk::board {
namespace {

TEST_F(PanelStartupTest, BuildFollowsConfigurationBurstsAndInboundPortChanges) {
  config.applyRemoteConfigJson(documentWith({startupQ(a.baseUrl())}), QStringLiteral("live"));
  domains.setPanelDomainDirectly(startupQ(a.baseUrl()));
  SdkProviderDeps d = providerDeps();
  std::function<void(int)> portListener;
  // Keeps the function the provider registers, so the test can play the part of the local inbound
  // and report a port itself.
  d.setInboundPortListener = [&portListener](std::function<void(int)> l) {
    portListener = std::move(l);
  };
  QString inbound;
  // Reads the variable at each call, so the address must be changed before the port is reported.
  d.inboundProxyUrl = [&inbound]() -> QCoro::Task<std::optional<QString>> {
    co_return std::optional<QString>(inbound);
  };
  provider = std::make_unique<BoardSdkProvider>(std::move(d));
  vusk::test::awaitTask(provider->read());
  ASSERT_TRUE(boardSdk().isInitialized());
  ASSERT_TRUE(portListener);

  // The local inbound moved: the fallback proxy changes in place, no rebuild.
  inbound = QStringLiteral("socks5://u:p@127.0.0.1:47001");
  portListener(47001);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(provider->lastFallbackProxy().value_or(QString()), inbound);
  // The provider's own record and the proxy the HTTP service really uses must be the same.
  EXPECT_EQ(boardSdk().httpService()->fallbackProxyUrl().value_or(QString()), inbound);
  EXPECT_TRUE(boardSdk().isInitialized());

  // A burst of configuration changes gives one reaction 500 ms after the last one.
  test::LogCapture logs;
  Json changed = documentWith({startupQ(a.baseUrl())});
  for (int i = 0; i < 3; ++i) {
    const Json moved =
        documentWith({startupQ(a.baseUrl()), QStringLiteral("https://x%1.example").arg(i)});
    config.applyRemoteConfigJson(moved, QStringLiteral("live"));
    // 300 ms is shorter than the 500 ms of quiet, so each change starts the wait again. The three
    // rounds add up to 900 ms, which would be enough for a reaction if the wait ran from the first
    // change.
    clock.advance(Millis(300));
  }
  EXPECT_TRUE(boardSdk().isInitialized());
  changed["api_prefix"] = "/api/v2";
  config.applyRemoteConfigJson(changed, QStringLiteral("live"));
  // 499 ms and then 1 ms pin down the edge: the SDK is still there just before the 500 ms are over
  // and gone right after.
  clock.advance(Millis(499));
  EXPECT_TRUE(boardSdk().isInitialized());
  clock.advance(Millis(1));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(boardSdk().isInitialized());  // the prefix changed: dropped for a rebuild
  // Four changes were applied, three moved lists and one new prefix, and they leave a single line
  // in the log.
  EXPECT_EQ(logs.lines().filter(QStringLiteral("OSS 配置变化")).size(), 1)
      << logs.joined().toStdString();
  // A disposed build no longer reacts to the old slot.
  inbound = QStringLiteral("socks5://u:p@127.0.0.1:47002");
  // The listener can still be called after the drop and must do nothing harmful.
  portListener(47002);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // The drop also clears the remembered proxy, and the late port report does not bring one back.
  EXPECT_FALSE(provider->lastFallbackProxy().has_value());
}

}  // namespace
}  // namespace vusk::board
