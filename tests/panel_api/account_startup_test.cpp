// The start-up check of a stored token against the stand-in panel in both flavours and the
// stand-in core: the quick check, the cached records and the download decision they lead to,
// the wait for the panel SDK, the validation's verdicts and the silent refresh after it.

#include <gtest/gtest.h>

#include <ctime>

#include "account_session_fixture.h"
#include "state/group_views.h"
#include "support/log_capture.h"

#include <QCoreApplication>

#include "foundation/gate.h"
#include "foundation/started_task.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;

// Counts from the system clock, where the fixture's virtual clock also starts. A negative number
// gives a past date, as -1 does for the expired plan.
QDateTime startupInDays(int days) { return QDateTime::currentDateTimeUtc().addDays(days); }

class AccountStartupTest : public AccountSessionTest {
 protected:
  // The account as a previous run left it in the store.
  void storeAccount(const DomainSubscription& subscription) {
    // Writes through the notifier's own store, so the start-up code finds the records under the
    // keys and in the form it expects.
    BoardUserStore& store = notifier().userStore();
    // The email has a key of its own besides the copy inside the user record.
    test::awaitTask(store.saveStoreString(QString::fromLatin1(accountkey::kUserEmail),
                                          QString::fromLatin1(kAccountEmail)));
    DomainUser user;
    user.email = kAccountEmail;
    // Made up here and different from the panel's, so a test can tell the cached user from a
    // fetched one.
    user.uuid = "3f2a9c1e-77b0-4d7e-9a51-c0ffee000001";
    test::awaitTask(store.saveDomainUser(user));
    test::awaitTask(store.saveDomainSubscription(subscription));
  }
  // A plan in good order: 30 days left and no traffic used. Without the URL there is nothing to
  // download from.
  DomainSubscription cachedSubscription(bool withUrl) {
    DomainSubscription s;
    if (withUrl) s.subscribeUrl = subscribeUrl().toStdString();
    s.email = kAccountEmail;
    s.uuid = "3f2a9c1e-77b0-4d7e-9a51-c0ffee000001";
    s.planId = 1;
    // 100 GiB, or 107374182400 bytes; the LL suffix is needed because the shift would overflow a
    // 32-bit int.
    s.transferLimit = 100LL << 30;
    s.expiredAt = startupInDays(30);
    return s;
  }
  // Sets only the id, with no profile created for it; nullopt takes the current profile away.
  void useProfileId(std::optional<std::string> id) {
    updateAppConfig(*container, [&](const Config& current) {
      Config next = current;
      next.currentProfileId = id;
      return next;
    });
  }
  // Nothing in the store (the preferences file outlives a start).
  void clearStore() {
    AccountStorage& storage = notifier().userStore().storage();
    for (const char* key :
         {accountkey::kUserEmail, accountkey::kDomainUser, accountkey::kDomainSubscription})
      storage.remove(QString::fromLatin1(key));
  }
  bool pendingUpgrade() {
    return test::awaitTask(prefs->prefsGetBool(prefkey::kPendingUpgradeReimport));
  }
  std::optional<std::int64_t> delayOf(const std::string& node) {
    // Delays are looked up by test URL and node, so the URL has to come from the current settings.
    return rawDelayOf(container->read(holders::delayDataSourceProvider),
                      container->read(holders::appSettingProvider).testUrl, node);
  }
  // Counts the state's changes to "TOKEN_EXPIRED".
  state::Subscription countExpiryMarks(int& marks) {
    // Only a change into the mark counts: a first refusal gives 1, and setting the same message
    // again adds nothing. The listener keeps a reference to `marks`, so the counter must outlive
    // the returned subscription, which the caller has to hold.
    return container->holder(accountProvider)
        .listen([&marks](const AccountHandle& previous, const AccountHandle& next) {
          if (previous.state.errorMessage != kTokenExpired &&
              next.state.errorMessage == kTokenExpired)
            ++marks;
        });
  }
};

