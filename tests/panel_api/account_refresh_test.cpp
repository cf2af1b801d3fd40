// The account refresh against the stand-in panel in both flavours: the shared flight of silent
// metadata refreshes, a failed read that keeps the older record, the re-import rules, the
// repeat window of a recent import, a session end in the middle, the partial sign-in marker,
// the refresh after a payment and the resume trigger's spacing.

#include <gtest/gtest.h>

#include <ctime>

#include "account_session_fixture.h"
#include "foundation/redaction.h"
#include "panel_api/account/account_plan_source.h"
#include "subscription/subscription_guard_service.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;

// The four combinations of the two flags. A silent refresh never shows loading; reimportProfile
// asks for the subscription to be downloaded again as well as the records read.
constexpr RefreshFlags kMetadataOnly{.silent = true, .reimportProfile = false};
constexpr RefreshFlags kSilentReimport{.silent = true, .reimportProfile = true};
constexpr RefreshFlags kManual{.silent = false, .reimportProfile = true};
constexpr RefreshFlags kManualMetadata{.silent = false, .reimportProfile = false};

// Seconds since the epoch, on the system clock and not the fixture's virtual one. Negative days
// lie in the past: inDays(-2) is now minus 172'800 s. The cast comes before the multiplication so
// that it is done in 64 bits.
std::int64_t inDays(int days) { return std::time(nullptr) + std::int64_t(days) * 86400; }

// Runs the event loop for a moment of real time.
void spin(int ms) { vusk::test::settle(ms); }

using AccountRefreshTest = AccountSessionTest;

// Three refreshes overlap but only two pairs of requests may go out: the two metadata refreshes
// share one, and the re-importing refresh makes its own because joining them would lose its
// import.
TEST_P(AccountRefreshTest, SilentMetadataRefreshesShareOneFlightAReimportStartsItsOwn) {
  test::LogCapture logs;
  // The delay keeps the first flight open while the second and third refresh are started.
  panel.setFault("/user/info", Fault::delayed(600ms));
  auto first = refresh->refreshAccountData(kMetadataOnly);
  auto second = refresh->refreshAccountData(kMetadataOnly);
  // True before anything has been awaited: the flight is registered during the call itself, which
  // is what lets the second call find it.
  ASSERT_TRUE(notifier().refreshInFlight);
  spin(200);  // the first pair of requests is out
  auto reimporting = refresh->refreshAccountData(kSilentReimport);
  test::awaitTask(std::move(first));
  test::awaitTask(std::move(second));
  test::awaitTask(std::move(reimporting));
  panel.clearFaults();

  EXPECT_EQ(requests("/user/info"), 2u);
  EXPECT_EQ(requests("/user/getSubscribe"), 2u);
  // One line per flight and not per call: three calls, two flights. Only the shared flight ends
  // with the metadata-only line below.
  EXPECT_EQ(logs.count(QStringLiteral("刷新订阅信息...(silent=true)")), 2);
  EXPECT_EQ(logs.count(QStringLiteral("[刷新] 仅更新订阅元信息")), 1);
  EXPECT_FALSE(notifier().refreshInFlight) << "the flight is forgotten once it ended";

  // Both records reached the state, the holders and the store.
  ASSERT_TRUE(account().user);
  ASSERT_TRUE(account().subscription);
  EXPECT_EQ(account().user->email, kAccountEmail);
  // The state, the holder and the store are compared with each other, since readers elsewhere may
  // use any of them.
  EXPECT_EQ(container->read(board::domainUserProvider), account().user);
  EXPECT_EQ(container->read(board::domainSubscriptionProvider), account().subscription);
  EXPECT_EQ(test::awaitTask(notifier().userStore().loadCachedDomainSubscription()).value(),
            account().subscription);
  EXPECT_FALSE(account().isLoading);

  // The import is started by the refresh but not awaited by it, so downloads are counted only
  // after the started work has settled.
  settle();
  EXPECT_EQ(downloads(), 1u) << "the re-importing refresh imported the subscription";
  EXPECT_EQ(importProgress().status, ImportStatus::success);
  EXPECT_EQ(importProgress().url, subscribeUrl());
}

