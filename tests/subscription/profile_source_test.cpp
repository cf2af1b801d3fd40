// The stored profiles as the connection controller asks for them, over real enciphered files in
// a temporary folder and the stand-in panel for the downloads: a missing file is downloaded
// again, updates share the updater's per-profile queue, the re-pull has its limit, a file under
// another key counts as undecipherable, and only a signed-out user loses such a subscription.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <filesystem>

#include "core/proxy_groups.h"
#include "foundation/state/state_container.h"
#include "net/download_backoff.h"
#include "platform/credential_store.h"
#include "run_fast.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "subscription/download_error.h"
#include "subscription/download_orchestration.h"
#include "subscription/profile_files.h"
#include "subscription/profile_import_service.h"
#include "subscription/profile_records.h"
#include "subscription/profile_source_service.h"
#include "subscription/profile_update.h"
#include "subscription/shared_completion.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_guard_service.h"
#include "subscription/subscription_settings.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk {
namespace {

using test::runFast;

// Turns a void task into one with a value, as completeFrom<bool> needs. The task is taken by value
// so that the coroutine owns it while it waits, and an exception passes through to whoever awaits.
QCoro::Task<bool> ended(QCoro::Task<void> task) {
  co_await std::move(task);
  co_return true;
}

// The condition is asked once more after the wait, so running into the limit gives false and the
// caller's ASSERT stops the test.
bool waitFor(const std::function<bool()>& done, int limitMs) {
  vusk::test::waitUntil(done, limitMs);
  return done();
}

// Counts the applies and keeps the cleared ids, the two effects these tests look at. The other
// calls do nothing, so no core has to run.
class RecordingCore final : public CoreApplyHook {
 public:
  QCoro::Task<void> applyProfileNow(bool) override {
    ++applies;
    co_return;
  }
  int groupCount() override { return 1; }
  void deleteProfileData(const std::string&) override {}
  QCoro::Task<void> clearSubscriptionOnLogout(const std::string& id) override {
    cleared.push_back(id);
    co_return;
  }
  QCoro::Task<void> clearCoreAfterCancelledImport() override { co_return; }
  int applies = 0;
  std::vector<std::string> cleared;
};

// A test sets the plan directly and uses the flag to act out a source that has gone away, which
// shows itself as an exception from snapshot.
class AccountSource final : public PanelSubscriptionSource {
 public:
  PlanSnapshot snapshot() override {
    if (disposed) throw DisposedSourceError("gone");
    return plan;
  }
  QCoro::Task<void> refreshAccount() override { co_return; }
  PlanSnapshot plan;
  bool disposed = false;
};

// Wires real files, a real downloader and a local panel to the two services under test. The
// virtual clock makes waits cheap, and p1, linked to the panel, starts as the current profile with
// no file yet.
class ProfileSourceTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    // This state is global, so it is reset before each test; otherwise values from an earlier test
    // would leak in.
    globalAppState() = GlobalAppState{};
    SubscriptionSettings s;
    // The build key has to match the panel's, or the downloaded payload could not be deciphered.
    s.buildKey = QString::fromStdString(panel.xorKey());
    installSubscriptionSettings(s);
    panel.addHttp();
    const std::string base = panel.listener("http").baseUrl();
    testbed::UserSeed seed;
    seed.email = kEmail;
    seed.password = "pw";
    seed.subscriptionName = "Plan";
    panel.addUser(seed);
    url = panel.subscribeUrl(kEmail, base);
    orchestrator = std::make_unique<DownloadOrchestrator>(clock, downloader, files, nullptr,
                                                          ImportDownloadContext{});
    // Both services get this same wrapper, so the counter covers every ordinary download. A job
    // handed straight to updateProfile goes around it and is not counted.
    ProfileSourceService::Download download = [this](Profile p) -> QCoro::Task<Profile> {
      ++downloads;
      Profile fresh = co_await orchestrator->downloadProfileSubscription(std::move(p));
      co_return fresh;
    };
    updater = std::make_unique<ProfileUpdater>(clock, container, files, core, download);
    source = std::make_unique<ProfileSourceService>(clock, container, files, download);
    account = std::make_shared<AccountSource>();
    source->setAccount(account);
    // The link comes after both objects exist. The last entry is a callback, so a test can change
    // importRunning later and the service sees the new value.
    source->link({updater.get(), &core, [this] { return importRunning; }});
    profile.id = "p1";
    profile.url = url;
    profile.label = "Mine";
    upsertProfile(container, profile);
    setCurrentProfileId(container, profile.id);
  }
  void TearDown() override {
    // Downloads are ended first, and the event loop turns that follow let their coroutines finish
    // while the services they use still exist.
    test::endDownloads(downloader);
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Plain processEvents calls leave objects marked with deleteLater alone, so their deletion is
    // asked for explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The source was given a bare pointer to the updater, so it goes first.
    source.reset();
    updater.reset();
    panel.stop();
    installSubscriptionSettings({});
  }
  std::filesystem::path fileOf(const std::string& id) {
    return files.profileFilePath(QString::fromStdString(id));
  }
  std::string textOf(const std::string& id) {
    return files.readProfileFileText(fileOf(id)).toStdString();
  }
  void writeText(const Profile& p, const std::string& text) {
    test::awaitTask(
        files.writeProfileFileText(files.profileFileFor(p), QString::fromStdString(text)));
  }
  // Dereferences the lookup without a check, so the id has to be one already put in the container.
  Profile stored(const std::string& id) {
    return *findProfileById(container.read(holders::configHolder).profiles, id);
  }

  static constexpr const char* kEmail = "source@example.com";
  testbed::PanelServer panel;
  std::string url;
  // The order of these members matters: the backoff is built from the clock, the downloader from
  // both, and the file store from the credentials and the clock. Destruction runs the other way
  // round.
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  SubscriptionDownloader downloader{clock, backoff};
  platform::MemoryCredentialStore creds;
  ProfileFileStore files{tempPath("support"), creds, clock};
  state::Container container;
  RecordingCore core;
  std::unique_ptr<DownloadOrchestrator> orchestrator;
  std::unique_ptr<ProfileUpdater> updater;
  std::unique_ptr<ProfileSourceService> source;
  std::shared_ptr<AccountSource> account;
  Profile profile;
  int downloads = 0;
  bool importRunning = false;
};