TEST_P(AccountStartupTest, WithoutAStoredTokenOneLineAndNoBackgroundTask) {
  // SetUp() made a signed-in start, so this replaces it with one whose token probe says no.
  fresh(false);
  // Begins after fresh(), so what that start logs is not counted.
  test::LogCapture logs;
  EXPECT_FALSE(test::awaitTask(startup->quickAuthCheckRun(notifierPtr())));
  // One tagged line in total and one with the expected text together show that nothing else was
  // logged under the tag.
  EXPECT_EQ(logs.count(QStringLiteral("[board_user_provider]")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("quickAuth：无 token，留在登录页")), 1);
  EXPECT_EQ(startup->startedWork().running(), 0);

  // The first-frame step frames it with its two console lines.
  test::awaitTask(startup->quickAuthCheck());
  EXPECT_EQ(logs.count(QStringLiteral("[Application] 开始快速认证检查...")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("[Application] 快速认证检查完成")), 1);
  settle();
  // Checked after settle(), so a background request would have had its chance to go out.
  EXPECT_EQ(requests("/user/info"), 0u);
  EXPECT_FALSE(account().isAuthenticated);
}

TEST_P(AccountStartupTest, WithATokenTheCacheShowsAtOnceAndTheTokenIsValidatedBehind) {
  storeAccount(cachedSubscription(true));
  useProfileId("1700000000000");  // an existing profile: no download at start
  test::LogCapture logs;
  EXPECT_TRUE(test::awaitTask(startup->quickAuthCheckRun(notifierPtr())));
  EXPECT_EQ(logs.count(QStringLiteral("quickAuth：有 token，启动后台数据加载和 token 验证")), 1);
  EXPECT_EQ(startup->startedWork().running(), 2);
  // The tasks already count as running, but no event loop has turned since they were started.
  EXPECT_FALSE(account().user) << "both tasks start on the event loop";
  settle();

  EXPECT_EQ(account().email, QString::fromLatin1(kAccountEmail));
  EXPECT_EQ(logs.count(QStringLiteral("后台缓存数据加载完成: email=ada@example.com")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("Token验证成功，静默更新用户数据")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("静默更新用户数据完成")), 1);
  EXPECT_EQ(panelReady.calls, 1);
  // The silent refresh replaced the cached user by the panel's.
  ASSERT_TRUE(account().user);
  // A uuid other than the stored one can only come from the panel's answer.
  EXPECT_NE(account().user->uuid, "3f2a9c1e-77b0-4d7e-9a51-c0ffee000001");
  EXPECT_EQ(container->read(board::domainUserProvider), account().user);
  ASSERT_TRUE(container->read(board::domainSubscriptionProvider));
  EXPECT_TRUE(account().isAuthenticated);
  EXPECT_FALSE(account().errorMessage);
}