TEST_P(AccountRefreshTest, AFailedUserReadKeepsTheOlderUserAndTheSubscriptionStillLoads) {
  test::awaitTask(refresh->refreshAccountData(kMetadataOnly));
  ASSERT_TRUE(account().user);
  // A copy, because the state it is compared with is replaced by the next refresh.
  const DomainUser before = *account().user;
  // Both routes would now report the new figures, but only the subscription read gets through. So
  // the subscription shows limit 5000 and 10 bytes uploaded, while the user must still equal the
  // older copy.
  panel.setUsage(kAccountEmail, 10, 20, 5000, inDays(30));
  panel.setFault("/user/info", Fault::json(500, "server down"));
  test::LogCapture logs;
  test::awaitTask(refresh->refreshAccountData(kManualMetadata));

  EXPECT_EQ(account().user, before) << "the panel's new limit did not arrive";
  EXPECT_EQ(container->read(board::domainUserProvider), before);
  ASSERT_TRUE(account().subscription);
  EXPECT_EQ(account().subscription->transferLimit, 5000);
  EXPECT_EQ(account().subscription->uploadedBytes, 10);
  EXPECT_FALSE(account().errorMessage) << "a failed read is no failure of the refresh";
  EXPECT_FALSE(account().isLoading);
  EXPECT_EQ(logs.count(QStringLiteral("获取用户详细信息失败: ")), 1);
  // The refresh still counts as done with one of its two reads failed; only the loss of both makes
  // it a failure.
  EXPECT_EQ(logs.count(QStringLiteral("订阅信息已刷新")), 1);
}

// Both reads failing is a failed refresh: said in the state and the log, never logged as done,
// and what was stored stays; the next good answer is used.
TEST_P(AccountRefreshTest, BothReadsFailingIsAFailedRefreshThatKeepsTheStoredRecords) {
  test::awaitTask(refresh->refreshAccountData(kMetadataOnly));
  ASSERT_TRUE(account().user && account().subscription);
  const DomainUser user = *account().user;
  const DomainSubscription subscription = *account().subscription;
  // Three ways for a read to fail: an error status, a body that is not valid JSON and a connection
  // dropped without an answer. With the two kinds of refresh this makes six passes.
  const Fault faults[] = {Fault::json(500, "server down"), Fault::malformedJson(),
                          Fault::connectionReset()};
  for (const RefreshFlags flags : {kManualMetadata, kMetadataOnly}) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::to_string(fault.status) + (flags.silent ? " silent" : " manual"));
      for (const char* route : {"/user/info", "/user/getSubscribe"}) panel.setFault(route, fault);
      // A new capture for each pass, so the counts of 0 and 1 hold for this refresh alone.
      test::LogCapture logs;
      test::awaitTask(refresh->refreshAccountData(flags));
      EXPECT_EQ(logs.count(QStringLiteral("订阅信息已刷新")), 0);
      EXPECT_EQ(logs.count(QStringLiteral("刷新订阅信息出错: ")), 1);
      EXPECT_TRUE(account().errorMessage);
      // Set for silent refreshes too: silent leaves out the loading display, not the record of the
      // failure.
      EXPECT_TRUE(notifier().lastRefreshFailure);
      EXPECT_FALSE(account().isLoading);
      EXPECT_EQ(account().user, user);
      EXPECT_EQ(account().subscription, subscription);
      EXPECT_EQ(container->read(board::domainSubscriptionProvider), subscription);
      EXPECT_EQ(test::awaitTask(notifier().userStore().loadCachedDomainSubscription()).value(),
                subscription);
    }
  }
  // The last failure is still marked at this point. The good refresh has to clear both the marker
  // and the error text, and to take the new limit of 5000.
  panel.clearFaults();
  panel.setUsage(kAccountEmail, 10, 20, 5000, inDays(30));
  test::LogCapture logs;
  test::awaitTask(refresh->refreshAccountData(kManualMetadata));
  EXPECT_EQ(logs.count(QStringLiteral("订阅信息已刷新")), 1);
  EXPECT_FALSE(notifier().lastRefreshFailure);
  EXPECT_FALSE(account().errorMessage);
  ASSERT_TRUE(account().subscription);
  EXPECT_EQ(account().subscription->transferLimit, 5000);
}

