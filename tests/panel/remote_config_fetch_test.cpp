// Fetching the remote configuration from the stand-in object storage: the ordered first
// success with its 2 s grace, the retry pass, deciphering, the key-mismatch flag, the refresh
// schedule and the snapshot.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "foundation/clock.h"
#include "panel/board_config.h"
#include "panel/build_constants.h"
#include "panel/panel_errors.h"
#include "panel/remote_config_manager.h"
#include "panel/remote_config_refresh.h"
#include "panel_test_support.h"
#include "support/await.h"
#include "testbed/http/cipher.h"
#include "testbed/storage/storage_server.h"

namespace vusk::board {
namespace {

using testbed::StorageServer;
using R = RemoteConfigFetchResult;

// Runs the loop with short real waits and moves virtual time by `step` each round, so loopback
// answers arrive long before any virtual time limit.
template <class T>
T awaitVirtual(QCoro::Task<T> task, VirtualClock& clock, Millis step = Millis(10)) {
  return vusk::test::detail::finish<T>(std::move(task), std::chrono::seconds(30), [&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(1000);
    clock.advance(step);
    return true;
  });
}

// Lets the losing reads of a pass end before the manager goes.
void drainFetches(const RemoteConfigManager& m, VirtualClock& clock) {
  for (int i = 0; i < 20000 && m.fetchesInFlight() > 0; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(500);
    clock.advance(Millis(10));
  }
  ASSERT_EQ(m.fetchesInFlight(), 0);
}

StartedPtr<R> pendingItem() { return std::make_shared<Started<R>>(); }
void complete(const StartedPtr<R>& item, R r) {
  item->value = std::move(r);
  item->finish();
}

struct GraceCase {
  const char* name;
  int firstAtMs;  // -1: never
  bool firstSucceeds;
  std::optional<size_t> expected;
  qint64 decidedAtMs;
};

class FirstSuccess : public ::testing::TestWithParam<GraceCase> {};

TEST_P(FirstSuccess, OrderedWinnerWithGrace) {
  const GraceCase& c = GetParam();
  VirtualClock clock;
  auto first = pendingItem(), second = pendingItem();
  clock.schedule(Millis(1000), [&] { complete(second, R::ok("b", Json::object())); });
  if (c.firstAtMs >= 0)
    clock.schedule(Millis(c.firstAtMs), [&, ok = c.firstSucceeds] {
      complete(first, ok ? R::ok("a", Json::object()) : R::failure("a", "x"));
    });
  qint64 decidedAt = -1;
  std::vector<StartedPtr<R>> items{first, second};
  std::function<bool(const R&)> test = [](const R& r) { return r.success; };
  auto run = [&]() -> QCoro::Task<std::optional<size_t>> {
    auto r = co_await firstSuccessIndex(items, test, clock);
    decidedAt = clock.monotonic().count();
    co_return r;
  };
  const auto index = vusk::test::awaitTask(run(), clock, Millis(10000), Millis(50));
  EXPECT_EQ(index, c.expected);
  EXPECT_EQ(decidedAt, c.decidedAtMs);
  if (c.firstAtMs < 0) complete(first, R::failure("a", "late"));  // a late answer changes nothing
}

const GraceCase kGraceCases[] = {
    {"first_succeeds_within_grace", 2500, true, 0, 2500},
    {"first_fails_before_grace_ends", 1500, false, 1, 1500},
    {"first_still_pending_when_grace_ends", -1, true, 1, 3000},
    {"first_succeeds_before_second", 500, true, 0, 500},
};
INSTANTIATE_TEST_SUITE_P(Grace, FirstSuccess, ::testing::ValuesIn(kGraceCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(FirstSuccessIndex, EmptyAndAllFailed) {
  VirtualClock clock;
  EXPECT_EQ(vusk::test::awaitTask(firstSuccessIndex(
                {}, [](const R&) { return true; }, clock)),
            std::nullopt);
  auto a = pendingItem(), b = pendingItem();
  complete(b, R::failure("b", "x"));
  clock.schedule(Millis(300), [&] { complete(a, R::failure("a", "y")); });
  EXPECT_EQ(vusk::test::awaitTask(firstSuccessIndex(
                                      {a, b}, [](const R& r) { return r.success; }, clock),
                                  clock, Millis(5000)),
            std::nullopt);
}

TEST(SmartDecrypt, PlainEncipheredAndWrongKey) {
  EXPECT_EQ(smartDecrypt(QStringLiteral("  \n{\"a\": 1}\n "), QStringLiteral("k")),
            QStringLiteral("{\"a\": 1}"));
  const std::string doc = R"({"panels":{}})";
  const QString enc = QString::fromStdString(testbed::encipherDocument(doc, "secret-key"));
  EXPECT_EQ(smartDecrypt(enc, QStringLiteral("secret-key")), QString::fromStdString(doc));
  test::LogCapture log;
  EXPECT_EQ(smartDecrypt(enc, QString::fromLatin1(kXorKeyPlaceholder)), enc);
  EXPECT_TRUE(log.contains(QStringLiteral("XOR_KEY 为默认占位符")));
  EXPECT_TRUE(log.contains(QStringLiteral("默认占位符（CI未注入XOR_KEY，请检查打包配置）")));
  EXPECT_FALSE(log.contains(QStringLiteral("secret-key")));
}

class FetchTest : public vusk::test::TempDirFixture {
 protected:
  FetchTest() : storage("oss-key") { http = storage.addHttp(); }
  QString url(const std::string& key) const { return QString::fromStdString(http.baseUrl() + key); }
  RemoteConfigManager manager(std::vector<std::string> keys, int maxRetries,
                              QString key = QStringLiteral("oss-key")) {
    std::vector<RemoteConfigSourceEntry> sources;
    for (size_t i = 0; i < keys.size(); ++i)
      sources.push_back(
          {url(keys[i]), QStringLiteral("source_") + QString::number(i), Millis(5000)});
    return RemoteConfigManager(
        clock, sources, maxRetries, Millis(2000), {}, [key] { return key; }, &flag);
  }
  static Json doc() { return StorageServer::remoteConfig("xboard", {"https://p.example"}); }

  StorageServer storage;
  testbed::ListenerInfo http;
  VirtualClock clock;
  RemoteConfigKeyMismatch flag;
};

TEST_F(FetchTest, PlainAndEncipheredSourcesAndTheBackupPlaceholder) {
  storage.putEnciphered("/enc.txt", doc());
  storage.putPlain("/plain.json", doc());
  auto m = manager({"/missing.json", "/enc.txt", "/plain.json"}, 3);
  const auto outcome = awaitVirtual(m.fetchRemoteConfig(), clock);
  ASSERT_TRUE(outcome.primary.success);
  EXPECT_EQ(outcome.primary.source, QStringLiteral("source_1"));
  EXPECT_EQ((*outcome.primary.data)["panelType"], "xboard");
  EXPECT_EQ(outcome.backup.source, QStringLiteral("none"));
  EXPECT_EQ(outcome.backup.error, QStringLiteral("未配置"));
  EXPECT_FALSE(flag.value());
  drainFetches(m, clock);
}

TEST_F(FetchTest, OneRetryPassOnlyWhenRetriesAreAllowed) {
  storage.putEmpty("/empty.json");
  {
    auto m = manager({"/missing.json", "/empty.json"}, 3);
    const auto outcome = awaitVirtual(m.fetchRemoteConfig(), clock);
    EXPECT_FALSE(outcome.primary.success);
    EXPECT_EQ(storage.log().count("/missing.json"), 2u);
    EXPECT_EQ(storage.log().count("/empty.json"), 2u);
  }
  storage.log().clear();
  auto m = manager({"/missing.json", "/empty.json"}, 0);
  const auto outcome = awaitVirtual(m.fetchRemoteConfig(), clock);
  EXPECT_EQ(storage.log().count("/missing.json"), 1u);
  EXPECT_EQ(outcome.primary.source, QStringLiteral("none"));
  EXPECT_EQ(outcome.backup.source, QStringLiteral("none"));
  EXPECT_FALSE(flag.value());  // no deciphering failure among them
}

TEST_F(FetchTest, RetryPassGivesPrimaryAndBackup) {
  storage.putPlain("/a.json", doc());
  storage.putPlain("/b.json", doc());
  storage.setFault("/a.json", testbed::Fault::json(500, "busy").once());
  storage.setFault("/b.json", testbed::Fault::json(500, "busy").once());
  auto m = manager({"/a.json", "/b.json"}, 1);
  const auto outcome = awaitVirtual(m.fetchRemoteConfig(), clock);
  EXPECT_EQ(outcome.primary.source, QStringLiteral("source_0"));
  EXPECT_EQ(outcome.backup.source, QStringLiteral("source_1"));
  EXPECT_TRUE(outcome.backup.success);
}

TEST_F(FetchTest, PlaceholderKeyWithEverySourceFailingSetsTheMismatchFlag) {
  storage.putEnciphered("/enc1.txt", doc());
  storage.putEnciphered("/enc2.txt", doc());
  auto m = manager({"/enc1.txt", "/enc2.txt"}, 1, QString::fromLatin1(kXorKeyPlaceholder));
  const auto outcome = awaitVirtual(m.fetchRemoteConfig(), clock);
  EXPECT_FALSE(outcome.primary.success);
  EXPECT_TRUE(flag.value());
  // A later fetch with a primary clears it.
  auto good = manager({"/enc1.txt"}, 0);
  EXPECT_TRUE(awaitVirtual(good.fetchRemoteConfig(), clock).primary.success);
  EXPECT_FALSE(flag.value());
  drainFetches(good, clock);
}

TEST_F(FetchTest, SourceFailureTexts) {
  storage.putRaw("/list.json", " [1, 2] ", "application/json");
  storage.putEmpty("/empty.json");
  auto m = manager({"/list.json", "/empty.json"}, 0);
  const R list = awaitVirtual(m.fetchRemoteConfigSource(0), clock);
  EXPECT_FALSE(list.success);
  EXPECT_TRUE(list.isDecryptError);
  EXPECT_EQ(list.error, QStringLiteral("OSS 配置解密/解析失败（XOR密钥不匹配或文件内容异常）"));
  const R empty = awaitVirtual(m.fetchRemoteConfigSource(1), clock);
  EXPECT_EQ(empty.error, QStringLiteral("OSS 配置数据为空"));
  EXPECT_FALSE(empty.isDecryptError);
  RemoteConfigManager none(
      clock, {}, 0, Millis(0), {}, [] { return QStringLiteral("k"); }, &flag);
  EXPECT_THROW(vusk::test::awaitTask(none.fetchRemoteConfig()), PlainError);
}

TEST(RefreshSchedule, BackOffTable) {
  const int minutes[] = {0, 5, 10, 20, 30, 30, 30};
  for (int n = 0; n < 7; ++n)
    EXPECT_EQ(remoteConfigRetryDelay(n), std::chrono::minutes(minutes[n])) << n;
}

class RefresherTest : public vusk::test::TempDirFixture {
 protected:
  RefresherTest() : prefs(test::tempPreferences(root)) {}
  std::unique_ptr<PreferencesStore> prefs;
  VirtualClock clock;
  BoardConfig* board = nullptr;
  RemoteConfigRefresher refresher{clock, *prefs, [this] { return board; }};
};

TEST_F(RefresherTest, FailuresDelayTheNextAutomaticRefresh) {
  auto failing = []() -> QCoro::Task<void> {
    throw PlainError(QStringLiteral("down"));
    co_return;
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(vusk::test::awaitTask(refresher.refreshRemoteConfigIfDue(Millis(1000), failing)),
              false);
    clock.setNow(clock.now().addSecs(60 * 20));
  }
  clock.setNow(clock.now().addSecs(-60 * 20));
  EXPECT_EQ(refresher.state().failureCount, 3);
  clock.setNow(clock.now().addSecs(19 * 60));
  EXPECT_FALSE(refresher.isRemoteConfigRefreshDue(Millis(1000)));
  EXPECT_EQ(vusk::test::awaitTask(refresher.refreshRemoteConfigIfDue(Millis(1000), failing)),
            std::nullopt);
  clock.setNow(clock.now().addSecs(60));
  EXPECT_TRUE(refresher.isRemoteConfigRefreshDue(Millis(1000)));
  auto ok = []() -> QCoro::Task<void> { co_return; };
  EXPECT_EQ(vusk::test::awaitTask(refresher.refreshRemoteConfigIfDue(Millis(1000), ok)), true);
  EXPECT_EQ(refresher.state().failureCount, 0);
  EXPECT_FALSE(refresher.isRemoteConfigRefreshDue(Millis(900000)));
  // A clock set back before the last success makes it due at once.
  clock.setNow(clock.now().addSecs(-3600));
  EXPECT_TRUE(refresher.isRemoteConfigRefreshDue(Millis(900000)));
}

TEST_F(RefresherTest, ConcurrentRefreshesShareOneRun) {
  int runs = 0;
  auto slow = [&]() -> QCoro::Task<void> {
    ++runs;
    co_await clock.sleep(Millis(1000));
  };
  auto both = [&]() -> QCoro::Task<void> {
    auto a = startTask<std::optional<bool>>(refresher.refreshRemoteConfigIfDue(Millis(1000), slow));
    auto b = startTask<std::optional<bool>>(refresher.refreshRemoteConfigIfDue(Millis(1000), slow));
    EXPECT_EQ(co_await resultOf(a), true);
    EXPECT_EQ(co_await resultOf(b), true);
  };
  vusk::test::awaitTask(both(), clock, Millis(5000));
  EXPECT_EQ(runs, 1);
}

TEST_F(RefresherTest, AutomaticRefreshWaitsForTheFirstLoadAndNowNeedsTheHolder) {
  EXPECT_EQ(vusk::test::awaitTask(
                refresher.autoRefreshRemoteConfig(Millis(600000), QStringLiteral("定时"))),
            std::nullopt);
  EXPECT_THROW(vusk::test::awaitTask(refresher.refreshRemoteConfigNow()), StateError);
  BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  board = &config;
  EXPECT_EQ(vusk::test::awaitTask(
                refresher.autoRefreshRemoteConfig(Millis(600000), QStringLiteral("定时"))),
            std::nullopt);
  config.applyRemoteConfigJson(StorageServer::remoteConfig("xboard", {"https://p.example"}),
                               QStringLiteral("disk_snapshot"));
  test::LogCapture log;
  // No manager: the refresh fails and is counted.
  EXPECT_EQ(vusk::test::awaitTask(
                refresher.autoRefreshRemoteConfig(Millis(600000), QStringLiteral("定时"))),
            false);
  EXPECT_TRUE(log.contains(QStringLiteral("自动拉 OSS(定时): 失败,已连续 1 次")));
}

TEST_F(RefresherTest, SnapshotOnlyWithAnAllowedPanelDomain) {
  BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  board = &config;
  const QString key = QString::fromLatin1(prefkey::kConfigSnapshot);
  config.applyRemoteConfigJson(StorageServer::remoteConfig("xboard", {"https://p.example"}),
                               QStringLiteral("oss"));
  vusk::test::awaitTask(refresher.persistRemoteConfigSnapshot());
  const auto stored = vusk::test::awaitTask(prefs->prefsGetString(key));
  ASSERT_TRUE(stored);
  const Json snap = Json::parse(stored->toStdString());
  EXPECT_EQ(snap["data"]["panels"]["xboard"][0]["url"], "https://p.example");
  EXPECT_EQ(snap["timestamp"], clock.nowMs());
  config.applyRemoteConfigJson(StorageServer::remoteConfig("xboard", {"ftp://files.example"}),
                               QStringLiteral("oss"));
  vusk::test::awaitTask(refresher.persistRemoteConfigSnapshot());
  EXPECT_EQ(vusk::test::awaitTask(prefs->prefsGetString(key)), stored);
}

}  // namespace
}  // namespace vusk::board