TEST_P(AccountStartupTest, TheCachedSubscriptionDecidesTheDownloadAtStart) {
  enum class Plan { valid, expired, usedUp, zeroLimit };
  struct Case {
    const char* name;
    Plan plan;
    bool withUrl;
    bool pending;
    std::optional<std::string> profile;
    const char* logged;          // the decision's line, or none
    std::optional<bool> forced;  // the import started, or none
    bool delayTest;
  } cases[] = {
      {"an expired plan wins over the upgrade flag", Plan::expired, true, true, std::nullopt,
       "缓存订阅已过期：刷新订阅 + 批量测延迟", true, true},
      {"used-up traffic", Plan::usedUp, true, false, "p1", "缓存流量已用尽:刷新订阅确认是否已重置",
       true, true},
      {"a zero limit is not used up; no profile yet", Plan::zeroLimit, true, false, std::nullopt,
       "无当前配置，首次下载订阅: ", false, false},
      {"first start after an upgrade", Plan::valid, true, true, "p1",
       "升级后首次启动:强制重拉订阅(清旧缓存,保留登录)", true, false},
      {"an existing profile", Plan::valid, true, false, "p1",
       "已有配置 (p1)，跳过启动时下载，等待 init() 加载", std::nullopt, false},
      {"no subscription URL", Plan::valid, false, true, std::nullopt, nullptr, std::nullopt, false},
  };
  // The start of each possible decision line. Adding up their counts shows that a single decision
  // was taken, which a search for the expected line alone would not.
  const QStringList decisions = {QStringLiteral("缓存订阅已过期"), QStringLiteral("缓存流量已用尽"),
                                 QStringLiteral("无当前配置"), QStringLiteral("升级后首次启动"),
                                 QStringLiteral("已有配置 (")};
  for (const Case& c : cases) {
    // Each case needs empty holders and a new container, or the records of the case before would
    // satisfy the checks.
    fresh(true);
    DomainSubscription cached = cachedSubscription(c.withUrl);
    if (c.plan == Plan::expired) cached.expiredAt = startupInDays(-1);
    if (c.plan == Plan::usedUp) {
      // 400 + 600 reaches the limit of 1000 exactly, so this case also fixes that equality counts
      // as used up.
      cached.transferLimit = 1000;
      cached.uploadedBytes = 400;
      cached.downloadedBytes = 600;
    }
    if (c.plan == Plan::zeroLimit) {
      // 500 bytes used against a limit of 0 must not read as used up, so the decision falls
      // through to the missing profile.
      cached.transferLimit = 0;
      cached.downloadedBytes = 500;
    }
    storeAccount(cached);
    // Written for false as well, because the preferences outlive a start and would keep an earlier
    // case's value.
    test::awaitTask(prefs->prefsSetBool(prefkey::kPendingUpgradeReimport, c.pending));
    useProfileId(c.profile);
    const std::size_t before = downloads();

    test::LogCapture logs;
    // The generation is read at the moment of the call, so the load belongs to the running session
    // and is not dropped.
    AccountNotifier& n = notifier();
    test::awaitTask(startup->backgroundCacheLoad(notifierPtr(), n.sessionGeneration()));
    // The import and the delay test go on after the load itself returns, so they must end before
    // anything is counted.
    settle();

    int decided = 0;
    for (const QString& d : decisions) decided += logs.count(d);
    EXPECT_EQ(decided, c.logged ? 1 : 0) << c.name;
    if (c.logged) {
      EXPECT_EQ(logs.count(QString::fromUtf8(c.logged)), 1) << c.name;
    }
    // With a URL the flag ends up false in every case, even where another reason won. Without one
    // it keeps its value: the last case starts with true and still has true, so a later start can
    // act on it.
    EXPECT_EQ(pendingUpgrade(), c.withUrl ? false : c.pending) << c.name;
    EXPECT_EQ(downloads(), before + (c.forced ? 1 : 0)) << c.name;
    if (c.forced) {
      const QString flag =
          *c.forced ? QStringLiteral("forceRefresh: true") : QStringLiteral("forceRefresh: false");
      EXPECT_EQ(logs.count(flag), 1) << c.name;
    }
    if (c.delayTest) {
      EXPECT_EQ(logs.count(QStringLiteral("过期号批量测延迟: ")), 1) << c.name;
      // A delay for this node also shows that the import had applied the profile, since the groups
      // come from the core.
      EXPECT_EQ(delayOf("Demo HK 01"), 42) << c.name;
    }
    // The records reached the state and the holders; the subscription only its holder.
    EXPECT_EQ(account().email, QString::fromLatin1(kAccountEmail)) << c.name;
    ASSERT_TRUE(account().user) << c.name;
    EXPECT_EQ(container->read(board::domainUserProvider), account().user) << c.name;
    EXPECT_EQ(container->read(board::domainSubscriptionProvider), cached) << c.name;
    EXPECT_FALSE(account().subscription) << c.name;
  }
}

TEST_P(AccountStartupTest, ASessionEndBeforeTheCacheLoadLeavesEverythingAsItWas) {
  storeAccount(cachedSubscription(true));
  test::awaitTask(prefs->prefsSetBool(prefkey::kPendingUpgradeReimport, true));
  AccountNotifier& n = notifier();
  // Taken before the bump, so the load below carries the number of a session that is already over.
  const std::uint64_t scheduled = n.sessionGeneration();
  n.bumpSessionGeneration();
  test::awaitTask(startup->backgroundCacheLoad(notifierPtr(), scheduled));
  settle();
  EXPECT_FALSE(account().email);
  EXPECT_FALSE(account().user);
  EXPECT_FALSE(container->read(board::domainUserProvider));
  EXPECT_FALSE(container->read(board::domainSubscriptionProvider));
  // The dropped load must not use up the upgrade flag.
  EXPECT_TRUE(pendingUpgrade());
  EXPECT_EQ(downloads(), 0u);
}