// A refresh the panel answers with 401 ends the session: the user is told the sign-in expired
// (the marker of the "Login Expired" dialog), never that the refresh failed.
TEST_P(AccountRefreshTest, ARefreshRefusedWith401MarksTheLoginExpiredNotARefreshFailure) {
  // Starts from a session that has already worked, so the 401 answers mean a sign-in that ended
  // and not one that never succeeded.
  test::awaitTask(refresh->refreshAccountData(kMetadataOnly));
  for (const char* route : {"/user/info", "/user/getSubscribe"})
    panel.setFault(route, Fault::json(401, "token expired"));
  test::awaitTask(refresh->refreshAccountData(kManualMetadata));
  // The 401 takes a path of its own: it sets the expiry marker as the error and leaves
  // lastRefreshFailure empty, so the two messages cannot both appear.
  EXPECT_EQ(account().errorMessage, kTokenExpired);
  EXPECT_FALSE(notifier().lastRefreshFailure);
}

// Counts imports the guard asks for directly. Downloads started by the refresh itself do not pass
// through here and are checked with downloads().
struct NoGuardImports final : SubscriptionImporter {
  int calls = 0;
  QCoro::Task<bool> importSubscription(QString, bool) override {
    ++calls;
    co_return false;
  }
};

// The plan guard over the account's own source and the real refresh: the account's records say
// banned; before blocking, the guard asks the panel once for each record, which still says so.
TEST_P(AccountRefreshTest, ThePlanGuardOverTheRealRefreshBlocksABannedUserAfterOnePairOfReads) {
  // Set at the panel before the first refresh, so the ban reaches the records by the normal route
  // and is still there when the guard asks again.
  panel.setBanned(kAccountEmail, true);
  test::awaitTask(refresh->refreshAccountData(kMetadataOnly));
  ASSERT_TRUE(account().user);
  ASSERT_TRUE(account().user->banned);
  // The refresh above has already made requests, so the guard's own reads are measured as a
  // difference from these counts.
  const std::size_t infoBefore = requests("/user/info");
  const std::size_t subscribeBefore = requests("/user/getSubscribe");

  NoGuardImports importer;
  SubscriptionGuardService guard(clock, importer);
  // Joins the real parts: the guard reads the container through the source, and its check before
  // blocking runs the fixture's own refresh against the panel.
  guard.setSource(std::make_shared<AccountPlanSource>(*container, *refresh));
  // Real time only: the guard's own limit on the panel check stays on the virtual clock.
  EXPECT_FALSE(test::awaitTask(guard.guardAllowsVpnStart(true)));
  settle();

  EXPECT_EQ(requests("/user/info") - infoBefore, 1u);
  EXPECT_EQ(requests("/user/getSubscribe") - subscribeBefore, 1u);
  ASSERT_TRUE(account().user);
  EXPECT_TRUE(account().user->banned) << "the block rests on the panel's new answer";
  EXPECT_EQ(importer.calls, 0);
  EXPECT_EQ(downloads(), 0u) << "the guard's refresh imports nothing";
}

