// The account's bridges to the rest of the client: the plan guard reading the account through
// its source, and a subscription import reaching the stand-in core through the app controller,
// with the account's subscription filled from the downloaded usage header.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include <QFile>

#include "core/app_controller.h"
#include "core_config/yaml_reader.h"
#include "foundation/shared_preferences.h"
#include "net/download_backoff.h"
#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_plan_source.h"
#include "panel_api/account/controller_apply_hook.h"
#include "platform/credential_store.h"
#include "controller_import_rig.h"
#include "real_core_rig.h"
#include "state/app_holders.h"
#include "subscription/download_orchestration.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/profile_files.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_origins.h"
#include "subscription/subscription_settings.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;

// The account refresh as the guard's source asks for it.
struct RecordingRefresher final : AccountRefresher {
  // Flags of each call in order, so a test can check both how many refreshes were asked for and of
  // which kind.
  std::vector<RefreshFlags> asked;
  // Ends without suspending and changes no record, so whoever asked finds the account exactly as
  // the test published it.
  QCoro::Task<void> refreshAccountData(RefreshFlags flags) override {
    asked.push_back(flags);
    co_return;
  }
};

// Counts the imports asked of it and reports each as not done. The tests expect the count to stay
// at zero.
struct NoImports final : SubscriptionImporter {
  int calls = 0;
  QCoro::Task<bool> importSubscription(QString, bool) override {
    ++calls;
    co_return false;
  }
};