TEST_P(AccountStartupTest, TheValidationStartsWhenTheSdkBecomesReady) {
  // SetUp() left the SDK ready; releasing it makes the validation wait.
  sdk.releaseBoardSdkResources(false);
  test::LogCapture logs;
  // A QCoro task runs at once up to its first suspension, so the wait for the SDK has begun when
  // this returns.
  auto validation = startup->backgroundTokenValidation(notifierPtr());
  const Millis start = clock.monotonic();
  // Nine steps of 500 ms make 4.5 s. The events are processed after each one so that the waiting
  // coroutine can resume and set its next timer.
  for (int i = 0; i < 9; ++i) {
    clock.advance(500ms);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(logs.count(QStringLiteral("后台验证token有效性...")), 0);
  initSdk();  // ready at 4.5 s
  clock.advance(500ms);
  test::awaitTask(std::move(validation));
  // The SDK is ready at 4.5 s but is noticed at the next step, hence 5000 ms. No clock goes to
  // awaitTask(), so only the advances in this test move the virtual time.
  EXPECT_EQ(clock.monotonic() - start, 5000ms);
  EXPECT_EQ(logs.count(QStringLiteral("后台验证：等待 SDK 初始化...")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("后台验证token有效性...")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("Token验证成功，静默更新用户数据")), 1);
  EXPECT_EQ(panelReady.calls, 1);
  settle();
  EXPECT_TRUE(account().user);
}

TEST_P(AccountStartupTest, AnSdkThatNeverGetsReadyEndsTheValidationAfterTwentySeconds) {
  sdk.releaseBoardSdkResources(false);
  test::LogCapture logs;
  const QString line = QStringLiteral("后台验证：SDK 未就绪（超时），跳过 token 验证");
  auto validation = startup->backgroundTokenValidation(notifierPtr());
  // Nineteen seconds pass without the line; the single second after the loop reaches the limit of
  // twenty.
  for (int i = 0; i < 19; ++i) {
    clock.advance(1s);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(logs.count(line), 0);
  clock.advance(1s);
  test::awaitTask(std::move(validation));
  EXPECT_EQ(logs.count(line), 1);
  EXPECT_EQ(requests("/user/info"), 0u);
  // Running out of time says nothing about the token, so the session stays signed in and unmarked.
  EXPECT_TRUE(account().isAuthenticated);
  EXPECT_FALSE(account().errorMessage);
  EXPECT_EQ(startup->startedWork().running(), 0);
}

TEST_P(AccountStartupTest, ThePanelsRefusalMarksTheTokenExpiredOnce) {
  int marks = 0;
  // Declared after `marks`, so the listener is destroyed before the counter it writes to.
  auto watch = countExpiryMarks(marks);
  panel.setFault("/user/info", Fault::json(401, "token expired"));
  test::LogCapture logs;
  test::awaitTask(startup->backgroundTokenValidation(notifierPtr()));
  test::awaitTask(startup->backgroundTokenValidation(notifierPtr()));
  settle();
  // Both validations log the refusal, while the state changes only once, as the mark count below
  // shows.
  EXPECT_EQ(logs.count(QStringLiteral("Token 验证失败（HTTP 401），显示登录过期提示: ")), 2);
  // The first refusal took the token along: the second validation is refused before it is sent.
  EXPECT_EQ(requests("/user/info"), 1u) << "a request went out without a token";
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(account().errorMessage, kTokenExpired);
  EXPECT_TRUE(account().isAuthenticated) << "the dialog ends the session, not the validation";
  EXPECT_EQ(requests("/user/getSubscribe"), 0u) << "no silent refresh after a refusal";
  EXPECT_EQ(panelReady.calls, 0);
}

TEST_P(AccountStartupTest, AValidationThatTimesOutKeepsTheSession) {
  // The panel holds the answer; the SDK's limits run on the virtual clock, which moves on.
  sdk.releaseBoardSdkResources(false);
  // Only the SDK is initialised again, now with the virtual clock for its limits.
  initSdk(&clock);
  int marks = 0;
  auto watch = countExpiryMarks(marks);
  panel.setFault("/user/info", Fault::delayed(3s));
  // A copy of the whole state, so the comparison at the end catches a change in any compared
  // field.
  const AccountState before = account();
  test::LogCapture logs;
  auto validation = startup->backgroundTokenValidation(notifierPtr());
  // A real pause of 200 ms, since the condition never holds. Moving virtual time before the
  // request has gone out could make a different limit expire than the receive timeout expected
  // below.
  waitFor([] { return false; }, 200);  // the request is at the panel
  // Virtual time now runs ahead while the panel still holds its answer, so the receive limit
  // expires first.
  test::awaitTask(std::move(validation), clock, 300s, 1s);
  EXPECT_EQ(logs.count(QStringLiteral("Token 验证失败（非鉴权错误，保持登录态）: ")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("receiveTimeout")), 1) << logs.joined().toStdString();
  EXPECT_EQ(marks, 0);
  EXPECT_EQ(account(), before);
  EXPECT_EQ(expiry->calls, 0);
}

TEST_P(AccountStartupTest, TheSilentRefreshAfterTheValidation) {
  struct Case {
    const char* name;
    bool rebuilding;
    const char* failingPath;  // answered 500, or none
    bool userPublished;
    bool subscriptionKept;
    const char* logged;
  } cases[] = {
      {"stable data path", false, nullptr, true, true, "静默更新用户数据完成"},
      {"core being rebuilt", true, nullptr, true, true,
       "[后台验证] 内核/隧道重建中,已等待稳定后再刷新用户数据"},
      {"subscription read fails", false, "/user/getSubscribe", false, false,
       "静默更新用户数据失败: "},
      {"user read fails", false, "/user/info", false, true, "静默更新用户信息失败: "},
  };
  for (const Case& c : cases) {
    fresh(true);
    // A subscription saved by an earlier case would otherwise be found in the store where this one
    // expects none.
    clearStore();
    // Faults stay set on the panel, which outlives fresh(), so the previous case's fault has to go
    // first.
    panel.clearFaults();
    if (c.failingPath) panel.setFault(c.failingPath, Fault::json(500, "server down"));
    // Set after fresh() and still effective, because the downloader's environment reads the member
    // at each call.
    dataPathRebuilding = c.rebuilding;
    const std::size_t before = downloads();
    test::LogCapture logs;
    const Millis start = clock.monotonic();
    test::runFast(startup->backgroundValidationRefresh(notifierPtr()), clock);
    // The flag never goes back to false during the case, so the refresh waits at least 8 s of
    // virtual time and then goes ahead anyway.
    if (c.rebuilding) {
      EXPECT_GE(clock.monotonic() - start, 8000ms) << c.name;
    }
    settle();
    EXPECT_EQ(logs.count(QString::fromUtf8(c.logged)), 1) << c.name;
    // The two failures are not alike: a failed subscription read leaves the user unpublished too,
    // while a failed user read still keeps the subscription.
    EXPECT_EQ(account().user.has_value(), c.userPublished) << c.name;
    EXPECT_EQ(container->read(board::domainUserProvider).has_value(), c.userPublished) << c.name;
    const auto held = container->read(board::domainSubscriptionProvider);
    EXPECT_EQ(held.has_value(), c.subscriptionKept) << c.name;
    // Store and holder have to agree, whether both have the record or neither does.
    EXPECT_EQ(test::awaitTask(notifier().userStore().loadCachedDomainSubscription()).value(), held)
        << c.name;
    // The download depends on the subscription alone, so the case with the failing user read still
    // makes one.
    EXPECT_EQ(downloads(), before + (c.subscriptionKept ? 1 : 0)) << c.name;
    EXPECT_FALSE(account().subscription) << "the refresh after the validation fills the holder";
  }
  dataPathRebuilding = false;
}

// A cached record is read within 3 s of the start-up's clock: a read still waiting then gives
// none with its warning (and is not waited for any longer), as do a failing read and a store
// failure; a read that answers in time gives its value.
TEST(AccountStartupCacheRead, EachRecordIsReadWithinThreeSecondsOrReadsAsNone) {
  using Read = StoreResult<std::optional<QString>>;
  VirtualClock clock;
  // Taking the gate by value makes the coroutine a co-owner, so the gate stays alive for a read
  // that nobody waits for any more.
  const auto gated = [](std::shared_ptr<Gate> gate, Read answer) -> QCoro::Task<Read> {
    co_await Gate::wait(gate);
    co_return answer;
  };
  const auto failing = []() -> QCoro::Task<Read> {
    throw std::runtime_error("disk gone");
    // Never reached, but the co_return makes the lambda a coroutine: the exception then arrives
    // where the task is awaited and not at the call.
    co_return Read(StoreSuccess<std::optional<QString>>{std::nullopt});
  };
  const Read stored(StoreSuccess<std::optional<QString>>{QStringLiteral("ada@example.com")});
  // An answer that comes in time but reports a failure, unlike the case above, where the read
  // itself throws.
  const Read refused(StoreFailure{
      BoardStorageException("STORAGE_ERROR", "读取字符串失败", "read", "xboard_user_email")});

  struct Case {
    const char* name;
    std::function<QCoro::Task<Read>(std::shared_ptr<Gate>)> read;
    Millis answersAfter;  // when the gate opens (none: never)
    std::optional<QString> want;
    const char* warning;  // part of the warning line; none: no warning
  };
  const std::vector<Case> cases = {
      {"answers just in time", [&](auto g) { return gated(g, stored); }, Millis(2999),
       QStringLiteral("ada@example.com"), nullptr},
      {"never answers", [&](auto g) { return gated(g, stored); }, Millis(-1), std::nullopt,
       "超时 (3000 ms)"},
      {"answers too late", [&](auto g) { return gated(g, stored); }, Millis(3001), std::nullopt,
       "超时 (3000 ms)"},
      {"fails", [&](auto) { return failing(); }, Millis(0), std::nullopt, "disk gone"},
      {"a store failure", [&](auto g) { return gated(g, refused); }, Millis(0), std::nullopt,
       "读取字符串失败"},
  };
  for (const Case& c : cases) {
    test::LogCapture logs;
    auto gate = std::make_shared<Gate>();
    // Zero means the gate is open before the read starts, so the answer needs no virtual time.
    if (c.answersAfter == Millis(0)) gate->open();
    std::optional<QString> result;
    bool done = false;
    // The references are parameters and not captures, because captures would vanish with the
    // temporary lambda while its coroutine is still suspended.
    startDetached([](QCoro::Task<std::optional<QString>> reading, std::optional<QString>& out,
                     bool& finished) -> QCoro::Task<void> {
      out = co_await std::move(reading);
      finished = true;
    }(readCachedRecord<QString>(c.read(gate), clock, QStringLiteral("userEmail")), result, done));
    if (c.answersAfter > Millis(0)) {
      // With 2999 the gate opens 1 ms before the limit and the value counts; with 3001 the limit
      // of 3000 has already passed and the late value must be ignored.
      clock.advance(c.answersAfter);
      gate->open();
    }
    // For the case that never answers this stops at 2999 ms, where the read must still be waiting;
    // the extra millisecond below brings it to 3000. The others only move further past their
    // outcome.
    clock.advance(Millis(2999));
    EXPECT_FALSE(done && c.answersAfter < Millis(0)) << c.name << ": not before the 3 s";
    clock.advance(Millis(1));
    QCoreApplication::processEvents();
    // Fatal on purpose: `result` means nothing until the reading has finished.
    ASSERT_TRUE(done) << c.name;
    EXPECT_EQ(result, c.want) << c.name;
    const int warnings = logs.count(QStringLiteral("读取 userEmail 缓存失败: "));
    EXPECT_EQ(warnings, c.warning ? 1 : 0) << c.name;
    if (c.warning) {
      EXPECT_EQ(logs.count(QString::fromUtf8(c.warning)), 1) << c.name;
    }
    // Lets the read that never got an answer run to its end, so no suspended coroutine is left
    // behind.
    gate->open();
  }
}

// The flavour's name becomes the suffix of each test's name, so toString() has to give text that
// gtest accepts there. The cache-read test is a plain TEST without a panel and runs once.
INSTANTIATE_TEST_SUITE_P(Flavours, AccountStartupTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