// A metadata refresh normally downloads nothing. It does so when the new records differ from the
// stored ones in a way that makes the imported profile stale: another link, or a plan that is
// usable again. In the used-up case 600 + 400 bytes reach the limit of 1000 at first, and usage is
// back at 0 in the second read.
TEST_P(AccountRefreshTest, AMetadataRefreshImportsAResetOrRenewedSubscription) {
  // One row of the table: how the panel stands at the first refresh, what changes before the
  // second, and the log line and import expected from the second.
  struct Case {
    const char* name;
    std::function<void()> before;  // the panel's state at the first refresh
    std::function<void()> change;  // what changes before the second
    const char* logged;
    bool imports;
  } cases[] = {
      {"nothing changed", [] {}, [] {}, "[刷新] 仅更新订阅元信息", false},
      {"link reset (new uuid and token)", [] {},
       [this] { test::awaitTask(services->accountApi().resetSubscribeLinkUrl()); },
       "[刷新] 订阅已重置(uuid/token 变了),强制重导", true},
      {"expired plan renewed",
       [this] { panel.setUsage(kAccountEmail, 0, 0, 100LL << 30, inDays(-2)); },
       [this] { panel.setUsage(kAccountEmail, 0, 0, 100LL << 30, inDays(30)); },
       "[刷新] 套餐恢复可用(续费 / 重置流量),强制重导", true},
      {"used-up traffic reset",
       [this] { panel.setUsage(kAccountEmail, 600, 400, 1000, inDays(30)); },
       [this] { panel.setUsage(kAccountEmail, 0, 0, 1000, inDays(30)); },
       "[刷新] 套餐恢复可用(续费 / 重置流量),强制重导", true},
  };
  for (const Case& c : cases) {
    // Each case starts from a new signed-in account, so no record or recent import is carried over
    // from the row before.
    fresh(true);
    c.before();
    test::awaitTask(refresh->refreshAccountData(kMetadataOnly));
    settle();
    // Taken after the first refresh has settled, so anything it downloaded is not counted as the
    // second one's import.
    const std::size_t before = downloads();
    c.change();
    test::LogCapture logs;
    // This refresh compares the panel's answer with the records stored by the first; without that
    // first one there would be no earlier state to differ from.
    test::awaitTask(refresh->refreshAccountData(kMetadataOnly));
    settle();
    EXPECT_EQ(logs.count(QString::fromUtf8(c.logged)), 1) << c.name;
    EXPECT_EQ(downloads(), before + (c.imports ? 1 : 0)) << c.name;
    if (c.imports) {
      EXPECT_EQ(importProgress().url, subscribeUrl()) << c.name;
      EXPECT_EQ(importProgress().status, ImportStatus::success) << c.name;
    }
  }
}

// Walks through the three answers to a repeated manual refresh: skipped while the import runs,
// skipped within 30 s of its success, and downloaded again after that.
TEST_P(AccountRefreshTest, ARunningOrRecentImportOfTheSameUrlIsNotRepeated) {
  // A download held by the panel: a second manual refresh finds the import running.
  panel.setFault("/client/subscribe", Fault::delayed(500ms).once());
  test::awaitTask(refresh->refreshAccountData(kManual));
  // The refresh returns while its import is still running, so the test waits for the import to
  // show as under way before asking again.
  ASSERT_TRUE(waitFor([&] { return importProgress().isImporting; }));
  {
    test::LogCapture logs;
    test::awaitTask(refresh->refreshAccountData(kManual));
    EXPECT_EQ(logs.count(QStringLiteral("[手动刷新] 同 URL import 正在进行")), 1);
  }
  // Waited for without moving virtual time, so the held download's limits stay far away.
  test::awaitTask(refresh->startedWork().settled());
  ASSERT_EQ(importProgress().status, ImportStatus::success);
  EXPECT_EQ(downloads(), 1u);

  // 10 s of virtual time after the success is well inside the 30 s window: the records are
  // refreshed, but the profile is not downloaded again and the count stays at 1.
  clock.advance(10s);
  {
    test::LogCapture logs;
    test::awaitTask(refresh->refreshAccountData(kManual));
    settle();
    EXPECT_EQ(logs.count(QStringLiteral("[手动刷新] 30s 内刚导入过同 URL，跳过重新下载")), 1);
    EXPECT_EQ(downloads(), 1u);
  }
  // 10 s + 21 s make at least 31 s since the import, just past the window, so the same URL is
  // downloaded a second time.
  clock.advance(21s);
  {
    test::LogCapture logs;
    test::awaitTask(refresh->refreshAccountData(kManual));
    settle();
    EXPECT_EQ(logs.count(QStringLiteral("[手动刷新] 使用强制刷新模式，跳过重复检测")), 1);
    EXPECT_EQ(downloads(), 2u);
  }
}

