// The panel account's value holders start empty and notify their readers on a change.

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "panel/account_holders.h"
#include "subscription/subscription_origins.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace vusk::board {
namespace {

TEST(AccountHolders, StartEmptyAndReplaceTheirValue) {
  state::Container container;
  EXPECT_FALSE(container.read(domainUserProvider).has_value());
  EXPECT_FALSE(container.read(domainSubscriptionProvider).has_value());
  int changes = 0;
  auto sub = container.holder(domainUserProvider)
                 .listen([&changes](const std::optional<DomainUser>&,
                                    const std::optional<DomainUser>&) { ++changes; });
  DomainUser user;
  user.email = "a@example.com";
  container.holder(domainUserProvider).set(user);
  EXPECT_EQ(container.read(domainUserProvider)->email, "a@example.com");
  container.holder(domainUserProvider).set(user);  // the same value: no notification
  container.holder(domainUserProvider).set(std::nullopt);
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace vusk::board

namespace vusk::board {
namespace {

// An import needs a core to apply to; this one never gets that far.
class IdleCore : public CoreApplyHook {
 public:
  QCoro::Task<void> applyProfileNow(bool) override { co_return; }
  int groupCount() override { return 0; }
  void deleteProfileData(const std::string&) override {}
  QCoro::Task<void> clearSubscriptionOnLogout(const std::string&) override { co_return; }
  QCoro::Task<void> clearCoreAfterCancelledImport() override { co_return; }
};

class ImportHolderTest : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    resetSubscriptionOriginHooks();
    env.container = &container;
    env.core = &core;
    env.downloadSubscription = [this](QString) -> QCoro::Task<Profile> {
      ++downloads;
      throw std::runtime_error("unreachable host");
      co_return Profile{};
    };
  }
  void TearDown() override {
    setProfileImportWiring({});
    resetSubscriptionOriginHooks();
    TempDirFixture::TearDown();
  }
  VirtualClock clock;
  state::Container container;
  IdleCore core;
  ImportEnvironment env;
  int downloads = 0;
};

TEST_F(ImportHolderTest, NotWiredFailsClearlyAndALaterReadBuildsIt) {
  EXPECT_THROW(container.read(profileImportProvider), std::logic_error);
  ProfileImportService service(clock, env);
  setProfileImportWiring({&clock, &service});
  const ProfileImportHandle& first = container.read(profileImportProvider);
  ASSERT_TRUE(first.notifier);
  EXPECT_EQ(first.progress, ImportProgress{});
  EXPECT_EQ(container.read(profileImportProvider).notifier, first.notifier);  // built once
}

TEST_F(ImportHolderTest, TheHolderFollowsTheNotifiersProgress) {
  ProfileImportService service(clock, env);
  setProfileImportWiring({&clock, &service});
  std::vector<ImportStatus> seen;
  auto sub = container.holder(profileImportProvider)
                 .listen([&seen](const ProfileImportHandle&, const ProfileImportHandle& next) {
                   seen.push_back(next.progress.status);
                 });
  const auto notifier = container.read(profileImportProvider).notifier;
  const QString url = QStringLiteral("https://sub.example/s?token=t");
  EXPECT_FALSE(vusk::test::awaitTask(notifier->importSubscription(url), clock, Millis(200'000),
                                     Millis(1000)));
  EXPECT_EQ(downloads, 1);
  const ProfileImportHandle& now = container.read(profileImportProvider);
  EXPECT_EQ(now.notifier, notifier);
  EXPECT_EQ(now.progress, notifier->state());
  EXPECT_EQ(now.progress.status, ImportStatus::failed);
  EXPECT_FALSE(now.progress.isImporting);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), ImportStatus::downloading);
  EXPECT_EQ(seen.back(), ImportStatus::failed);
}

TEST(NodeWatcherHolder, StalenessOfTheCurrentProfile) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  auto profile = [](std::string url, std::optional<QDateTime> updated) {
    Profile p;
    p.url = std::move(url);
    p.lastUpdateDate = updated;
    return std::optional<Profile>(p);
  };
  struct Case {
    const char* name;
    std::optional<Profile> profile;
    bool stale;
  } cases[] = {
      {"no profile", std::nullopt, false},
      {"no update time", profile("https://sub.example/s", std::nullopt), false},
      {"no subscription URL", profile("", now.addSecs(-7200)), false},
      {"updated 59 minutes ago", profile("https://sub.example/s", now.addSecs(-3540)), false},
      {"updated an hour ago", profile("https://sub.example/s", now.addSecs(-3600)), true},
      {"updated two hours ago", profile("https://sub.example/s", now.addSecs(-7200)), true},
  };
  for (const Case& c : cases) EXPECT_EQ(currentProfileIsStale(c.profile, now), c.stale) << c.name;
}