// A signed-in account in a container of its own.
class PlanSourceTest : public test::TempDirFixture {
 protected:
  // The overrides go in before anything reads the account, so the notifier is built over a
  // preferences file in the test's own directory and an empty import handle. The source comes last
  // because it takes the finished container and the refresher by reference.
  void SetUp() override {
    TempDirFixture::SetUp();
    container = std::make_unique<state::Container>();
    container->overrideValue<std::shared_ptr<AccountStorage>>(
        storageProvider, std::make_shared<SharedPrefsStorage>(
                             SharedPreferences::load(tempPath("support/shared_preferences.json"))));
    container->overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
    container->overrideValue(hasStoredTokenHolder, true);
    source = std::make_shared<AccountPlanSource>(*container, refresher);
  }
  AccountNotifier& notifier() { return *container->read(accountProvider).notifier; }
  // A plan with 10 bytes used, so the limit alone decides its condition: plan(500) and plan(1000)
  // leave room, while plan(1) is already overrun. The limit also tells two copies apart when a
  // test puts different ones in the state and the holder.
  static DomainSubscription plan(std::int64_t limit) {
    DomainSubscription s;
    s.subscribeUrl = "https://p.example/api/v1/client/subscribe?token=aaaa1111";
    s.planId = 1;
    s.transferLimit = limit;
    s.uploadedBytes = 10;
    s.expiredAt = QDateTime::fromSecsSinceEpoch(1'830'000'000);  // 2027
    return s;
  }

  VirtualClock clock;
  RecordingRefresher refresher;
  NoImports importer;
  std::unique_ptr<state::Container> container;
  // Declared last and so destroyed first, before the container and the refresher it was given.
  std::shared_ptr<AccountPlanSource> source;
};

// Gives each place the snapshot reads from a different value, so the result shows which one won.
// The subscription has limit 1 in the state and 500 in its holder, and 500 must come out.
TEST_F(PlanSourceTest, SnapshotReadsTheStateTheRecordHoldersAndTheProfile) {
  DomainUser user;
  user.banned = true;
  user.transferLimit = 42;
  notifier().publish({.isLoading = true, .user = user, .subscription = plan(1)});
  container->holder(board::domainSubscriptionProvider).set(plan(500));  // newer than the state
  // The callback gets the current configuration as const and returns a changed copy. The profile
  // must be both in the list and named by currentProfileId, as the snapshot takes its usage
  // figures from the current profile.
  updateAppConfig(*container, [](const Config& c) {
    Config next = c;
    Profile p;
    p.id = "1700000000000";
    p.subscriptionInfo = SubscriptionInfo{.upload = 1, .download = 2, .total = 3, .expire = 4};
    next.profiles = {p};
    next.currentProfileId = p.id;
    return next;
  });
  const PlanSnapshot s = source->snapshot();
  EXPECT_TRUE(s.account.signedIn);
  EXPECT_TRUE(s.account.loading);
  ASSERT_TRUE(s.account.user);
  EXPECT_EQ(*s.account.user, (PanelUser{.banned = true, .transferLimit = 42}));
  ASSERT_TRUE(s.subscription);
  EXPECT_EQ(s.subscription->transferLimit, 500);
  EXPECT_EQ(s.subscription->planId, 1);
  EXPECT_EQ(s.subscription->uploadedBytes, 10);
  // The snapshot counts in milliseconds: 1'830'000'000 s from plan() become 1'830'000'000'000 ms.
  EXPECT_EQ(s.subscription->expiredAtMs, 1'830'000'000'000LL);
  EXPECT_EQ(s.subscription->subscribeUrl,
            QStringLiteral("https://p.example/api/v1/client/subscribe?token=aaaa1111"));
  EXPECT_EQ(s.profileInfo, (SubscriptionInfo{.upload = 1, .download = 2, .total = 3, .expire = 4}));

  // Without a state copy the records come from their holders.
  container->holder(board::domainUserProvider).set(DomainUser{});
  // Keeps the account signed in but empties the state of user and subscription. The user put in
  // the holder just before is not banned, unlike the earlier one, so a false flag below proves
  // that the holder was read.
  notifier().replaceState(AccountState{.isAuthenticated = true});
  const PlanSnapshot fromHolders = source->snapshot();
  ASSERT_TRUE(fromHolders.account.user);
  EXPECT_FALSE(fromHolders.account.user->banned);
  EXPECT_EQ(fromHolders.subscription->transferLimit, 500);
}

TEST_F(PlanSourceTest, TheGuardOverTheSourceBlocksABannedUserAndRefreshesSilently) {
  DomainUser banned;
  banned.banned = true;
  notifier().publish({.user = banned, .subscription = plan(1000)});
  SubscriptionGuardService guard(clock, importer);
  guard.setSource(source);
  // The quick check returns its verdict directly from the records at hand; only the full check
  // below goes through the refresher.
  const auto verdict = guard.guardQuickCheck();
  ASSERT_TRUE(verdict);
  EXPECT_EQ(verdict->status, SubscriptionStatusType::banned);
  EXPECT_FALSE(test::awaitTask(guard.guardAllowsVpnStart(false), clock, 10s));
  // One panel check before the block: a silent refresh that imports nothing.
  ASSERT_EQ(refresher.asked.size(), 1u);
  EXPECT_TRUE(refresher.asked[0].silent);
  EXPECT_FALSE(refresher.asked[0].reimportProfile);
  EXPECT_EQ(importer.calls, 0);

  // The same account with its plan in order connects.
  notifier().publish({.user = DomainUser{}});
  // The count of refreshes stays at 1 afterwards: with nothing to block, the guard has no reason
  // to ask the panel.
  EXPECT_TRUE(test::awaitTask(guard.guardAllowsVpnStart(true), clock, 10s));
  EXPECT_EQ(refresher.asked.size(), 1u);
}

TEST_F(PlanSourceTest, AGoneContainerLetsTheConnectThrough) {
  DomainUser banned;
  banned.banned = true;
  notifier().publish({.user = banned, .subscription = plan(1000)});
  SubscriptionGuardService guard(clock, importer);
  guard.setSource(source);
  // Shows first that this account would be blocked, so the missing verdict after the container is
  // gone comes from the lost source and not from a plan in order.
  ASSERT_TRUE(guard.guardQuickCheck());
  // The source outlives its container here on purpose. It has to notice this and throw
  // DisposedSourceError instead of reading through a dead reference; the guard turns that error
  // into "no verdict".
  container.reset();
  EXPECT_THROW(source->snapshot(), DisposedSourceError);
  EXPECT_FALSE(guard.guardQuickCheck());
  EXPECT_FALSE(guard.hasSource()) << "the guard drops a source whose container is gone";
}

// The import over the app controller on the stand-in core, with the account signed in.
class ControllerImport : public ControllerImportRig {
 protected:
  void SetUp() override { startImportRig(); }
  void TearDown() override { stopImportRig(); }
  // Takes the importer from the container, as the account code does, and returns the importer's
  // own result. The wait is capped at 60 s because one import covers the download and bringing up
  // the core.
  bool import(const QString& url) {
    auto importer = container.read(board::profileImportProvider).notifier;
    return test::awaitTask(importer->importSubscription(url), 60s);
  }
  std::vector<std::string> groupNames() {
    std::vector<std::string> names;
    for (const Group& g : container.read(holders::groupsProvider)) names.push_back(g.name);
    return names;
  }
};

// Both flavours run in turn over the same container and core, so the second pass also covers
// replacing a profile that is already there.
TEST_F(ControllerImport, TheImportReachesTheCoreAndFillsTheAccountsUsage) {
  test::LogCapture logs;
  // Empty in the first pass, when there is no earlier profile whose file could be checked.
  std::optional<std::string> previousId;
  for (testbed::Flavour flavour : {testbed::Flavour::XBoard, testbed::Flavour::V2Board}) {
    SCOPED_TRACE(testbed::toString(flavour));
    testbed::PanelServer panel(testbed::PanelOptions{.flavour = flavour});
    panel.addHttp();
    testbed::UserSeed seed;
    seed.email = "ada@example.com";
    seed.password = "pw";
    // The three figures differ, so swapped fields would show: 1000 up, 2000 down and a limit of
    // 50'000'000 must come back out of the usage header unchanged.
    seed.upload = 1000;
    seed.download = 2000;
    seed.transferEnable = 50'000'000;
    panel.addUser(seed);
    const QString url = QString::fromStdString(
        panel.subscribeUrl("ada@example.com", panel.listener("http").baseUrl()));

    // The panel's subscription as the account holds it: a plan, but no transfer limit.
    DomainSubscription held;
    held.subscribeUrl = url.toStdString();
    held.email = "ada@example.com";
    held.planId = 1;
    // In the second pass this also puts back a record without a limit, so the figures of the first
    // import cannot pass for those of the second.
    container.holder(board::domainSubscriptionProvider).set(held);
    notifier();  // built: listening to the import

    ASSERT_TRUE(import(url)) << logs.joined().toStdString();
    EXPECT_TRUE(handler->runState().coreRunning);
    // Non-empty groups at the hook show that the import got as far as the core and did not stop at
    // a stored file.
    EXPECT_GT(hook->groupCount(), 0);
    const auto names = groupNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Auto"), names.end())
        << "the downloaded profile's groups are the core's";

    const auto filled = notifier().state().subscription;
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->transferLimit, 50'000'000);
    EXPECT_EQ(filled->uploadedBytes, 1000);
    EXPECT_EQ(filled->downloadedBytes, 2000);
    EXPECT_TRUE(filled->expiredAt);
    // The filled record must be the same in three places: the notifier's state, the shared holder
    // and the store on disk.
    EXPECT_EQ(container.read(board::domainSubscriptionProvider), filled);
    const auto saved =
        test::awaitTask(notifier().userStore().loadCachedDomainSubscription()).value();
    EXPECT_EQ(saved, filled);

    // The second flavour's import replaced the first profile; its file goes with it.
    const Config config = container.read(holders::configHolder);
    // One profile after either pass: the import replaces the older one and does not add to it.
    ASSERT_EQ(config.profiles.size(), 1u);
    if (previousId) {
      const auto oldFile = files.profileFilePath(QString::fromStdString(*previousId));
      // The file may go only after the import has returned, so its removal is waited for, up to 5
      // s.
      EXPECT_TRUE(test::waitFor([&] { return !std::filesystem::exists(oldFile); }, 5000));
    }
    previousId = config.profiles[0].id;
    panel.stop();
  }
  // The capture spans both passes, so 2 means one fill from the header for each flavour.
  EXPECT_EQ(logs.count(QStringLiteral("[兜底] 从订阅响应头补充流量/到期: total=50000000")), 2);
}