// The refresh notes the session it started in, and its late answers must not bring back the
// account of a session that has ended. Both kinds are tried, as the manual one could also start an
// import.
TEST_P(AccountRefreshTest, ASessionEndDuringTheRefreshLeavesNothingPublishedOrSaved) {
  for (const RefreshFlags flags : {kManual, kMetadataOnly}) {
    fresh(true);
    // Started but not awaited: the call returns with its reads still open, which leaves room to
    // end the session in between.
    auto running = refresh->refreshAccountData(flags);
    // The session ends while the two reads are under way.
    AccountNotifier& n = notifier();
    // The generation is what a running refresh can recognise the end by. The state and both
    // holders are then emptied, as a sign-out leaves them.
    n.bumpSessionGeneration();
    n.replaceState(AccountState{});
    container->holder(board::domainUserProvider).set(std::nullopt);
    container->holder(board::domainSubscriptionProvider).set(std::nullopt);
    // A copy of the signed-out state, so that anything published later shows up as a difference.
    const AccountState signedOut = account();
    test::LogCapture logs;
    test::awaitTask(std::move(running));
    settle();

    EXPECT_EQ(account(), signedOut) << flags.silent;
    EXPECT_FALSE(container->read(board::domainUserProvider)) << flags.silent;
    EXPECT_FALSE(container->read(board::domainSubscriptionProvider)) << flags.silent;
    // The store is checked as well as the state: a record saved late would come back as a
    // signed-in user's data at the next start.
    EXPECT_FALSE(test::awaitTask(n.userStore().loadCachedDomainUser()).value()) << flags.silent;
    EXPECT_FALSE(test::awaitTask(n.userStore().loadCachedDomainSubscription()).value())
        << flags.silent;
    EXPECT_EQ(downloads(), 0u) << flags.silent;
    EXPECT_EQ(logs.count(QStringLiteral("订阅信息已刷新")), 0) << flags.silent;
  }
}

TEST_P(AccountRefreshTest, ThePartialSignInMarkerLastsUntilBothRecordsLoad) {
  // The state a sign-in leaves when it succeeded but its records did not all load, with the detail
  // of the step that failed.
  notifier().publish({.errorMessage = kPartialLogin, .errorDetail = QStringLiteral("step 3")});
  // Only the subscription fails, so the user does load. One record is not enough: marker and
  // detail must both survive this refresh, though loading ends as usual.
  panel.setFault("/user/getSubscribe", Fault::json(500, "server down"));
  test::awaitTask(refresh->refreshAccountData(kManualMetadata));
  EXPECT_EQ(account().errorMessage, kPartialLogin);
  EXPECT_EQ(account().errorDetail, QStringLiteral("step 3"));
  EXPECT_FALSE(account().isLoading);

  panel.clearFaults();
  test::awaitTask(refresh->refreshAccountData(kManualMetadata));
  EXPECT_FALSE(account().errorMessage);
  EXPECT_FALSE(account().errorDetail);
  EXPECT_TRUE(account().user && account().subscription);
}