TEST_F(ProfileSourceTest, AMissingFileIsDownloadedAgainAndAPresentOneIsLeftAlone) {
  // The first half of the test means something only if no file exists yet, so an existing one
  // stops it here.
  ASSERT_FALSE(std::filesystem::exists(fileOf("p1")));
  runFast(source->refreshProfileIfMissing(profile), clock);
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(textOf("p1"), testbed::PanelServer::demoSubscriptionYaml());

  // Present (even if the panel now serves something else): no download.
  panel.setSubscriptionYaml(kEmail, testbed::PanelServer::demoSubscriptionYaml("Other"));
  runFast(source->refreshProfileIfMissing(profile), clock);
  EXPECT_EQ(downloads, 1);
  // The old text is checked as well as the counter, because the panel now has a different one and
  // any download would show.
  EXPECT_EQ(textOf("p1"), testbed::PanelServer::demoSubscriptionYaml());

  // Missing but without a URL: nothing to download from, and no file is made.
  Profile local;
  local.id = "local";
  runFast(source->refreshProfileIfMissing(local), clock);
  EXPECT_EQ(downloads, 1);
  EXPECT_FALSE(std::filesystem::exists(fileOf("local")));
}

TEST_F(ProfileSourceTest, AFailedDownloadOfAMissingFileReachesTheCallerAsANetworkError) {
  // Listening gives a free port from the system, and closing it again leaves an address where
  // nobody answers, so the connection fails without leaving the machine.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  // Keeps the id p1 and changes only the link, so the last check looks at the file this download
  // would have made.
  Profile dead = profile;
  dead.url = QStringLiteral("http://127.0.0.1:%1/s?token=x").arg(closed.serverPort()).toStdString();
  closed.close();
  try {
    runFast(source->refreshProfileIfMissing(dead), clock);
    ADD_FAILURE() << "expected a failure";
  } catch (const std::exception& e) {
    // The text is what gets classified, not the exception type, so the failure has to keep wording
    // that isNetworkErrorText recognises on its way to the caller.
    EXPECT_TRUE(isNetworkErrorText(QString::fromUtf8(e.what()))) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(fileOf("p1")));
}