class NodeWatcherHolderTest : public ::testing::Test {
 protected:
  void TearDown() override { setNodeWatcherWiring({}); }
  NodeWatcherWiring wiring(bool sdkReady, std::optional<Profile> current) {
    NodeWatcherWiring w;
    w.clock = &clock;
    w.requests.getFingerprint = [this]() -> QCoro::Task<Json> {
      ++requests;
      co_return Json{{"data", {{"fp", "vuskfp1:3-" + std::string(40, 'a')}}}};
    };
    w.sdkInitialized = [sdkReady] { return sdkReady; };
    w.refreshCurrentProfileSilently = [this]() -> QCoro::Task<bool> {
      ++refreshes;
      co_return true;
    };
    w.currentProfile = [current] { return current; };
    w.randomUpTo = [](int) { return 0; };
    return w;
  }
  VirtualClock clock;
  state::Container container;
  int requests = 0;
  int refreshes = 0;
};

TEST_F(NodeWatcherHolderTest, WithoutTheSdkOnlyAStaleProfileIsRefreshed) {
  Profile stale;
  stale.url = "https://sub.example/s";
  stale.lastUpdateDate = clock.now().addSecs(-7200);
  Profile fresh = stale;
  fresh.lastUpdateDate = clock.now();
  struct Case {
    const char* name;
    std::optional<Profile> current;
    bool refreshed;
  } cases[] = {{"stale", stale, true}, {"fresh", fresh, false}, {"none", std::nullopt, false}};
  for (const Case& c : cases) {
    state::Container own;
    requests = refreshes = 0;
    setNodeWatcherWiring(wiring(false, c.current));
    const auto watcher = own.read(nodeChangeWatcher);
    ASSERT_TRUE(watcher) << c.name;
    EXPECT_EQ(vusk::test::awaitTask(watcher->checkNodesFingerprint(), clock, Millis(30'000),
                                    Millis(1000)),
              c.refreshed)
        << c.name;
    EXPECT_EQ(requests, 0) << c.name;  // the panel is not asked while the SDK is down
    EXPECT_EQ(refreshes, c.refreshed ? 1 : 0) << c.name;
  }
}

TEST_F(NodeWatcherHolderTest, AStaleProfileIsRePulledAtMostOncePerTwentyMinutes) {
  Profile stale;
  stale.url = "https://sub.example/s";
  stale.lastUpdateDate = clock.now().addSecs(-7200);
  setNodeWatcherWiring(wiring(false, stale));
  const auto watcher = container.read(nodeChangeWatcher);
  vusk::test::AppLogCapture appLines;
  const QString line =
      QStringLiteral("[节点变化] 订阅超过 1 小时没更新(后台刷新) → 顺手刷一次(内容没变不重启内核)");
  auto check = [&] {
    return vusk::test::awaitTask(watcher->checkNodesFingerprint(), clock, Millis(30'000),
                                 Millis(1000));
  };
  EXPECT_TRUE(check());
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(appLines.count(line), 1);
  // The watcher may check once a minute; within 20 minutes of the re-pull nothing more.
  const Millis pulled = clock.monotonic();
  clock.advance(std::chrono::seconds(61));
  EXPECT_FALSE(check());
  clock.advance(kStaleRefreshSpacing - (clock.monotonic() - pulled) - std::chrono::seconds(70));
  EXPECT_FALSE(check());
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(appLines.count(line), 1);
  clock.advance(std::chrono::seconds(80));
  EXPECT_TRUE(check());
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(appLines.count(line), 2);
}

TEST_F(NodeWatcherHolderTest, BuiltOnceAsksThePanel) {
  setNodeWatcherWiring(wiring(true, std::nullopt));
  const auto watcher = container.read(nodeChangeWatcher);
  ASSERT_TRUE(watcher);
  EXPECT_EQ(container.read(nodeChangeWatcher), watcher);
  vusk::test::awaitTask(watcher->checkNodesFingerprint(), clock, Millis(30'000), Millis(1000));
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(watcher->knownFingerprint(),
            QString::fromStdString("vuskfp1:3-" + std::string(40, 'a')));
}

}  // namespace
}  // namespace vusk::board