// The error text can reach the screen, so a token inside an exception's message has to be taken
// out first. Each pass also checks that a failure leaves loading off and the records empty.
TEST_P(AccountRefreshTest, AFailureOutsideTheReadsBecomesTheRedactedErrorText) {
  // Kept apart from the message so that the test can look for the token by itself in the published
  // text.
  const QString secret = QStringLiteral("0123456789abcdef0123456789abcdef");
  const QString failure =
      QStringLiteral("watcher broke at https://p.example/api/v1/client/subscribe?token=") + secret;
  for (bool partial : {false, true}) {
    fresh(true);
    // The metadata refresh's fingerprint check cannot be reached.
    container->overrideWith(board::nodeChangeWatcher,
                            [failure](state::Ref&) -> std::shared_ptr<NodeChangeWatcher> {
                              throw std::runtime_error(failure.toStdString());
                            });
    // In the second pass a partial sign-in is already marked. That marker outranks the new error
    // and must stay in place, although the failure is still logged.
    if (partial) notifier().publish({.errorMessage = kPartialLogin});
    test::LogCapture logs;
    test::awaitTask(refresh->refreshAccountData(kMetadataOnly));
    EXPECT_EQ(logs.count(QStringLiteral("刷新订阅信息出错: ")), 1) << partial;
    ASSERT_TRUE(account().errorMessage) << partial;
    if (partial) {
      EXPECT_EQ(account().errorMessage, kPartialLogin);
    } else {
      // The published text is exactly the redacted message. The two checks after it show what that
      // means: the readable part stays and the token is gone.
      EXPECT_EQ(account().errorMessage, redactForReport(failure));
      EXPECT_TRUE(account().errorMessage->contains(QStringLiteral("watcher broke")));
      EXPECT_FALSE(account().errorMessage->contains(secret));
    }
    EXPECT_FALSE(account().isLoading) << "a silent refresh never shows loading";
    EXPECT_FALSE(account().user) << "nothing loaded after the failure";
  }
}

TEST_P(AccountRefreshTest, SignedOutEveryFormReturnsAtOnce) {
  fresh(false);
  test::LogCapture logs;
  // All four flag combinations go through both entry points, eight calls, followed by the refresh
  // after a payment. None may send a request, write a log line of its own or touch the state.
  for (const RefreshFlags flags : {kMetadataOnly, kSilentReimport, kManual, kManualMetadata}) {
    test::awaitTask(refresh->refreshAccountData(flags));
    test::awaitTask(refresh->refreshSubscriptionInfo(flags));
  }
  test::awaitTask(refresh->refreshAfterPayment());
  settle();
  EXPECT_EQ(logs.count(QStringLiteral("[board_user_provider]")), 0);
  EXPECT_EQ(requests("/user/info") + requests("/user/getSubscribe"), 0u);
  EXPECT_EQ(account(), AccountState{});
}

TEST_P(AccountRefreshTest, AfterAPaymentTheSubscriptionIsImportedEvenRightAfterAnImport) {
  // Leaves an import behind that has only just succeeded, which would make an ordinary manual
  // refresh skip the download.
  test::awaitTask(refresh->refreshAccountData(kManual));
  settle();
  ASSERT_EQ(downloads(), 1u);
  std::vector<bool> loading;
  // Notes only changes of isLoading, so other updates of the account in between add nothing to the
  // list.
  auto watch = container->holder(accountProvider)
                   .listen([&loading](const AccountHandle& previous, const AccountHandle& next) {
                     if (previous.state.isLoading != next.state.isLoading)
                       loading.push_back(next.state.isLoading);
                   });
  // 200LL << 30 is 214'748'364'800 bytes, or 200 GiB; the same value is expected in the
  // subscription below.
  panel.setUsage(kAccountEmail, 0, 0, 200LL << 30, inDays(60));  // the new plan
  test::LogCapture logs;
  test::awaitTask(refresh->refreshAfterPayment());
  settle();
  // Loading goes on once and off once: the refresh and the import that follows must not make the
  // display flicker.
  EXPECT_EQ(loading, (std::vector<bool>{true, false}));
  EXPECT_EQ(account().subscription->transferLimit, 200LL << 30);
  EXPECT_EQ(logs.count(QStringLiteral("[支付成功] 开始重新导入订阅配置: ")), 1);
  // The 30 s rule is not even consulted: the plan has just been paid for, so the profile is
  // downloaded again regardless.
  EXPECT_EQ(logs.count(QStringLiteral("30s 内刚导入过同 URL")), 0);
  EXPECT_EQ(downloads(), 2u);
}