TEST_F(ControllerImport, ASubscriptionClearedAtLogoutHandsOnOrDisconnects) {
  // Two stored profiles with files, the first current.
  std::vector<Profile> profiles;
  for (const char* id : {"1700000000001", "1700000000002"}) {
    Profile p;
    p.id = id;
    p.url = std::string("https://p.example/s?token=") + id;
    // The files have to exist beforehand, or the checks for their removal would pass without
    // anything having been deleted.
    test::awaitTask(files.writeProfileFileText(
        files.profileFileFor(p),
        QString::fromStdString(testbed::PanelServer::demoSubscriptionYaml())));
    profiles.push_back(p);
  }
  updateAppConfig(container, [&](const Config& c) {
    Config next = c;
    next.profiles = profiles;
    next.currentProfileId = profiles[0].id;
    return next;
  });
  // Disconnects are told by this counter moving on, not by wantConnected alone, which could have
  // been false from the start.
  const std::uint64_t intents = intent.intentCounter;

  // First of two steps: clearing the current profile while another remains hands over to that one,
  // removes only the cleared profile's file and leaves the connection intent alone.
  test::awaitTask(hook->clearSubscriptionOnLogout(profiles[0].id));
  Config now = container.read(holders::configHolder);
  ASSERT_EQ(now.profiles.size(), 1u);
  EXPECT_EQ(now.currentProfileId, profiles[1].id) << "the next profile becomes current";
  const auto firstFile = files.profileFilePath(QString::fromStdString(profiles[0].id));
  EXPECT_TRUE(test::waitFor([&] { return !std::filesystem::exists(firstFile); }, 5000));
  EXPECT_TRUE(
      std::filesystem::exists(files.profileFilePath(QString::fromStdString(profiles[1].id))));
  EXPECT_EQ(intent.intentCounter, intents) << "no disconnect while a profile is left";

  // Second step: the profile that took over is now the last one. Clearing it leaves no current
  // profile, so there is nothing to hand on to and the connection intent is withdrawn.
  test::awaitTask(hook->clearSubscriptionOnLogout(profiles[1].id));
  now = container.read(holders::configHolder);
  EXPECT_TRUE(now.profiles.empty());
  EXPECT_FALSE(now.currentProfileId);
  EXPECT_TRUE(test::waitFor([&] { return intent.intentCounter > intents; }, 5000))
      << "with none left the connection is stopped";
  EXPECT_FALSE(intent.wantConnected);
}

}  // namespace
}  // namespace vusk::panel_api