TEST_F(ProfileSourceTest, TheFileTimeIsReadWithoutMakingAFile) {
  EXPECT_FALSE(source->profileFileModifiedMs(profile));
  EXPECT_FALSE(std::filesystem::exists(fileOf("p1")));
  Profile bad;
  // The file store throws for an id that is not a plain name. Here the same id has to give no time
  // instead of an exception.
  bad.id = "../escape";
  EXPECT_FALSE(source->profileFileModifiedMs(bad));

  writeText(profile, testbed::PanelServer::demoSubscriptionYaml());
  const auto first = source->profileFileModifiedMs(profile);
  ASSERT_TRUE(first);
  // File times come from the file system, so this compares with the real time and not with the
  // virtual clock. The minute of slack covers rounding and a slow machine.
  const std::int64_t wall = QDateTime::currentMSecsSinceEpoch();
  EXPECT_LE(std::abs(wall - *first), 60'000);
  // A rewrite moves it on, which is how a setup notices the profile changed meanwhile.
  std::filesystem::last_write_time(
      fileOf("p1"), std::filesystem::last_write_time(fileOf("p1")) - std::chrono::seconds(30));
  // The file was set back by 30 seconds, so the rewrite gives a clearly later time even where file
  // times are coarse. Without that, two quick writes could carry the same time.
  const auto backdated = source->profileFileModifiedMs(profile);
  writeText(profile, testbed::PanelServer::demoSubscriptionYaml("Next"));
  const auto second = source->profileFileModifiedMs(profile);
  ASSERT_TRUE(backdated && second);
  EXPECT_GT(*second, *backdated);
}

TEST_F(ProfileSourceTest, OnlyAnUnreadableProfileFileCountsAsADecryptError) {
  // Written under another installation's key: this one cannot open it.
  platform::MemoryCredentialStore otherCreds;
  // Same folder but other credentials, so this store makes its own key and its file lies exactly
  // where the first store looks.
  ProfileFileStore other{tempPath("support"), otherCreds, clock};
  test::awaitTask(
      other.writeProfileFileText(other.profileFileFor(profile), QStringLiteral("proxies: []\n")));
  std::exception_ptr readFailure;
  try {
    files.readProfileFileText(fileOf("p1"));
  } catch (...) {
    readFailure = std::current_exception();
  }
  ASSERT_TRUE(readFailure);
  EXPECT_TRUE(source->isProfileDecryptError(readFailure));

  // The message counts even inside a longer text, as an error may be wrapped on its way up. A file
  // system error does not count: the file may be fine and only out of reach. The empty pointer
  // needs its own case because rethrowing one is undefined behaviour.
  const struct {
    const char* name;
    std::exception_ptr error;
    bool expected;
  } cases[] = {
      {"carried as text",
       std::make_exception_ptr(
           std::runtime_error(std::string("setup: ") + kProfileReadFailedMessage)),
       true},
      {"file system", std::make_exception_ptr(ProfileFileSystemError(13, "permission denied")),
       false},
      {"other", std::make_exception_ptr(std::runtime_error("timeout")), false},
      {"not an exception", std::make_exception_ptr(42), false},
      {"none", nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(source->isProfileDecryptError(c.error), c.expected) << c.name;
}

TEST_F(ProfileSourceTest, TheSubscribeUrlIsTheSignedInAccountsWhileKnown) {
  // The default plan has no subscription record at all; the next case has a record whose link is
  // still missing. Both give no link.
  EXPECT_FALSE(source->subscribeUrl());
  account->plan.subscription = PanelSubscription{};
  EXPECT_FALSE(source->subscribeUrl());  // a record without a link
  account->plan.subscription->subscribeUrl = QString::fromStdString(url);
  EXPECT_EQ(source->subscribeUrl(), QString::fromStdString(url));
  // From here snapshot throws. The service has to turn that into no link, the same answer as with
  // no account source set.
  account->disposed = true;
  EXPECT_FALSE(source->subscribeUrl());
  source->setAccount(nullptr);
  EXPECT_FALSE(source->subscribeUrl());
}

TEST_F(ProfileSourceTest, OnlyASignedOutIdleUserWithALinkedCurrentProfileLosesIt) {
  // Has no link, so there would be nothing to download it from again after a drop.
  Profile local;
  local.id = "local";
  // Each of the first five rows has a single reason that stops the drop, and the last row has
  // none. Breaking one condition in the service therefore fails the row that names it.
  const struct {
    const char* name;
    bool signedIn, loading, importing, disposed, localCurrent;
    bool dropped;
  } cases[] = {
      {"signed in", true, false, false, false, false, false},
      {"account loading", false, true, false, false, false, false},
      {"import running", false, false, true, false, false, false},
      {"account gone", false, false, false, true, false, false},
      {"current profile without a link", false, false, false, false, true, false},
      {"signed out and idle", false, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    // Emptied for each row, so the recorded ids belong to that row alone.
    core.cleared.clear();
    // Every flag is written in every round, so nothing carries over from the row before.
    account->plan.account.signedIn = c.signedIn;
    account->plan.account.loading = c.loading;
    account->disposed = c.disposed;
    importRunning = c.importing;
    upsertProfile(container, local);
    setCurrentProfileId(container, c.localCurrent ? local.id : profile.id);
    // The return value and the core's record are checked together: an answer of true with nothing
    // cleared would be wrong, and so would clearing while answering false.
    EXPECT_EQ(test::awaitTask(source->dropUndecryptableSubscription()), c.dropped) << c.name;
    EXPECT_EQ(core.cleared, c.dropped ? std::vector<std::string>{"p1"} : std::vector<std::string>{})
        << c.name;
  }
  // Without an account source nothing says the user is signed out.
  source->setAccount(nullptr);
  // The current profile has a link and importRunning is still false from the last row, so the
  // absent account is the only thing left that prevents the drop.
  setCurrentProfileId(container, profile.id);
  core.cleared.clear();
  EXPECT_FALSE(test::awaitTask(source->dropUndecryptableSubscription()));
  EXPECT_TRUE(core.cleared.empty());
}

TEST_F(ProfileSourceTest, AnUpdateTakesTheJobsProfileOrTheOrdinaryDownload) {
  writeText(profile, testbed::PanelServer::demoSubscriptionYaml("Old"));
  // The job does the whole work itself: it writes the file and returns the changed record, which
  // the updater then stores.
  ProfileUpdater::Downloader job = [this](Profile) -> QCoro::Task<Profile> {
    co_await files.writeProfileFileText(
        files.profileFileFor(profile),
        QString::fromStdString(testbed::PanelServer::demoSubscriptionYaml("Job")));
    Profile p = profile;
    p.label = "From the job";
    p.lastUpdateDate = clock.now();
    co_return p;
  };
  runFast(updater->updateProfile(profile, job), clock);
  // The job took the place of the ordinary download instead of running in addition to it.
  EXPECT_EQ(downloads, 0);
  EXPECT_EQ(textOf("p1"), testbed::PanelServer::demoSubscriptionYaml("Job"));
  EXPECT_EQ(stored("p1").label, "From the job");
  EXPECT_EQ(stored("p1").lastUpdateDate, clock.now());
  EXPECT_EQ(core.applies, 1);  // the current profile changed: applied

  // Without a job the ordinary download runs, and the panel's text replaces the one from the job.
  runFast(updater->updateProfile(profile), clock);
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(textOf("p1"), testbed::PanelServer::demoSubscriptionYaml());
  EXPECT_EQ(core.applies, 2);
  // No backup copy stays beside the profile after a successful update.
  EXPECT_FALSE(std::filesystem::exists(fileOf("p1").string() + ".bak"));
}

TEST_F(ProfileSourceTest, AnUpdateWaitsForTheEarlierUpdateOfTheSameProfile) {
  writeText(profile, testbed::PanelServer::demoSubscriptionYaml("Old"));
  // Holds the first update open until the test releases it, so the order below does not depend on
  // timing.
  auto gate = subscription_detail::makeCompletion<bool>();
  std::vector<std::string> order;
  ProfileUpdater::Downloader slow = [&, gate](Profile p) -> QCoro::Task<Profile> {
    order.push_back("guard start");
    co_await gate->wait();
    order.push_back("guard end");
    co_return p;
  };
  QCoro::Task<void> first = updater->updateProfile(profile, slow);
  ProfileUpdater::Downloader job = [&](Profile) -> QCoro::Task<Profile> {
    order.push_back("second job");
    co_return profile;
  };
  // Called while the first update still waits at the gate, so the second has to queue behind it.
  QCoro::Task<void> second = updater->updateProfile(profile, job);
  auto firstDone = subscription_detail::makeCompletion<bool>();
  auto secondDone = subscription_detail::makeCompletion<bool>();
  auto a = subscription_detail::completeFrom<bool>(ended(std::move(first)), firstDone);
  auto b = subscription_detail::completeFrom<bool>(ended(std::move(second)), secondDone);
  // Gives the second job a chance to start too early; the order checked next shows that it did
  // not.
  QCoreApplication::processEvents();
  EXPECT_EQ(order, std::vector<std::string>{"guard start"});
  gate->complete(true);
  // Waiting for the second is enough, since it cannot start before the first has ended.
  ASSERT_TRUE(waitFor([&] { return secondDone->done(); }, 5000));
  EXPECT_EQ(order, (std::vector<std::string>{"guard start", "guard end", "second job"}));
}

TEST_F(ProfileSourceTest, TheRepullUpdatesTheCurrentProfileAndGivesUpAfterItsLimit) {
  writeText(profile, testbed::PanelServer::demoSubscriptionYaml("Old"));
  runFast(source->repullSubscription(), clock);
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(textOf("p1"), testbed::PanelServer::demoSubscriptionYaml());

  // No current profile, or one without a link: nothing is pulled.
  setCurrentProfileId(container, std::nullopt);
  runFast(source->repullSubscription(), clock);
  Profile local;
  local.id = "local";
  upsertProfile(container, local);
  setCurrentProfileId(container, local.id);
  runFast(source->repullSubscription(), clock);
  // Still one: neither of the two re-pulls above started a download, and neither threw.
  EXPECT_EQ(downloads, 1);

  // A download that hangs: the re-pull fails at its limit; the hung update is released after.
  setCurrentProfileId(container, profile.id);
  auto gate = subscription_detail::makeCompletion<bool>();
  ProfileUpdater::Downloader hung = [gate](Profile p) -> QCoro::Task<Profile> {
    co_await gate->wait();
    co_return p;
  };
  auto blocker = subscription_detail::makeCompletion<bool>();
  // This update takes the queue of p1 and hangs at the gate, so the re-pull below waits behind it
  // and never reaches its own download before the limit.
  auto held = subscription_detail::completeFrom<bool>(ended(updater->updateProfile(profile, hung)),
                                                      blocker);
  QCoro::Task<void> repull = source->repullSubscription();
  try {
    // The virtual clock moves in steps of 10 seconds up to 400, which has to stay above the
    // re-pull's limit. If that limit grows past 400 seconds, this test needs a larger value.
    test::awaitTask(std::move(repull), clock, std::chrono::milliseconds(400'000),
                    std::chrono::milliseconds(10'000));
    ADD_FAILURE() << "expected the limit";
  } catch (const DownloadError& e) {
    // The caller gets the kind timeout, so giving up can be told apart from a refused download.
    EXPECT_EQ(e.kind(), DownloadErrorKind::timeout);
  }
  // Releases the hung update. The queue of p1 moves on only after it has ended.
  gate->complete(true);
  ASSERT_TRUE(waitFor([&] { return blocker->done(); }, 5000));
  // The queued re-pull still runs to its end in the queue.
  ASSERT_TRUE(waitFor([&] { return downloads == 2; }, 10000));
  // The counter rises when a download begins, not when it ends, so these turns let the update
  // finish before TearDown takes the objects apart.
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST_F(ProfileSourceTest, UpdatesBeforeTheUpdaterIsLinkedFailClearly) {
  // Built without link and without a download function. The container still has p1 with its link
  // as the current profile, so the call gets past the cases where nothing is pulled and meets the
  // absent updater.
  ProfileSourceService unlinked(clock, container, files, {});
  EXPECT_THROW(test::awaitTask(unlinked.repullSubscription()), std::logic_error);
}

}  // namespace
}  // namespace vusk