// The spacing is counted from the last refresh that really ran. Being paused, having no mounted
// screen or coming too early neither starts a refresh nor uses up or restarts the five minutes.
TEST_P(AccountRefreshTest, ResumesRefreshAtMostOncePerFiveMinutes) {
  ResumeRefresh resume(*container, clock, *refresh);
  // Reports one lifecycle change, waits for whatever it started and returns the total of user
  // reads so far. An unchanged total therefore means that no refresh was made.
  auto resumed = [&](AppLifecycleState state, bool mounted) {
    resume.refreshOnResume(state, mounted);
    test::awaitTask(resume.startedWork().settled());
    settleNow();  // the spacing is measured on the virtual clock: it must not move here
    return requests("/user/info");
  };
  EXPECT_EQ(resumed(AppLifecycleState::paused, true), 0u);
  EXPECT_EQ(resumed(AppLifecycleState::resumed, false), 0u) << "the screen is gone";
  EXPECT_EQ(resumed(AppLifecycleState::resumed, true), 1u);
  EXPECT_EQ(resumed(AppLifecycleState::resumed, true), 1u) << "right after the first";
  // At 299 s the resume is still refused, and one second later, at 300 s, it is let through. Had
  // the refused try restarted the spacing, the second refresh would not come yet.
  clock.advance(299s);
  EXPECT_EQ(resumed(AppLifecycleState::resumed, true), 1u);
  clock.advance(1s);
  EXPECT_EQ(resumed(AppLifecycleState::resumed, true), 2u);
  EXPECT_EQ(downloads(), 0u) << "a resume refresh does not import";
}

// A wait for started work whose record goes before the work ends (the listeners go, then the
// dialog they put up is answered as the window goes): the wait ends without reading the record.
TEST(StartedWorkTest, AWaitForTheWorkEndsQuietlyWhenTheRecordGoesFirst) {
  auto gate = std::make_shared<Gate>();
  auto work = std::make_unique<StartedWork>();
  // The gate is handed over as a parameter and not captured: the lambda is a temporary that is
  // gone after this statement, while parameters live on in the coroutine's own frame.
  work->start([](std::shared_ptr<Gate> g) -> QCoro::Task<void> {
    co_await Gate::wait(g);
  }(gate));
  EXPECT_EQ(work->running(), 1);
  // Starts the wait without awaiting it, so the test can destroy the record while the wait is
  // open. The coroutine holds the record by reference and must not touch it after that.
  const StartedPtr<bool> waiting = startTask([](StartedWork& w) -> QCoro::Task<void> {
    co_await w.settled();
  }(*work));
  EXPECT_FALSE(waiting->done);
  // The order is the point of the test: the record goes first and only then does the work end, so
  // the wait has to finish on something that does not belong to the record.
  work.reset();
  gate->open();
  // Checked with no turn of the event loop in between: opening the gate ends the work and the wait
  // at once.
  EXPECT_TRUE(waiting->done);
  EXPECT_FALSE(waiting->error);
}

// Runs every TEST_P of the suite once per panel flavour and uses the flavour's name as the suffix,
// so a failure shows which panel it belongs to. The StartedWork test above is a plain TEST and
// runs once.
INSTANTIATE_TEST_SUITE_P(Flavours, AccountRefreshTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
